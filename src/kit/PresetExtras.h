#pragma once

#include "kit/Snapshot.h"

namespace quv
{
// Lets a processor keep text of its own in its presets (the product's patch note). The kit finds
// it with a dynamic cast of the processor; a processor without it saves presets without extras
// and has preset values applied unchanged.
class PresetExtras
{
public:
    virtual ~PresetExtras() = default;

    // The extras to store in a preset being saved, empty for none: a JSON object text of at most
    // 16384 UTF-8 bytes and 32 levels, or the save fails.
    virtual juce::String savePresetExtras() const = 0;

    // May rewrite a preset's values given its extras (empty when it has none), before the kit
    // applies or compares them: from a load, the factory matching and the state restore.
    virtual void adjustPresetValues (const juce::String& extras, Snapshot& values) const = 0;

    // After a load has applied the values and set the current preset; never under the kit's locks.
    virtual void presetExtrasLoaded (const juce::String& extras) = 0;
};
} // namespace quv
