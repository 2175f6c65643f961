#include "engine/Delay.h"
#include "engine/Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double toneHz = 110.0;

// A 110 Hz stereo sine at half scale fed through an effect, block after block, phase continuing.
template <typename Effect>
struct Feed
{
    Effect effect;
    int64_t position = 0;

    // The next numSamples of the left output.
    std::vector<float> next (int numSamples)
    {
        std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = 0.5f * (float) std::sin (2.0 * M_PI * toneHz * (double) position++ / rate);
        effect.process (left.data(), right.data(), numSamples);
        return left;
    }

    // Whether this run and a copy whose ramps jumped to their targets now sound the same.
    bool atTargets (int numSamples) const
    {
        auto self = *this, jumped = *this;
        jumped.effect.jumpToTargets();
        const auto a = self.next (numSamples), b = jumped.next (numSamples);
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i] - b[i]) > 1.0e-6f)
                return false;
        return true;
    }
};

template <typename Controls>
struct RampCase
{
    const char* name;
    Controls before, after;
    double rampMs;
};

// A step change of one control mid-stream: no sample moves further from the last than a 110 Hz
// sine of the window's largest level can (a jump in level would), the ramp has not arrived
// halfway through its time and has arrived at its end. `settleSamples` covers the path from the
// changed control to the output (a feedback path shows a change one delay later).
template <typename Effect, typename Controls>
void checkRamp (const RampCase<Controls>& c, int settleSamples)
{
    SCOPED_TRACE (c.name);
    Feed<Effect> run;
    run.effect.prepare (rate);
    run.effect.update (c.before);
    run.effect.jumpToTargets();
    const auto settled = run.next (24000);
    float previous = settled.back();

    run.effect.update (c.after);
    const int rampSamples = (int) std::floor (c.rampMs / 1000.0 * rate);
    auto halfway = run;
    halfway.next (rampSamples / 2);
    EXPECT_FALSE (halfway.atTargets (settleSamples));

    const auto during = run.next (rampSamples);
    float largestStep = 0.0f, largestLevel = 0.0f;
    for (const float x : during)
    {
        largestStep = std::max (largestStep, std::abs (x - previous));
        largestLevel = std::max (largestLevel, std::abs (x));
        previous = x;
    }
    EXPECT_LE (largestStep, 2.0f * largestLevel * (float) (2.0 * M_PI * toneHz / rate) + 1.0e-4f);
    EXPECT_TRUE (run.atTargets (settleSamples));
}

TEST (EffectRamps, DelayFeedbackMixAndToneMoveOver20Ms)
{
    const velmo::DelayControls base { 5.0f, 0.0f, 6.0f, 35.0f, 6000.0f, 30.0f, 120.0 };
    auto with = [base] (auto change) { auto c = base; change (c); return c; };
    const RampCase<velmo::DelayControls> cases[] = {
        { "mix", base, with ([] (auto& c) { c.mix = 80.0f; }), 20.0 },
        { "feedback", base, with ([] (auto& c) { c.feedback = 75.0f; }), 20.0 },
        { "tone", base, with ([] (auto& c) { c.tone = 800.0f; }), 20.0 },
    };
    for (const auto& c : cases)
        checkRamp<velmo::Delay> (c, 960); // four echoes of 5 ms
}

TEST (EffectRamps, ReverbMixDampingAndLowCutMoveOver20MsAndLineGainsOver50Ms)
{
    const velmo::ReverbControls base { 50.0f, 2.0f, 0.7f, 0.0f, 100.0f, 50.0f };
    auto with = [base] (auto change) { auto c = base; change (c); return c; };
    const RampCase<velmo::ReverbControls> cases[] = {
        { "mix", base, with ([] (auto& c) { c.mix = 100.0f; }), 20.0 },
        { "damping", base, with ([] (auto& c) { c.damping = 0.1f; }), 20.0 },
        { "low cut", base, with ([] (auto& c) { c.lowcut = 800.0f; }), 20.0 },
        { "line gains (decay)", base, with ([] (auto& c) { c.decay = 8.0f; }), 50.0 },
        { "pre-delay crossfade", base, with ([] (auto& c) { c.predelay = 20.0f; }), 50.0 },
    };
    for (const auto& c : cases)
        checkRamp<velmo::Reverb> (c, 4800); // the lines' taps lie up to about 100 ms back
}

TEST (EffectRamps, ASizeChangeDuringASizeCrossfadeWaitsAndOnlyTheLatestIsKept)
{
    // Sizes asked for at 0, 50 and 100 ms (blocks of 2400 samples); the first crossfade lasts
    // 150 ms, then the one waiting begins.
    struct Plan
    {
        const char* name;
        std::vector<float> sizes; // one per block from the start, 0 for no change
    };
    const auto render = [] (const Plan& plan) {
        Feed<velmo::Reverb> run;
        run.effect.prepare (rate);
        velmo::ReverbControls controls { 50.0f, 2.0f, 0.7f, 0.0f, 100.0f, 100.0f };
        run.effect.update (controls);
        run.effect.jumpToTargets();
        run.next (24000);
        std::vector<float> out;
        for (size_t block = 0; block < 12; ++block)
        {
            if (block < plan.sizes.size() && plan.sizes[block] > 0.0f)
                controls.size = plan.sizes[block];
            run.effect.update (controls);
            const auto part = run.next (2400);
            out.insert (out.end(), part.begin(), part.end());
        }
        return out;
    };
    const auto differsFrom = [] (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to) {
        float largest = 0.0f;
        for (size_t i = from; i < to; ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest > 1.0e-6f;
    };

    const auto stepped = render ({ "100, 200, 300", { 100.0f, 200.0f, 300.0f } });
    const auto latestOnly = render ({ "100, -, 300", { 100.0f, 0.0f, 300.0f } });
    const auto firstOnly = render ({ "100", { 100.0f } });
    const auto secondKept = render ({ "100, 200", { 100.0f, 200.0f } });
    constexpr size_t crossfade = 7200;

    EXPECT_FALSE (differsFrom (stepped, latestOnly, 0, stepped.size()));  // 200 was replaced by 300
    EXPECT_FALSE (differsFrom (stepped, firstOnly, 0, crossfade));        // the first ran undisturbed
    EXPECT_TRUE (differsFrom (stepped, firstOnly, crossfade, stepped.size()));
    EXPECT_TRUE (differsFrom (stepped, secondKept, crossfade, stepped.size()));
}

TEST (EffectRamps, ReverbResetZeroesItsMemoriesAndKeepsItsRamps)
{
    Feed<velmo::Reverb> fresh;
    fresh.effect.prepare (rate);
    fresh.effect.update ({ 50.0f, 2.0f, 0.7f, 0.0f, 100.0f, 50.0f });
    fresh.effect.jumpToTargets();

    // A reverb that has rung for a second, its modulation moved on, with a mix ramp under way.
    auto used = fresh;
    used.next (48000);
    used.effect.update ({ 50.0f, 2.0f, 0.7f, 0.0f, 100.0f, 100.0f });
    used.next (240);
    used.effect.reset();
    EXPECT_FALSE (used.atTargets (64)); // the mix ramp goes on from where it was

    // Silence in gives silence out, and with the ramp run out the response to the same input is
    // that of a freshly prepared reverb with the same settings (the line phases are back).
    std::vector<float> left (4800, 0.0f), right (4800, 0.0f);
    used.effect.process (left.data(), right.data(), 4800);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return juce::exactlyEqual (x, 0.0f); }));
    fresh.effect.update ({ 50.0f, 2.0f, 0.7f, 0.0f, 100.0f, 100.0f });
    fresh.effect.jumpToTargets();
    fresh.effect.reset();
    used.effect.reset();
    used.position = fresh.position = 0;
    const auto expected = fresh.next (9600), actual = used.next (9600);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (actual[i], expected[i], 1.0e-6f) << "at sample " << i;
}
} // namespace
