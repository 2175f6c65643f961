/*
 * Finds, loads, saves and deletes presets, which are XML documents either built into the program
 * or stored as files in the user's folder. Both kinds go through parse into a Preset of values and
 * extras; the built-in ones are parsed once at construction, the user's at each read. Loading runs
 * the values through adjusted and forEachTarget into the parameters, and asLoaded runs them
 * through the same conversion without setting anything, so a sound can be compared with what a
 * load would give. Load, save and factory matching end in setCurrent, which stores the name and
 * its baseline under the lock.
 */
#include "kit/PresetManager.h"

#include "kit/FileReading.h"
#include "kit/FileWriting.h"
#include "kit/JsonDepth.h"
#include "kit/PresetExtras.h"
#include "kit/ValueText.h"
#include "kit/XmlReading.h"

#include <QuvFactoryPresets.h>

#include <algorithm>

#include <dirent.h>

namespace quv
{
namespace
{
// An element lacking either attribute is skipped, which leaves that parameter to its default in
// forEachTarget. If an id is repeated, the last value wins.
void readParam (const juce::XmlElement& param, Snapshot& values)
{
    if (! param.hasAttribute (idProp) || ! param.hasAttribute (valueProp))
        return;

    values[param.getStringAttribute (idProp)] = valueFromText (param.getStringAttribute (valueProp));
}

// Extras text that a preset may carry: a JSON object within the size and nesting limits.
bool extrasFit (const juce::String& text)
{
    // The order matters: the depth scan must pass before the recursive parser sees the text, and
    // the size test spares both from long input.
    return text.getNumBytesAsUTF8() <= (size_t) PresetManager::maxExtrasBytes
           && ! jsonNestsTooDeep (text, PresetManager::maxExtrasDepth)
           && juce::JSON::parse (text).getDynamicObject() != nullptr;
}

// The extras text when the element passes every rule, else empty.
juce::String acceptedExtras (const juce::XmlElement& element, const juce::String& pluginId)
{
    // Extras stored under another plugin id are dropped, but the preset's values still load.
    if (element.getStringAttribute ("owner") != pluginId)
        return {};

    const auto text = element.getAllSubText();
    return extrasFit (text) ? text : juce::String();
}

constexpr std::string_view presetExtension = ".quvpreset";

// Code points below a blank, DEL and the C1 controls: they make file names that break lines in
// listings and dialogs.
bool hasControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (const auto c = *p; c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return true;
    return false;
}

// Names of the regular files (or links to them) in folder that end in the extension and are not
// hidden, without the extension. The entry's type spares a status call for all but links.
juce::StringArray presetFileNames (const juce::File& folder)
{
    juce::StringArray names;
    auto* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return names;

    while (const auto* entry = readdir (dir))
    {
        const std::string_view fileName (entry->d_name);
        // Dot files go first, so a file called just ".quvpreset" is skipped and no listed name
        // comes out empty.
        if (fileName.starts_with ('.') || ! fileName.ends_with (presetExtension))
            continue;

        // Links, and file systems that leave the type unknown, need a look at the file itself.
        const bool regular = entry->d_type == DT_REG
                             || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                                 && isRegularFile (folder.getChildFile (juce::String::fromUTF8 (entry->d_name))));
        if (regular)
            names.add (juce::String::fromUTF8 (fileName.data(), (int) (fileName.size() - presetExtension.size())));
    }

    closedir (dir);
    return names;
}
} // namespace

// The two factory lists come from one build and share their index: readPreset and
// matchFactoryPreset use a position in one to reach the other.
PresetManager::PresetManager (juce::AudioProcessor& processorToUse, juce::String makerName,
                              juce::String productName, juce::String id, juce::File overrideFolder, Trash trashToUse)
    : processor (processorToUse),
      maker (std::move (makerName)),
      product (std::move (productName)),
      pluginId (std::move (id)),
      userDirOverride (std::move (overrideFolder)),
      trash (std::move (trashToUse))
{
    auto list = buildFactoryList (embeddedFactoryPresets());
    factoryInfos = std::move (list.infos);
    factoryPresets = std::move (list.presets);
}

juce::File PresetManager::userDirectory() const
{
    // An override is the whole directory; no maker or product folder is added to it.
    if (userDirOverride.getFullPathName().isNotEmpty())
        return userDirOverride;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library/Audio/Presets")
        .getChildFile (maker)
        .getChildFile (product);
}

juce::String PresetManager::cleanName (const juce::String& name)
{
    // Trimmed again afterwards because removing characters can expose a blank: "/ Pad" becomes "
    // Pad" and then "Pad".
    return juce::File::createLegalFileName (name.trim()).trim();
}

// Expects a name that cleanName has been through. An empty one would lead to a file called just
// ".quvpreset", and one with a leading dot to a hidden file that list() doesn't show.
bool PresetManager::namesUserFile (const juce::String& cleaned)
{
    return cleaned.isNotEmpty() && ! cleaned.startsWithChar ('.');
}

juce::File PresetManager::userFile (const juce::String& name) const
{
    // data() serves as a C string here because the view spans a whole string literal, so a
    // terminating null follows it.
    return userDirectory().getChildFile (cleanName (name) + juce::String (presetExtension.data()));
}

// Reads the folder anew on each call, so files added or removed by hand show up. Factory presets
// come first, in their own order, then the user's in natural order.
std::vector<PresetManager::Info> PresetManager::list() const
{
    auto infos = factoryInfos;
    auto names = presetFileNames (userDirectory());
    names.sortNatural();

    for (const auto& name : names)
        infos.push_back ({ name, false });

    return infos;
}

PresetExtras* PresetManager::extrasInterface() const
{
    return dynamic_cast<PresetExtras*> (&processor);
}

Snapshot PresetManager::adjusted (const Preset& preset) const
{
    // Works on a copy, so a factory preset keeps its parsed values and each later load or match
    // adjusts from the same start.
    auto values = preset.values;
    if (const auto* extras = extrasInterface())
        extras->adjustPresetValues (preset.extras, values);
    return values;
}

// Gives apply each sound parameter with its normalised target: the preset's value converted
// through the parameter's range, or the default where the preset has no entry. Ids that match no
// sound parameter are ignored. load and asLoaded must both stay on this path, or factory matching
// would no longer agree with loading.
template <typename Apply>
void PresetManager::forEachTarget (const Snapshot& values, Apply&& apply) const
{
    forEachSoundParameter (processor, [&] (juce::RangedAudioParameter& parameter) {
        const auto entry = values.find (parameter.getParameterID());
        apply (parameter, entry != values.end() ? parameter.convertTo0to1 (entry->second) : parameter.getDefaultValue());
    });
}

void PresetManager::setCurrent (const juce::String& name, std::optional<Snapshot> baseline)
{
    // Name and baseline change under one lock, so a reader holding it can't see a new name with
    // the old baseline.
    const juce::ScopedLock scope (lock);
    currentName = name;
    loadedSnapshot = std::move (baseline);
}

bool PresetManager::load (const juce::String& name)
{
    // Read in full before a parameter is touched, so a missing or unreadable preset leaves the
    // sound and the current name alone.
    const auto preset = readPreset (name);
    if (! preset)
        return false;

    forEachTarget (adjusted (*preset), [] (juce::RangedAudioParameter& parameter, float target) {
        // Parameters already at their target, within rounding, are passed over, so the host isn't
        // notified about them.
        if (! juce::approximatelyEqual (target, parameter.getValue()))
            parameter.setValueNotifyingHost (target);
    });

    // The baseline is captured from the parameters after setting them, not taken from the preset,
    // so rounding by their ranges doesn't look like an edit.
    setCurrent (name, captureSnapshot (processor));

    if (auto* extras = extrasInterface())
        extras->presetExtrasLoaded (preset->extras);

    return true;
}

// Each refusal or failure returns before setCurrent, so an unsuccessful save keeps the previous
// current preset and baseline.
juce::Result PresetManager::save (const juce::String& name)
{
    const auto cleaned = cleanName (name);

    if (cleaned.isEmpty())
        return juce::Result::fail ("Give the preset a name first.");

    if (! namesUserFile (cleaned) || hasControlCharacters (cleaned))
        return juce::Result::fail ("Preset names can't start with a dot or contain control characters.");

    // Case is ignored, so "init" is refused when "Init" is a factory preset. readPreset looks at
    // user files first, so a file under the same name would hide the factory preset.
    for (const auto& info : factoryInfos)
        if (info.name.equalsIgnoreCase (cleaned))
            return juce::Result::fail (cleaned.quoted() + " is a factory preset name. Pick another.");

    const auto* extrasSource = extrasInterface();
    const auto extras = extrasSource != nullptr ? extrasSource->savePresetExtras() : juce::String();

    if (extras.isNotEmpty() && ! extrasFit (extras))
        return juce::Result::fail ("The plugin's preset note isn't a JSON object of 16 KB or less, so "
                                   + cleaned.quoted() + " wasn't saved.");

    // One capture serves both the file and the baseline, so the baseline matches what was written
    // even if a parameter moves during the write.
    auto snapshot = captureSnapshot (processor);
    const auto document = createDocument (snapshot, cleaned, extras);
    const auto file = userFile (cleaned);

    // The system's own text ("File exists", "Permission denied") names no folder: the user is
    // told which one, in the words of the other failures.
    if (const auto folder = file.getParentDirectory(); folder.createDirectory().failed())
        return juce::Result::fail ("Couldn't create the preset folder " + folder.getFullPathName());

    const auto text = document->toString();
    if (! replaceFileAtomically (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())))
        return juce::Result::fail ("Couldn't write " + file.getFullPathName());

    setCurrent (cleaned, std::move (snapshot));
    return juce::Result::ok();
}

juce::Result PresetManager::deleteUserPreset (const juce::String& name)
{
    const auto file = userFile (name);

    // A factory preset has no file in the user's folder, so its name normally ends here.
    if (! namesUserFile (cleanName (name)) || ! file.existsAsFile())
        return juce::Result::fail ("Only user presets can be deleted.");

    if (! trash.remove (file))
        return juce::Result::fail ("Couldn't delete " + file.getFullPathName());

    const juce::ScopedLock scope (lock);
    // Reached once the file is gone. The parameters keep their values; only the name and baseline
    // that pointed to the preset are dropped.
    if (currentName == name)
    {
        currentName = {};
        loadedSnapshot.reset();
    }

    return juce::Result::ok();
}

// Sends each value to 0 to 1 and back through its parameter's range: in a range from 0 in steps of
// 0.5, 1.3 comes back as 1.5. The result holds every sound parameter, including those missing from
// values.
Snapshot PresetManager::asLoaded (const Snapshot& values) const
{
    Snapshot result;
    forEachTarget (values, [&] (const juce::RangedAudioParameter& parameter, float target) {
        result[parameter.getParameterID()] = parameter.convertFrom0to1 (target);
    });
    return result;
}

// The first match in list order wins. Without a match the current name and baseline stay as they
// were, so a caller that wants them emptied must do that itself.
void PresetManager::matchFactoryPreset()
{
    const auto current = captureSnapshot (processor);

    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        if (snapshotsMatch (asLoaded (adjusted (factoryPresets[i])), current))
        {
            setCurrent (factoryInfos[i].name, current);
            return;
        }
    }
}

std::unique_ptr<juce::XmlElement> PresetManager::createDocument (const Snapshot& values, const juce::String& name,
                                                                 const juce::String& extras) const
{
    // createXml turns properties into attributes and child trees into elements, the shape that
    // parse and readParam expect.
    juce::ValueTree tree ("QuvPreset");

    for (const auto& [id, value] : values)
    {
        juce::ValueTree param (paramType);
        param.setProperty (idProp, id, nullptr);
        param.setProperty (valueProp, (double) value, nullptr);
        tree.appendChild (param, nullptr);
    }

    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("plugin", pluginId, nullptr);
    tree.setProperty ("formatVersion", 1, nullptr);

    auto xml = tree.createXml();

    // Added after the conversion because a ValueTree holds properties and children but no text.
    // The owner attribute is what acceptedExtras checks on reading.
    if (extras.isNotEmpty())
    {
        auto* element = xml->createNewChildElement ("QuvExtras");
        element->setAttribute ("owner", pluginId);
        element->addTextElement (extras);
    }

    return xml;
}

// A user file is tried first; one that is missing, unreadable or not a preset falls through to the
// factory list. The file is found by the cleaned name, while a factory name must match exactly.
std::optional<PresetManager::Preset> PresetManager::readPreset (const juce::String& name) const
{
    if (namesUserFile (cleanName (name)))
        if (const auto xml = readXmlFile (userFile (name)))
            if (auto preset = parse (*xml))
                return preset;

    for (size_t i = 0; i < factoryInfos.size(); ++i)
        if (factoryInfos[i].name == name)
            return factoryPresets[i];

    return {};
}

// A root with the right tag and no parameters still gives a preset, whose empty values stand for
// all defaults. Unknown child elements are ignored.
std::optional<PresetManager::Preset> PresetManager::parse (const juce::XmlElement& root) const
{
    if (! root.getTagName().equalsIgnoreCase ("QuvPreset"))
        return {};

    Preset preset;
    const juce::XmlElement* extras = nullptr;
    int extrasElements = 0;

    for (const auto* child : root.getChildIterator())
    {
        if (child->getTagName() == paramType.toString())
        {
            readParam (*child, preset.values);
        }
        else if (child->getTagName().equalsIgnoreCase ("QuvExtras"))
        {
            extras = child;
            ++extrasElements;
        }
    }

    // Two or more extras elements make all of them count for nothing.
    if (extrasElements == 1)
        preset.extras = acceptedExtras (*extras, pluginId);

    return preset;
}

// The views point at the embedded data itself, without copying it.
std::vector<PresetManager::Resource> PresetManager::embeddedFactoryPresets()
{
    std::vector<Resource> resources;

    for (int i = 0; i < QuvFactoryPresets::namedResourceListSize; ++i)
    {
        const auto* resourceName = QuvFactoryPresets::namedResourceList[i];
        int size = 0;
        const auto* data = QuvFactoryPresets::getNamedResource (resourceName, size);
        resources.push_back ({ juce::String::fromUTF8 (QuvFactoryPresets::getNamedResourceOriginalFilename (resourceName)),
                               data != nullptr ? std::string_view (data, (size_t) size) : std::string_view() });
    }

    return resources;
}

// Sorts whole entries and splits them only afterwards, which keeps infos and presets aligned by
// index.
PresetManager::FactoryList PresetManager::buildFactoryList (const std::vector<Resource>& resources) const
{
    struct Entry
    {
        juce::String fileName;
        Info info;
        Preset preset;
    };

    std::vector<Entry> entries;

    for (const auto& resource : resources)
    {
        const auto xml = readXml (resource.bytes.data(), resource.bytes.size());
        auto preset = xml != nullptr ? parse (*xml) : std::nullopt;

        // Skipped before it enters either list, so one bad resource doesn't shift the others out
        // of step.
        if (! preset)
            continue;

        // The name attribute wins; without one, "02 Pad.quvpreset" is shown as "02 Pad".
        const auto name = xml->hasAttribute ("name")
                              ? xml->getStringAttribute ("name")
                              : resource.fileName.upToLastOccurrenceOf (".", false, false);
        entries.push_back ({ resource.fileName, { name, true }, std::move (*preset) });
    }

    // Ordered by file name, not shown name, so number prefixes can set the order. Natural
    // comparison puts "2 Keys" before "10 Bass".
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.fileName.compareNatural (b.fileName) < 0; });

    FactoryList list;

    for (auto& entry : entries)
    {
        list.infos.push_back (std::move (entry.info));
        list.presets.push_back (std::move (entry.preset));
    }

    return list;
}
} // namespace quv
