#pragma once

#include "engine/Sample.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace velmo
{
// One decoded patch. Made on the patch loader's thread and afterwards shared read-only, so a
// loop change rebuilds the sample without reading the files again.
struct PatchSource
{
    juce::String name;
    PatchInfo info;
    DecodedAudio audio;
};

// Validates a patch's "patch.json" text and decodes its audio file's bytes (WAV first, then
// AIFF). On failure the result is empty and *error, when given, holds the lower-case reason
// shown for the slot. stopRequested, when given, is asked before each piece of the decoding
// (64 Ki frames); a true answer ends it with the reason "stopped". Touches no file and no shared
// state.
std::unique_ptr<PatchSource> readPatchSource (const juce::String& name,
                                              const juce::String& jsonText,
                                              const juce::MemoryBlock& audioData,
                                              juce::String* error,
                                              const std::function<bool()>& stopRequested = {});
} // namespace velmo
