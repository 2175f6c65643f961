#pragma once

#include "kit/Snapshot.h"
#include "kit/Trash.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quv
{
class PresetExtras;

// Factory and user presets. A preset is an XML file, ".quvpreset", with the root "QuvPreset"
// (attributes "name", "plugin", "formatVersion"), one "Param" (attributes "id" and "value", the
// plain value) per parameter, and optionally a last element "QuvExtras" whose text is a JSON
// object of the product's own (its patch note). User presets live in userDirectory(); the 16
// factory presets are embedded in the plug-in.
class PresetManager
{
public:
    // One entry of the preset list.
    struct Info
    {
        juce::String name;
        bool factory = false;
    };

    // One parsed preset: every "Param" read, ids that name no parameter included, and the
    // accepted extras text exactly as stored (empty when there are none or they were dropped).
    struct Preset
    {
        Snapshot values;
        juce::String extras;
    };

    // One embedded preset file: the name of the file it was made from and its bytes.
    struct Resource
    {
        juce::String fileName;
        std::string_view bytes;
    };

    struct FactoryList
    {
        std::vector<Info> infos;
        std::vector<Preset> presets; // parallel to infos
    };

    // Extras longer than this many bytes of UTF-8, or nesting deeper than this many JSON
    // levels, are dropped when read and refused when saved.
    static constexpr int maxExtrasBytes = 16384;
    static constexpr int maxExtrasDepth = 32;

    // Builds the factory list from the embedded presets. An empty override folder path means
    // the user preset folder under the home folder. The trash removes deleted user presets: by
    // default the user's trash, or a deletion for good where there is none.
    PresetManager (juce::AudioProcessor& processor, juce::String maker, juce::String product,
                   juce::String pluginId, juce::File userDirOverride, Trash trash = {});

    // The file name a preset name gives: trimmed, made a legal file name, trimmed again.
    static juce::String cleanName (const juce::String& name);

    // Whether a cleaned name can name a user file: an empty one or one with a leading dot names
    // none (it would be the hidden ".quvpreset" or another hidden file).
    static bool namesUserFile (const juce::String& cleaned);

    // The override folder, or ~/Library/Audio/Presets/<maker>/<product>, on every platform.
    juce::File userDirectory() const;

    // The user preset file of a name: the name trimmed and made a legal file name, in
    // userDirectory(); it may not exist.
    juce::File userFile (const juce::String& name) const;

    // The factory presets in factory order, then the user presets (regular files, or links to
    // them, named "*.quvpreset" directly in userDirectory() and not hidden) by name in natural
    // order ignoring case. Creates no folder. Message thread.
    std::vector<Info> list() const;

    // Applies the preset of that name (values adjusted by the processor's extras first; a
    // parameter absent from it goes to its default, one already at its target is not touched)
    // without change gestures, makes it current with the sound as it then stands as baseline,
    // and tells the processor's extras. False, changing nothing, when there is no such preset.
    // Message thread, or a host thread changing the program.
    bool load (const juce::String& name);

    // Writes the current sound as the user preset of the cleaned name, replacing one of that
    // name without asking, and makes it current and unmodified. Touches no parameter. The
    // failure texts are the user's messages; a failure changes nothing. Message thread.
    juce::Result save (const juce::String& name);

    // Moves the user preset of that name to the trash, or deletes it when there is no trash; the
    // current preset stops being current when it is the one (by the name as passed). Message thread.
    juce::Result deleteUserPreset (const juce::String& name);

    // The plain values the sound parameters would hold after loading these values: each snapped
    // by its range, or its default where the values have none.
    Snapshot asLoaded (const Snapshot& values) const;

    // Makes the first factory preset that the sound matches current, the sound as baseline;
    // leaves the current preset as it is when none matches.
    void matchFactoryPreset();

    // The preset document of a save: one "Param" per entry in id order, the root attributes
    // "name", "plugin" and "formatVersion", and the extras, when there are any, as "QuvExtras".
    std::unique_ptr<juce::XmlElement> createDocument (const Snapshot& values, const juce::String& name,
                                                      const juce::String& extras) const;

    // The user file of that name when the name names one and it reads as a preset, else a copy of the first factory
    // preset of exactly that name, else none. Runs on the message thread or the thread that
    // restores the state.
    std::optional<Preset> readPreset (const juce::String& name) const;

    // None unless the root's tag is "QuvPreset" in any letter case. A "Param" (tag exact)
    // lacking "id" or "value" is skipped; of two with one id the later counts; a value that
    // reads as no finite float reads as 0.
    std::optional<Preset> parse (const juce::XmlElement& root) const;

    // The embedded factory presets, in the order the build lists them.
    static std::vector<Resource> embeddedFactoryPresets();

    // Reads each resource as preset XML, skipping any that gives no preset, and orders the
    // presets by file name (natural order, letter case ignored). A preset without a "name"
    // attribute is named after its file, without the extension.
    FactoryList buildFactoryList (const std::vector<Resource>& resources) const;

    juce::AudioProcessor& processor;
    const juce::String maker;      // "morvask"
    const juce::String product;    // "velmo24"
    const juce::String pluginId;   // "com.morvask.velmo24"; the extras' owner must be exactly this
    const juce::File userDirOverride;

    // Filled by the constructor and never changed afterwards, so read without a lock.
    std::vector<Info> factoryInfos;
    std::vector<Preset> factoryPresets; // parallel to factoryInfos

    // Recursive, and held only while currentName or loadedSnapshot is read or written: never
    // around file work, parameter changes or the processor's extras calls. The kit's other
    // parts (kit state, host program, saved state) read and write the two under it too.
    juce::CriticalSection lock;
    juce::String currentName;              // empty: no preset is current
    std::optional<Snapshot> loadedSnapshot; // the baseline of "modified"

    const Trash trash;

private:
    // The processor's extras interface, when it has one.
    PresetExtras* extrasInterface() const;

    // A preset's values as the processor would have them applied.
    Snapshot adjusted (const Preset& preset) const;

    // Calls apply (parameter, normalised target) for every sound parameter in processor order:
    // the value's position where the values hold the id, else the default.
    template <typename Apply>
    void forEachTarget (const Snapshot& values, Apply&& apply) const;

    // Replaces the current preset and its baseline, under the lock.
    void setCurrent (const juce::String& name, std::optional<Snapshot> baseline);
};
} // namespace quv
