#pragma once

#include "engine/Sample.h"

#include <cmath>
#include <numbers>
#include <vector>

// Patch audio made in code and simple measurements of what a head plays.
namespace testPatches
{
// `frames` frames of a sine with a whole `period` in frames, starting at phase 0 (an upward zero
// crossing at every multiple of the period). A second channel carries the same sine at half level.
inline velmo::DecodedAudio sine (int channels, double rate, int frames, int period, float amplitude = 1.0f)
{
    velmo::DecodedAudio audio;
    audio.sampleRate = rate;
    audio.buffer.setSize (channels, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto v = (float) (amplitude * std::sin (2.0 * std::numbers::pi * (i % period) / period));

        for (int ch = 0; ch < channels; ++ch)
            audio.buffer.setSample (ch, i, ch == 0 ? v : 0.5f * v);
    }

    return audio;
}

// Seeded white noise in -1..1.
inline velmo::DecodedAudio noise (int channels, double rate, int frames, juce::int64 seed)
{
    velmo::DecodedAudio audio;
    audio.sampleRate = rate;
    audio.buffer.setSize (channels, frames);
    juce::Random random (seed);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

    return audio;
}

inline std::unique_ptr<velmo::Sample> build (const velmo::DecodedAudio& audio, const velmo::LoopPoints& loop,
                                             velmo::PatchInfo info = {})
{
    return velmo::buildSample ("test", info, audio, loop, nullptr, nullptr);
}

struct Tone
{
    double frequency = 0.0; // Hz
    double rms = 0.0;       // over whole periods
};

// Frequency from the upward zero crossings (interpolated linearly between samples) and the RMS
// between the first and the last of them.
inline Tone measure (const std::vector<float>& x, double rate)
{
    std::vector<double> crossings;
    std::vector<size_t> at;

    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            crossings.push_back ((double) i - 1.0 + x[i - 1] / (double) (x[i - 1] - x[i]));
            at.push_back (i);
        }
    }

    Tone tone;

    if (crossings.size() < 3)
        return tone;

    tone.frequency = (double) (crossings.size() - 1) / (crossings.back() - crossings.front()) * rate;
    double sum = 0.0;

    for (size_t i = at.front(); i < at.back(); ++i)
        sum += (double) x[i] * x[i];

    tone.rms = std::sqrt (sum / (double) (at.back() - at.front()));
    return tone;
}

inline double cents (double frequency, double expected)
{
    return 1200.0 * std::log2 (frequency / expected);
}

inline double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}
} // namespace testPatches
