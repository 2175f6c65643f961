#pragma once

#include "kit/Snapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string_view>
#include <vector>

namespace quv
{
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
    // the user preset folder under the home folder.
    PresetManager (juce::AudioProcessor& processor, juce::String maker, juce::String product,
                   juce::String pluginId, juce::File userDirOverride);

    // The override folder, or ~/Library/Audio/Presets/<maker>/<product>, on every platform.
    juce::File userDirectory() const;

    // The user preset file of a name: the name trimmed and made a legal file name, in
    // userDirectory(); it may not exist.
    juce::File userFile (const juce::String& name) const;

    // The user file of that name when it reads as a preset, else a copy of the first factory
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
};
} // namespace quv
