/*
 * Checks a stereo drive effect in two ways: by measured properties of its output, and sample by
 * sample against a plain double-precision clipper used as the reference. Both take per-sample gain
 * and mix arrays and work in place, carrying the last driven samples and two running mean squares
 * from call to call. Signals therefore have to go through in order, and the reference has to see
 * the same call boundaries as the drive. Some tests read those carried values directly as well as
 * the audio.
 */
#include "engine/Drive.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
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
    // One second is five of the 0.2 s time constants used by the plain formula's level followers,
    // so start-up effects have largely faded before the last 4800 samples are measured.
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

    // 48000 is a multiple of 240, so 200 full calls cover the buffers exactly; another length
    // would need a shorter last call.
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

    // Correlating with both cosine and sine makes the result independent of phase. The factor 2 /
    // 4800 turns the sum into a peak amplitude, so a sine of amplitude 0.5 reads about -6.02 dB.
    return 20.0 * std::log10 (2.0 * std::hypot (re, im) / 4800.0);
}

// The clipper written plainly, sample by sample in double with the library's functions.
struct PlainDrive
{
    // The previous values are stored after the gain is applied. The mean squares are shared by
    // both channels, so left and right get the same make-up gain and keep their balance.
    double previousLeft = 0.0, previousRight = 0.0, meanSquareIn = 0.0, meanSquareOut = 0.0;
    double coefficient = 1.0 - std::exp (-1.0 / (0.2 * rate));

    // Equals log (cosh (x)), the antiderivative of tanh, in a form that does not overflow for
    // large x as cosh itself would.
    static double logCosh (double x) { return std::abs (x) + std::log1p (std::exp (-2.0 * std::abs (x))) - std::log (2.0); }

    // Returns the mean of tanh over the straight line from previous to x, which softens aliasing
    // compared with tanh at single points. When the two nearly coincide, the quotient would lose
    // its digits or become 0 / 0, so tanh of their midpoint stands in.
    static double clip (double x, double previous)
    {
        if (std::abs (x - previous) < 1.0e-6)
            return std::tanh ((x + previous) * 0.5);

        return (logCosh (x) - logCosh (previous)) / (x - previous);
    }

    void process (float* left, float* right, const float* gain, const float* mix, int count)
    {
        // The decision is made once per call: a single mix value above 0 sends the whole span
        // through the clipper. Otherwise the audio and mean squares stay as they are and only the
        // last driven sample is noted. count must be at least 1, as element count - 1 is read.
        if (std::none_of (mix, mix + count, [] (float m) { return m > 0.0f; }))
        {
            previousLeft = (double) gain[count - 1] * left[count - 1];
            previousRight = (double) gain[count - 1] * right[count - 1];
            return;
        }

        for (int i = 0; i < count; ++i)
        {
            const double g = std::max (1.0, (double) gain[i]);
            const double inL = left[i], inR = right[i];
            const double yL = clip (g * inL, previousLeft) / g, yR = clip (g * inR, previousRight) / g;
            meanSquareIn += ((inL * inL + inR * inR) * 0.5 - meanSquareIn) * coefficient;
            meanSquareOut += ((yL * yL + yR * yR) * 0.5 - meanSquareOut) * coefficient;
            // The 1e-20 terms make silence give a ratio of 1 rather than 0 / 0. Since g is at
            // least 1, the clamp's bounds are in order, and make-up can at most undo the division
            // by g.
            const double makeUp = std::clamp (std::sqrt ((meanSquareIn + 1.0e-20) / (meanSquareOut + 1.0e-20)), 1.0, g);
            left[i] = (float) ((yL * makeUp - inL) * mix[i] + inL);
            right[i] = (float) ((yR * makeUp - inR) * mix[i] + inR);
            previousLeft = g * inL;
            previousRight = g * inR;
        }
    }
};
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
    // The level followers stand still while the mix is 0, so they keep the 0 they started with.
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

        // At 24 dB the clipped sine divided by its gain would sit roughly 16 dB below the input,
        // so this bound holds only if the make-up gain works.
        EXPECT_NEAR (fundamentalDb, 20.0 * std::log10 (c.amplitude), c.maxLevelChangeDb);
        EXPECT_GT (harmonicDb (out.left, 3) - fundamentalDb, c.minThirdDb);
        // The right input is the left one inverted, so a clipper that treats both polarities alike
        // gives equal levels.
        EXPECT_NEAR (harmonicDb (out.right, 1), fundamentalDb, 1.0e-6);
    }
}

// From the second sample on, the driven input no longer changes, which is the 0 / 0 case of the
// quotient. By the plain formula, tanh (4 x 0.5) / 4 is about 0.241, and a make-up of about 2.07,
// below the limit of 4, brings it back to 0.5.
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

TEST (Drive, MatchesThePlainFormula)
{
    using Signal = std::function<float (int channel, int i)>;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> noise (2 * 9600);
    std::generate (noise.begin(), noise.end(), [&] { return uniform (random); });
    const auto sine = [] (float amplitude, double hz) {
        // Adding c shifts the right channel by one radian, so swapped or mixed-up channels would
        // show.
        return Signal ([=] (int c, int i) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate + c); });
    };

    struct Case
    {
        const char* name;
        Signal signal;
        float firstGainDb, lastGainDb; // ramped across the run
        float firstMix, lastMix; // ramped across the run and held within 0..1
        double tolerance; // largest output difference, in full scale
    };

    // Two cases lie around the plain formula's 1e-6 switch. 24 dB is a gain of about 15.85, so the
    // tiny steps of 1e-7 become about 1.6e-6 and take the quotient, while the small float steps
    // near 0.3 stay below the limit and take the midpoint.
    const Case cases[] = {
        { "sine at 24 dB", sine (0.5f, 1000.0), 24.0f, 24.0f, 1.0f, 1.0f, 1.0e-6 },
        { "quiet sine at 6 dB", sine (1.0e-3f, 440.0), 6.0f, 6.0f, 1.0f, 1.0f, 1.0e-6 },
        { "high sine, gain ramp from below 1", sine (0.9f, 15000.0), -6.0f, 24.0f, 1.0f, 1.0f, 1.0e-6 },
        { "noise, drive switched on", [&] (int c, int i) { return noise[(size_t) (2 * i + c)]; }, 12.0f, 12.0f, -1.0f, 2.0f, 1.0e-6 },
        { "noise, drive switched off", [&] (int c, int i) { return noise[(size_t) (2 * i + c)]; }, 12.0f, 12.0f, 2.0f, -1.0f, 1.0e-6 },
        { "steps", [] (int c, int i) { return ((i / 100 + c) % 2 == 0 ? 0.8f : -0.8f); }, 18.0f, 18.0f, 1.0f, 1.0f, 1.0e-6 },
        { "near-equal inputs", [] (int c, int i) { return 0.3f + (float) c * 0.2f + 1.0e-8f * (float) (i % 50); }, 24.0f, 24.0f, 1.0f, 1.0f, 1.0e-6 },
        { "tiny steps around zero", [] (int c, int i) { return (c == 0 ? 1.0f : -1.0f) * 1.0e-7f * (float) (i % 7 - 3); }, 24.0f, 24.0f, 1.0f, 1.0f, 1.0e-6 },
        { "silence", [] (int, int) { return 0.0f; }, 24.0f, 24.0f, 1.0f, 1.0f, 0.0 },
        { "far beyond full scale", sine (8.0f, 50.0), 24.0f, 24.0f, 1.0f, 1.0f, 8.0e-6 }, // 1e-6 of its peak
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int length = 9600;
        std::vector<float> left ((size_t) length), right ((size_t) length), gains ((size_t) length), mixes ((size_t) length);

        for (int i = 0; i < length; ++i)
        {
            const float t = (float) i / (float) (length - 1);
            left[(size_t) i] = c.signal (0, i);
            right[(size_t) i] = c.signal (1, i);
            gains[(size_t) i] = std::pow (10.0f, (c.firstGainDb + (c.lastGainDb - c.firstGainDb) * t) / 20.0f);
            // A ramp from -1 to 2 is held at 0 for the first third, rises through the second and
            // stays at 1 for the last, so one run covers bypass, fade and full effect.
            mixes[(size_t) i] = std::clamp (c.firstMix + (c.lastMix - c.firstMix) * t, 0.0f, 1.0f);
        }

        // Copied before any processing, because both versions overwrite their input.
        auto plainLeft = left, plainRight = right;
        velmo::Drive drive;
        drive.prepare (rate);
        PlainDrive plain;
        double largest = 0.0;

        // Calls of uneven lengths, as the voices' spans between MIDI events give them.
        constexpr int callLengths[] = { 64, 37, 1, 200, 64, 5 };

        for (int start = 0, call = 0; start < length; ++call)
        {
            // The six lengths add up to 371, so after 25 rounds and four more calls 23 samples
            // remain, and the next call is cut from 64 to 23.
            const int count = std::min (length - start, callLengths[call % 6]);
            const auto at = (size_t) start;
            drive.process (left.data() + at, right.data() + at, gains.data() + at, mixes.data() + at, count);
            plain.process (plainLeft.data() + at, plainRight.data() + at, gains.data() + at, mixes.data() + at, count);
            start += count;
        }

        for (size_t i = 0; i < (size_t) length; ++i)
            largest = std::max ({ largest, (double) std::abs (left[i] - plainLeft[i]), (double) std::abs (right[i] - plainRight[i]) });

        EXPECT_LE (largest, c.tolerance);
        // Powers are formed in float; for steps near 1e-6 the plain formula itself is only good
        // to about 2e-16 / step, which shows in the quiet cases' output mean square.
        EXPECT_NEAR (drive.meanSquareIn, plain.meanSquareIn, 1.0e-7 * plain.meanSquareIn);
        EXPECT_NEAR (drive.meanSquareOut, plain.meanSquareOut, 1.0e-5 * plain.meanSquareOut);
        EXPECT_DOUBLE_EQ (drive.previousLeft, plain.previousLeft);
    }
}

TEST (Drive, ProcessesWithoutTouchingTheHeap)
{
    velmo::Drive drive;
    drive.prepare (rate);
    std::vector<float> left (256, 0.5f), right (256, -0.25f), gains (256, 4.0f), mixes (256, 1.0f);
    // Created after the buffers and prepare, so that their allocations are not counted.
    AllocationGuard guard;

    drive.process (left.data(), right.data(), gains.data(), mixes.data(), 256);

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
