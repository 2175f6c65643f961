#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace velmo
{
// A patch's tuning and level, as "patch.json" gives them.
struct PatchInfo
{
    int rootNote = 60;          // MIDI note of the recording
    double fineTuneCents = 0.0; // cents above the root
    double levelTrimDb = 0.0;   // level correction in dB
};

// A patch's decoded audio: 1 or 2 channels of floats at the file's rate.
struct DecodedAudio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

// Loop points in frames of the patch's own audio.
struct LoopPoints
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t crossfade = 0;

    bool operator== (const LoopPoints&) const = default;
};
} // namespace velmo
