#pragma once

#include "PatchWriter.h"
#include "support/FileFixtures.h"

#include <cmath>

namespace fixtures
{
// A 440 Hz sine at half scale, each channel a quarter cycle later than the one before.
inline velmo::tools::PatchAudio tone (int channels = 1, int frames = 64, double rate = 48000.0,
                                      int bits = 24, const juce::String& fileName = "audio.wav")
{
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (channels, frames);
    audio.sampleRate = rate;
    audio.bitsPerSample = bits;
    audio.fileName = fileName;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.samples.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate
                                                                    + c * juce::MathConstants<double>::halfPi));
    return audio;
}

// A playable patch: a short mono tone and "{}" as its "patch.json".
inline bool writeSimplePatch (const juce::File& patchDir, const juce::String& fileName = "audio.wav")
{
    return velmo::tools::writePatch (patchDir, tone (1, 64, 48000.0, 24, fileName), juce::String ("{}"));
}
} // namespace fixtures
