#include "kit/PresetManager.h"

#include "kit/JsonDepth.h"
#include "kit/XmlReading.h"

#include <QuvFactoryPresets.h>

#include <algorithm>
#include <cmath>

namespace quv
{
namespace
{
void readParam (const juce::XmlElement& param, Snapshot& values)
{
    if (! param.hasAttribute (idProp) || ! param.hasAttribute (valueProp))
        return;

    // Through juce::var's reading of text as a number: text that is no number reads as 0. It
    // reads "nan" and "inf" too, and neither may reach a parameter.
    const auto value = static_cast<float> (static_cast<double> (juce::var (param.getStringAttribute (valueProp))));
    values[param.getStringAttribute (idProp)] = std::isfinite (value) ? value : 0.0f;
}

// The extras text when the element passes every rule, else empty.
juce::String acceptedExtras (const juce::XmlElement& element, const juce::String& pluginId)
{
    if (element.getStringAttribute ("owner") != pluginId)
        return {};

    const auto text = element.getAllSubText();

    if (text.getNumBytesAsUTF8() > (size_t) PresetManager::maxExtrasBytes
        || jsonNestsTooDeep (text, PresetManager::maxExtrasDepth)
        || juce::JSON::parse (text).getDynamicObject() == nullptr)
        return {};

    return text;
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessor& processorToUse, juce::String makerName,
                              juce::String productName, juce::String id, juce::File overrideFolder)
    : processor (processorToUse),
      maker (std::move (makerName)),
      product (std::move (productName)),
      pluginId (std::move (id)),
      userDirOverride (std::move (overrideFolder))
{
    auto list = buildFactoryList (embeddedFactoryPresets());
    factoryInfos = std::move (list.infos);
    factoryPresets = std::move (list.presets);
}

juce::File PresetManager::userDirectory() const
{
    if (userDirOverride.getFullPathName().isNotEmpty())
        return userDirOverride;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library/Audio/Presets")
        .getChildFile (maker)
        .getChildFile (product);
}

juce::File PresetManager::userFile (const juce::String& name) const
{
    return userDirectory().getChildFile (juce::File::createLegalFileName (name.trim()).trim() + ".quvpreset");
}

std::optional<PresetManager::Preset> PresetManager::readPreset (const juce::String& name) const
{
    if (const auto xml = readXmlFile (userFile (name)))
        if (auto preset = parse (*xml))
            return preset;

    for (size_t i = 0; i < factoryInfos.size(); ++i)
        if (factoryInfos[i].name == name)
            return factoryPresets[i];

    return {};
}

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

        if (! preset)
            continue;

        const auto name = xml->hasAttribute ("name")
                              ? xml->getStringAttribute ("name")
                              : resource.fileName.upToLastOccurrenceOf (".", false, false);
        entries.push_back ({ resource.fileName, { name, true }, std::move (*preset) });
    }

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
