/*
 * Generates a sine of amplitude 0.5, the same in each channel, and turns it into a sample through
 * the engine's buildSample, with a loop of whole cycles and no crossfade.
 */
#include "support/TestSamples.h"

#include "engine/Resampling.h"

#include <cmath>

namespace testing_samples
{
std::unique_ptr<velmo::Sample> sine (double frequency, double fileRate, double seconds, double outputRate, int rootNote,
                                     int channels)
{
    velmo::DecodedAudio audio;
    const int frames = (int) std::lround (seconds * fileRate);
    audio.sampleRate = fileRate;
    audio.buffer.setSize (channels, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            audio.buffer.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / fileRate)));

    // Loop over whole cycles from 20 % to the end so the seam is continuous.
    const auto period = fileRate / frequency;
    velmo::LoopPoints loop;
    // For 441 Hz at 44100 Hz and 1 s, the period is 100 frames: 8820 rounds up to a start of 8900,
    // and 352 cycles reach the end at 44100. The min keeps rounding from passing the last frame.
    loop.start = (int64_t) std::lround (std::ceil (0.2 * frames / period) * period);
    loop.end = std::min<int64_t> (frames, loop.start + (int64_t) std::lround (std::floor ((frames - loop.start) / period) * period));
    loop.crossfade = 0;

    velmo::PatchInfo info;
    info.rootNote = rootNote;
    juce::String error;
    auto sample = velmo::buildSample ("sine", info, audio, loop, &error, nullptr);
    // Where jassert is compiled out, a failed build reaches the caller as null.
    jassert (sample != nullptr);
    if (sample != nullptr && outputRate > 0.0)
        velmo::prepareStretchKernels (*sample, outputRate);
    if (sample != nullptr)
        sample->slot = 0;
    return sample;
}
} // namespace testing_samples
