#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// Test signals and measurements on plain sample vectors.
namespace audioProbe
{
inline std::vector<float> sine (double hz, double sampleRate, int length, float amplitude = 1.0f)
{
    std::vector<float> out ((size_t) length);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);
    return out;
}

inline std::vector<float> impulse (int length, int at = 0, float height = 1.0f)
{
    std::vector<float> out ((size_t) length, 0.0f);
    out[(size_t) at] = height;
    return out;
}

// Uniform noise in -amplitude .. amplitude from a fixed seed.
inline std::vector<float> noise (int length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t) length);
    for (auto& x : out)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return out;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

inline double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

// Index of the first sample whose magnitude exceeds threshold, or -1.
inline int firstAbove (const std::vector<float>& x, float threshold, size_t from = 0)
{
    for (auto i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}

// Largest step between neighbouring samples in from .. to: a click shows as a step far above
// what a smooth waveform of that level makes.
inline float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    for (auto i = std::max<size_t> (from, 1); i < to; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

// Time in seconds for the energy of an impulse response to fall by 60 dB, from the backward
// integrated energy curve between -5 and -25 dB (extrapolated, as a T20 measurement does).
inline double decayTime (const std::vector<float>& response, double sampleRate)
{
    std::vector<double> energy (response.size() + 1, 0.0);
    for (auto i = response.size(); i-- > 0;)
        energy[i] = energy[i + 1] + (double) response[i] * response[i];

    const auto level = [&] (size_t i) { return 10.0 * std::log10 (energy[i] / energy[0]); };
    size_t start = 0;
    while (start < response.size() && level (start) > -5.0)
        ++start;
    auto end = start;
    while (end < response.size() && level (end) > -25.0)
        ++end;
    return (double) (end - start) / sampleRate * 60.0 / 20.0;
}

// Runs process (left, right, numSamples) over left and right in blocks of blockSize.
template <typename Effect>
void runBlocks (Effect& effect, std::vector<float>& left, std::vector<float>* right, int blockSize = 256)
{
    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min<size_t> ((size_t) blockSize, left.size() - start);
        effect.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, n);
    }
}

// One channel of input through effect, in blocks; returns the output.
template <typename Effect>
std::vector<float> processed (Effect& effect, std::vector<float> input, int blockSize = 256)
{
    runBlocks (effect, input, nullptr, blockSize);
    return input;
}
} // namespace audioProbe
