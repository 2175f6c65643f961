/*
 * Feeds noise, sines and lone peaks through the limiter and compares the output with the input
 * sample by sample. Most tests start from a freshly prepared limiter; one leaves out prepare on
 * purpose. The block runner works in place, so a test that needs the original signal copies it
 * first. Output trails input by the look-ahead, which is why expected values are looked up that
 * many samples earlier.
 */
#include "engine/Limiter.h"

#include "engine/AudioProbe.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velmo::Limiter;
using namespace audioProbe;

Limiter preparedLimiter (double rate)
{
    Limiter limiter;
    limiter.prepare (rate);
    return limiter;
}

TEST (Limiter, QuietSignalComesOutDelayedByTheLookAheadAndOtherwiseUnchanged)
{
    struct Case
    {
        double rate;
        int lookahead;
    };
    // The look-ahead is one millisecond in whole samples: 44100 Hz gives 44.1, so 44. Rates of
    // zero or below get the 48 samples of 48000 Hz.
    for (const auto c : { Case { 48000.0, 48 }, Case { 44100.0, 44 }, Case { 96000.0, 96 },
                          Case { 0.0, 48 }, Case { -1.0, 48 } })
    {
        SCOPED_TRACE (c.rate);
        auto limiter = preparedLimiter (c.rate);
        EXPECT_EQ (limiter.getLatencySamples(), c.lookahead);

        // Different seeds and levels per channel make a swap or a mix between channels fail.
        const auto left = noise (4000, 1.0f, 11), right = noise (4000, 0.5f, 12);
        auto outLeft = left, outRight = right;
        runBlocks (limiter, outLeft, &outRight, 100);
        for (size_t i = 0; i < left.size(); ++i)
        {
            // npos marks output from before the delay has filled: with 48 samples, output 47 must
            // be silent and output 48 must be input 0.
            const auto delayed = i >= (size_t) c.lookahead ? i - (size_t) c.lookahead : std::string::npos;
            ASSERT_EQ (outLeft[i], delayed == std::string::npos ? 0.0f : left[delayed]) << i;
            ASSERT_EQ (outRight[i], delayed == std::string::npos ? 0.0f : right[delayed]) << i;
        }
    }
}

TEST (Limiter, LoudInputNeverExceedsFullScale)
{
    struct Case
    {
        const char* name;
        double rate;
        std::vector<float> left, right;
        bool stereo;
    };
    // An amplitude of 10 is 20 dB over full scale. The bursts lie 7919 samples apart, about 165
    // ms, so the next one arrives while the gain is still recovering from the last.
    const Case cases[] {
        { "+20 dB sine", 48000.0, sine (997.0, 48000.0, 48000, 10.0f), sine (50.0, 48000.0, 48000, 10.0f), true },
        { "+20 dB noise", 44100.0, noise (44100, 10.0f, 21), noise (44100, 10.0f, 22), true },
        { "+20 dB bursts, one channel", 48000.0,
          [] { auto x = noise (48000, 1.0f, 23); for (size_t i = 0; i < x.size(); i += 7919) x[i] = 10.0f; return x; }(),
          {}, false },
    };
    // Copied by value because the signals are overwritten with the output.
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        auto limiter = preparedLimiter (c.rate);
        runBlocks (limiter, c.left, c.stereo ? &c.right : nullptr, 256);
        float peak = 0.0f;
        for (size_t i = 0; i < c.left.size(); ++i)
            peak = std::max ({ peak, std::abs (c.left[i]), c.stereo ? std::abs (c.right[i]) : 0.0f });
        EXPECT_LE (peak, 1.0f);
        EXPECT_GT (peak, 0.9f); // limited, not crushed
    }
}

// A lone 2.0 in a steady 0.4 stream: the limiter's gain reaches 0.5 before the peak leaves the
// look-ahead, so the peak comes out at exactly 1 and its neighbours at 0.2; afterwards the gain
// recovers with a 300 ms time constant.
TEST (Limiter, SinglePeakComesOutAtFullScaleAndTheGainRecovers)
{
    constexpr int at = 1000, lookahead = 48;
    auto limiter = preparedLimiter (48000.0);
    std::vector<float> out (48000, 0.4f);
    out[at] = 2.0f;
    runBlocks (limiter, out, nullptr, 64);

    EXPECT_EQ (out[at + lookahead], 1.0f);
    EXPECT_FLOAT_EQ (out[at + lookahead - 1], 0.2f);
    // One sample into the recovery the level has risen by about 0.2 / 14400, hence a tolerance
    // here instead of equality.
    EXPECT_NEAR (out[at + lookahead + 1], 0.2f, 1e-4f);
    EXPECT_EQ (out[at - 1], 0.4f); // untouched before the look-ahead saw the peak
    // The reduction fades in over the 5-sample mean: (1 + 1 + 1 + 1 + 0.5) / 5 at its first sample.
    EXPECT_FLOAT_EQ (out[at], 0.4f * 0.9f);
    // By the fifth sample all five terms of the mean are 0.5.
    EXPECT_FLOAT_EQ (out[at + 4], 0.2f);
    // 14400 samples are 300 ms, one time constant, so 0.5 / e = 0.184 of the reduction is left and
    // the level is about 0.326.
    const auto recovered = 0.4 * (1.0 - 0.5 * std::exp (-1.0));
    EXPECT_NEAR (out[at + lookahead + 14400], recovered, 2e-3);

    auto silent = preparedLimiter (48000.0);
    auto spike = impulse (200, 10, 2.0f);
    runBlocks (silent, spike, nullptr);
    EXPECT_EQ (spike[10 + lookahead], 1.0f);
}

TEST (Limiter, NonFiniteSamplesBecomeSilenceAfterTheLookAhead)
{
    constexpr int lookahead = 48;
    auto limiter = preparedLimiter (48000.0);
    auto left = sine (440.0, 48000.0, 1000, 0.5f), right = left;
    const auto input = left;
    left[100] = std::numeric_limits<float>::quiet_NaN();
    left[300] = std::numeric_limits<float>::infinity();
    right[500] = -std::numeric_limits<float>::infinity();
    runBlocks (limiter, left, &right, 128);

    EXPECT_EQ (left[100 + lookahead], 0.0f);
    EXPECT_EQ (left[300 + lookahead], 0.0f);
    EXPECT_EQ (right[500 + lookahead], 0.0f);
    // Exact equality around the bad samples shows that an infinity does not pull the gain down.
    // The left channel is also compared at 548, where the right one is silenced, so the
    // replacement works per channel.
    for (size_t i = lookahead; i < left.size(); ++i)
    {
        if (i != 100 + lookahead && i != 300 + lookahead)
        {
            ASSERT_EQ (left[i], input[i - lookahead]) << i;
        }
        if (i != 500 + lookahead)
        {
            ASSERT_EQ (right[i], input[i - lookahead]) << i;
        }
    }
}

TEST (Limiter, ResetReturnsToThePreparedState)
{
    auto used = preparedLimiter (48000.0);
    auto loud = noise (3000, 8.0f, 31);
    // Leaves the gain reduced and the look-ahead full of loud noise; if reset kept either, the
    // comparison below would fail.
    runBlocks (used, loud, nullptr);
    used.reset();

    auto fresh = preparedLimiter (48000.0);
    auto a = noise (2000, 1.0f, 32), b = a;
    runBlocks (used, a, nullptr);
    runBlocks (fresh, b, nullptr);
    EXPECT_EQ (a, b);
}

TEST (Limiter, DoesNothingBeforePrepare)
{
    Limiter limiter;
    const auto input = noise (256, 4.0f, 41);
    EXPECT_EQ (processed (limiter, input), input);
}

TEST (Limiter, ProcessDoesNotAllocate)
{
    auto limiter = preparedLimiter (48000.0);
    auto left = noise (512, 4.0f, 51), right = left;
    // Created after the buffers and prepare, which may allocate, so that it watches process and
    // reset alone.
    AllocationGuard guard;
    limiter.process (left.data(), right.data(), 512);
    limiter.reset();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
} // namespace
