#include "engine/Delay.h"

#include "engine/AudioProbe.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velmo::Delay;
using velmo::DelayControls;
using namespace audioProbe;

constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

// Wet only, no repeats and an open tone: the output is the delayed input.
DelayControls echoOnly (float timeMs)
{
    DelayControls c;
    c.timeMs = timeMs;
    c.feedback = 0.0f;
    c.tone = 20000.0f;
    c.mix = 100.0f;
    return c;
}

DelayControls synced (float division, double tempo)
{
    auto c = echoOnly (375.0f);
    c.sync = 1.0f;
    c.division = division;
    c.tempo = tempo;
    return c;
}

// A delay as the processor prepares it: sized, given its controls and standing at them.
struct PreparedDelay
{
    explicit PreparedDelay (const DelayControls& controls, double rate = 48000.0)
    {
        delay.prepare (rate);
        delay.update (controls);
        delay.jumpToTargets();
    }

    Delay delay;
};

TEST (Delay, EchoArrivesAfterTheFreeOrSyncedTime)
{
    struct Case
    {
        const char* name;
        DelayControls controls;
        double rate;
        double seconds;    // timeSeconds
        int echoAt;        // first output sample of the impulse's echo
        bool stereo;
    };
    const Case cases[] {
        { "free 250 ms", echoOnly (250.0f), 48000.0, 0.25, 12000, true },
        { "free at 44.1 kHz", echoOnly (375.0f), 44100.0, 0.375, 16538, true },
        { "0 ms is 1 ms", echoOnly (0.0f), 48000.0, 0.001, 48, true },
        { "10000 ms is 8 s", echoOnly (10000.0f), 48000.0, 8.0, 384000, false },
        { "1/4 at 120 bpm", synced (8.0f, 120.0), 48000.0, 0.5, 24000, true },
        { "1/8T at 90 bpm", synced (4.0f, 90.0), 48000.0, 60.0 / 90.0 / 3.0, 10667, true },
        { "1/16D at 150 bpm", synced (3.0f, 150.0), 48000.0, 0.15, 7200, true },
        { "1/1 at 20 bpm is 8 s", synced (13.0f, 20.0), 48000.0, 8.0, 384000, false },
        { "division 12.6 rounds to 1/1", synced (12.6f, 240.0), 48000.0, 1.0, 48000, true },
        { "division -3 clamps to 1/32", synced (-3.0f, 120.0), 48000.0, 0.0625, 3000, true },
        { "division 40 clamps to 1/1", synced (40.0f, 240.0), 48000.0, 1.0, 48000, true },
        { "sync 0.49 is free", [] { auto c = synced (8.0f, 120.0); c.sync = 0.49f; return c; }(), 48000.0, 0.375, 18000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (Delay::timeSeconds (c.controls), c.seconds, 1e-9);

        PreparedDelay d (c.controls, c.rate);
        auto left = impulse (c.echoAt + 100);
        auto right = impulse (c.echoAt + 100, 0, -0.5f);
        runBlocks (d.delay, left, c.stereo ? &right : nullptr, 512);

        EXPECT_EQ (firstAbove (left, 1e-6f), c.echoAt);
        EXPECT_FLOAT_EQ (left[(size_t) c.echoAt], 1.0f);
        if (c.stereo)
        {
            EXPECT_EQ (firstAbove (right, 1e-6f), c.echoAt);
            EXPECT_FLOAT_EQ (right[(size_t) c.echoAt], -0.5f);
        }
    }
}

// Sum of the output over the k-th echo (k = 1 is the first): the tone filter passes DC at unit
// gain, so the sum shows the feedback however the filter smears the impulse.
double echoSum (const std::vector<float>& out, int delay, int k)
{
    double sum = 0.0;
    for (auto i = (size_t) (k * delay - 10); i < (size_t) (k * delay + delay / 2); ++i)
        sum += out[i];
    return sum;
}

TEST (Delay, EachRepeatIsScaledByTheFeedback)
{
    struct Case
    {
        float feedbackPercent;
        double perRepeat;
    };
    for (const auto c : { Case { 0.0f, 0.0 }, Case { 35.0f, 0.35 }, Case { 85.0f, 0.85 },
                          Case { 100.0f, 0.85 }, Case { 250.0f, 0.85 }, Case { -5.0f, 0.0 } })
    {
        SCOPED_TRACE (c.feedbackPercent);
        auto controls = echoOnly (20.0f);
        controls.feedback = c.feedbackPercent;
        controls.tone = 6000.0f;
        PreparedDelay d (controls);
        auto out = impulse (960 * 6);
        runBlocks (d.delay, out, nullptr);

        EXPECT_NEAR (echoSum (out, 960, 1), 1.0, 1e-6);
        for (int k = 2; k <= 5; ++k)
            EXPECT_NEAR (echoSum (out, 960, k), std::pow (c.perRepeat, k - 1), 1e-4) << "echo " << k;
    }
}

TEST (Delay, ToneShapesOnlyTheRepeatsAfterTheFirst)
{
    auto controls = echoOnly (20.0f);
    controls.feedback = 50.0f;
    controls.tone = 500.0f;
    PreparedDelay d (controls);
    auto out = impulse (960 * 3);
    runBlocks (d.delay, out, nullptr);

    // The first echo is the untouched impulse.
    EXPECT_FLOAT_EQ (out[960], 1.0f);
    EXPECT_FLOAT_EQ (out[961], 0.0f);
    // The second carries half the energy at DC but is smeared by the 500 Hz low-pass.
    EXPECT_NEAR (echoSum (out, 960, 2), 0.5, 1e-3);
    float secondPeak = 0.0f;
    for (size_t i = 1900; i < 2400; ++i)
        secondPeak = std::max (secondPeak, std::abs (out[i]));
    EXPECT_LT (secondPeak, 0.05f);
}

// A time change on a steady sine (wet only): the output must move from one tap to the other
// without a step, finish in 50 ms, and a change during a crossfade must wait for it to end; of
// several waiting changes only the last is kept.
TEST (Delay, TimeChangesCrossfadeAndQueueBehindARunningCrossfade)
{
    constexpr double rate = 48000.0;
    constexpr int crossfade = 2400; // 50 ms
    const auto input = sine (441.0, rate, 48000, 0.5f);
    const auto tapAt = [&] (size_t i, int delay) { return i >= (size_t) delay ? input[i - (size_t) delay] : 0.0f; };

    PreparedDelay d (echoOnly (100.0f)); // 4800 samples
    auto out = input;
    constexpr int block = 100;
    constexpr size_t change = 12000;
    for (size_t start = 0; start < out.size(); start += block)
    {
        if (start == change)
            d.delay.update (echoOnly (150.0f)); // 7200 samples: starts at once
        if (start == change + 500)
            d.delay.update (echoOnly (175.0f)); // waits
        if (start == change + 1000)
            d.delay.update (echoOnly (125.0f)); // replaces the waiting one: 6000 samples
        d.delay.process (out.data() + start, nullptr, block);
    }

    const auto smoothStep = 2.0 * juce::MathConstants<double>::pi * 441.0 / rate * 0.5 * std::sqrt (2.0) + 1e-3;
    EXPECT_LT (largestStep (out, 4800, out.size()), smoothStep);

    for (size_t i = change - 200; i < change; ++i)
        ASSERT_FLOAT_EQ (out[i], tapAt (i, 4800));
    // Midway through the first crossfade the output is neither tap.
    const auto mid = change + crossfade / 2;
    EXPECT_GT (std::abs (out[mid] - tapAt (mid, 4800)) + std::abs (out[mid] - tapAt (mid, 7200)), 0.05f);
    // The first crossfade ends on 150 ms before the waiting change starts.
    for (size_t i = change + crossfade + 1; i < change + crossfade + 4; ++i)
        EXPECT_NEAR (out[i], tapAt (i, 7200), 1e-3);
    for (auto i = change + 2 * crossfade + 2; i < out.size(); ++i)
        ASSERT_NEAR (out[i], tapAt (i, 6000), 1e-6) << i;
}

TEST (Delay, NonFiniteControlsFallBackToDefaults)
{
    const auto withFeedback = [] (DelayControls c) { c.feedback = 40.0f; c.tone = 3000.0f; return c; };
    struct Case
    {
        const char* name;
        DelayControls given, sameAs;
    };
    const auto base = withFeedback (echoOnly (200.0f));
    const auto with = [&] (auto change) { auto c = base; change (c); return c; };
    const Case cases[] {
        { "time NaN", with ([] (auto& c) { c.timeMs = nan; }), with ([] (auto& c) { c.timeMs = 375.0f; }) },
        { "time infinite", with ([] (auto& c) { c.timeMs = inf; }), with ([] (auto& c) { c.timeMs = 375.0f; }) },
        { "synced, division NaN", with ([] (auto& c) { c.sync = 1.0f; c.division = nan; }), with ([] (auto& c) { c.timeMs = 375.0f; }) },
        { "sync NaN is free", with ([] (auto& c) { c.sync = nan; }), base },
        { "tone NaN", with ([] (auto& c) { c.tone = nan; }), with ([] (auto& c) { c.tone = 20000.0f; }) },
        { "feedback NaN", with ([] (auto& c) { c.feedback = nan; }), with ([] (auto& c) { c.feedback = 0.0f; }) },
        { "mix NaN", with ([] (auto& c) { c.mix = nan; }), with ([] (auto& c) { c.mix = 0.0f; }) },
    };

    const auto input = noise (48000, 0.5f, 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedDelay given (c.given), expected (c.sameAs);
        const auto out = processed (given.delay, input);
        EXPECT_EQ (out, processed (expected.delay, input));
        for (auto x : out)
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (Delay, MixZeroPassesTheInputWhileTheRingRecords)
{
    auto controls = echoOnly (100.0f);
    controls.mix = 0.0f;
    PreparedDelay d (controls);

    auto input = noise (4800, 0.8f, 3);
    auto left = input, right = input;
    d.delay.process (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);

    // The tap is measured even while unheard: the peak is the recorded input's.
    float inputPeak = 0.0f;
    for (auto x : input)
        inputPeak = std::max (inputPeak, std::abs (x));
    std::vector<float> silence (4800, 0.0f), silenceRight (4800, 0.0f);
    EXPECT_EQ (d.delay.process (silence.data(), silenceRight.data(), 4800), inputPeak);
    EXPECT_EQ (d.delay.getPeak(), inputPeak);
    EXPECT_EQ (silence, std::vector<float> (4800, 0.0f));

    // Raising the mix plays back what was recorded while it was 0.
    d.delay.reset();
    d.delay.process (left.data(), right.data(), (int) left.size());
    controls.mix = 100.0f;
    d.delay.update (controls);
    d.delay.jumpToTargets();
    d.delay.process (silence.data(), silenceRight.data(), 4800);
    EXPECT_EQ (silence, input);
}

TEST (Delay, ResetSilencesTheRing)
{
    PreparedDelay d (echoOnly (10.0f));
    auto out = noise (480, 1.0f, 5);
    d.delay.process (out.data(), nullptr, 480);
    d.delay.reset();
    std::vector<float> silence (960, 0.0f);
    EXPECT_EQ (d.delay.process (silence.data(), nullptr, 960), 0.0f);
    EXPECT_EQ (silence, std::vector<float> (960, 0.0f));
}

TEST (Delay, DoesNothingBeforePrepare)
{
    Delay delay;
    const auto input = noise (256, 1.0f, 9);
    EXPECT_EQ (processed (delay, input), input);
}

TEST (Delay, UpdateAndProcessDoNotAllocate)
{
    PreparedDelay d (echoOnly (100.0f));
    auto left = noise (512, 1.0f, 1), right = left;
    AllocationGuard guard;
    auto controls = echoOnly (20.0f);
    controls.sync = 1.0f;
    d.delay.update (controls);
    d.delay.process (left.data(), right.data(), 512);
    d.delay.reset();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
} // namespace
