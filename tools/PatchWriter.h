#pragma once

#include "engine/Sample.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Writes patch folders: real audio files made with JUCE's writers and a "patch.json". Used by
// the demo-patch installer and by the tests to build their fixtures.
namespace velmo::tools
{
// The audio file of a patch. The writers take any channel count and rate, and the bit depths
// JUCE offers (WAV 8, 16, 24 or 32 float; AIFF 8, 16 or 24).
struct PatchAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 48000.0;
    int bitsPerSample = 24;
    juce::String fileName = "audio.wav"; // ".aif", ".aiff" or ".aifc" makes an AIFF file, else WAV
};

// "patch.json" text for the given values.
juce::String patchJson (const PatchInfo& info);

// The bytes of the audio file; empty when JUCE has no writer for these settings.
juce::MemoryBlock encodeAudio (const PatchAudio& audio);

// Creates the folder when needed and replaces its audio file and its "patch.json" (written
// byte for byte as given, so it may be anything, valid JSON or not).
bool writePatch (const juce::File& patchDir, const PatchAudio& audio, const juce::String& jsonText);
bool writePatch (const juce::File& patchDir, const PatchAudio& audio, const PatchInfo& info);
} // namespace velmo::tools
