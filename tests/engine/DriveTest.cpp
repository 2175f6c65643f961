#include "engine/Drive.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Driven
{
    std::vector<float> left, right;
};

// One second of a 1 kHz sine (left) and its inverse (right) through a drive of the given dB.
Driven driveSine (float amplitude, float gainDb, float mix)
{
    constexpr int length = 48000;
    Driven out { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    const std::vector<float> gains ((size_t) length, std::pow (10.0f, gainDb / 20.0f));
    const std::vector<float> mixes ((size_t) length, mix);

    for (int i = 0; i < length; ++i)
    {
        out.left[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        out.right[(size_t) i] = -out.left[(size_t) i];
    }

    velmo::Drive drive;
    drive.prepare (rate);

    for (int i = 0; i < length; i += 240)
        drive.process (out.left.data() + i, out.right.data() + i, gains.data() + i, mixes.data() + i, 240);

    return out;
}

// Level in dB of the harmonic h of 1 kHz over the last 4800 samples (whole periods).
double harmonicDb (const std::vector<float>& x, int harmonic)
{
    double re = 0.0, im = 0.0;
    const int start = (int) x.size() - 4800;

    for (int n = start; n < (int) x.size(); ++n)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * 1000.0 * harmonic * n / rate;
        re += x[(size_t) n] * std::cos (phase);
        im += x[(size_t) n] * std::sin (phase);
    }

    return 20.0 * std::log10 (2.0 * std::hypot (re, im) / 4800.0);
}
} // namespace

TEST (Drive, WithoutMixPassesAudioAndFollowsItsInputs)
{
    velmo::Drive drive;
    drive.prepare (rate);
    float left[3] = { 0.1f, 0.2f, 0.3f }, right[3] = { -0.1f, -0.2f, -0.4f };
    const float gains[3] = { 2.0f, 2.0f, 4.0f }, mixes[3] = {};

    drive.process (left, right, gains, mixes, 3);

    EXPECT_FLOAT_EQ (left[2], 0.3f);
    EXPECT_FLOAT_EQ (right[2], -0.4f);
    EXPECT_NEAR (drive.previousLeft, 1.2, 1.0e-6); // gain x last sample, ready for a smooth start
    EXPECT_NEAR (drive.previousRight, -1.6, 1.0e-6);
    EXPECT_DOUBLE_EQ (drive.meanSquareIn, 0.0);
}

TEST (Drive, AddsHarmonicsAtAboutTheInputLevel)
{
    struct Case
    {
        float amplitude, gainDb;
        double minThirdDb, maxLevelChangeDb;
    };

    for (const auto& c : { Case { 0.5f, 24.0f, -20.0, 1.5 }, Case { 0.5f, 6.0f, -40.0, 1.0 },
                           Case { 0.01f, 0.0f, -200.0, 0.05 } })
    {
        SCOPED_TRACE (c.gainDb);
        const auto out = driveSine (c.amplitude, c.gainDb, 1.0f);
        const double fundamentalDb = harmonicDb (out.left, 1);

        EXPECT_NEAR (fundamentalDb, 20.0 * std::log10 (c.amplitude), c.maxLevelChangeDb);
        EXPECT_GT (harmonicDb (out.left, 3) - fundamentalDb, c.minThirdDb);
        EXPECT_NEAR (harmonicDb (out.right, 1), fundamentalDb, 1.0e-6);
    }
}

TEST (Drive, ConstantInputStaysFiniteAndKeepsItsLevel)
{
    velmo::Drive drive;
    drive.prepare (rate);
    std::vector<float> left (48000, 0.5f), right (48000, 0.5f);
    const std::vector<float> gains (48000, 4.0f), mixes (48000, 1.0f);

    drive.process (left.data(), right.data(), gains.data(), mixes.data(), 48000);

    EXPECT_NEAR (left.back(), 0.5f, 1.0e-3f); // loudness restored, within the gain limit
    EXPECT_FLOAT_EQ (left.back(), right.back());
}
