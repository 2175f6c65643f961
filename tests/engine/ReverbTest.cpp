#include "engine/Reverb.h"

#include "engine/AudioProbe.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using velmo::Reverb;
using velmo::ReverbControls;
using namespace audioProbe;

constexpr double rate = 48000.0;

// Wet only, with no low cut or damping to colour the measurement unless a test asks for them.
ReverbControls wetOnly()
{
    ReverbControls c;
    c.damping = 1.0f;
    c.lowcut = 10.0f;
    c.predelay = 0.0f;
    c.mix = 100.0f;
    return c;
}

// A reverb as the processor prepares it: sized, given its controls and standing at them.
struct PreparedReverb
{
    explicit PreparedReverb (const ReverbControls& controls, double sampleRate = rate)
    {
        reverb.prepare (sampleRate);
        reverb.update (controls);
        reverb.jumpToTargets();
    }

    // Left channel of the response to an impulse fed to both channels.
    std::vector<float> impulseResponse (int length)
    {
        auto left = impulse (length), right = impulse (length);
        runBlocks (reverb, left, &right);
        return left;
    }

    Reverb reverb;
};

// Two cascaded biquads, steep enough to keep the other band out of the measurement.
std::vector<float> band (std::vector<float> x, bool high, double hz)
{
    for (int stage = 0; stage < 2; ++stage)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (high ? juce::IIRCoefficients::makeHighPass (rate, hz)
                                     : juce::IIRCoefficients::makeLowPass (rate, hz));
        filter.processSamples (x.data(), (int) x.size());
    }
    return x;
}

// Decay times are measured below 1 kHz: the interpolated line taps lose a little of the highest
// frequencies on every pass, so the top of the spectrum dies sooner than the set time.
TEST (Reverb, DecayTimeFollowsTheDecayControl)
{
    struct Case
    {
        float size, decay;
        double tolerance; // relative
    };
    for (const auto c : { Case { 81.3f, 1.0f, 0.1 }, Case { 81.3f, 4.0f, 0.1 }, Case { 81.3f, 8.6f, 0.1 },
                          Case { 81.3f, 15.0f, 0.1 }, Case { 25.0f, 2.0f, 0.1 }, Case { 500.0f, 4.0f, 0.1 } })
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size << ", decay " << c.decay);
        auto controls = wetOnly();
        controls.size = c.size;
        controls.decay = c.decay;
        PreparedReverb r (controls);
        const auto response = r.impulseResponse ((int) ((c.decay * 0.6 + 0.5) * rate));
        const auto measured = decayTime (band (response, false, 1000.0), rate);
        EXPECT_NEAR (measured, c.decay, c.decay * c.tolerance);
    }
}

// Decay times below 1 kHz and above 8 kHz, against the undamped reverb: damping takes the top
// away on every pass through the lines and leaves the bottom ringing for the set time.
TEST (Reverb, DampingShortensTheHighFrequencyDecay)
{
    const auto decays = [] (float damping) {
        auto controls = wetOnly();
        controls.decay = 3.0f;
        controls.damping = damping;
        const auto response = PreparedReverb (controls).impulseResponse ((int) (2.5 * rate));
        return std::pair { decayTime (band (response, false, 1000.0), rate),
                           decayTime (band (response, true, 8000.0), rate) };
    };
    const auto [undampedLow, undampedHigh] = decays (1.0f);
    EXPECT_NEAR (undampedLow, 3.0, 0.3);

    struct Case
    {
        float damping;
        double maxHighRatio; // high-band decay / undamped high-band decay
    };
    for (const auto c : { Case { 0.5f, 0.6 }, Case { 0.0f, 0.45 } })
    {
        SCOPED_TRACE (c.damping);
        const auto [low, high] = decays (c.damping);
        EXPECT_NEAR (low, undampedLow, 0.1 * undampedLow);
        EXPECT_LT (high / undampedHigh, c.maxHighRatio);
    }
}

// Wet level of a steady tone, in the last half of one second.
double wetLevel (const ReverbControls& controls, double hz)
{
    PreparedReverb r (controls);
    auto left = sine (hz, rate, (int) rate, 0.5f), right = left;
    runBlocks (r.reverb, left, &right);
    return rms (left, left.size() / 2, left.size());
}

TEST (Reverb, LowCutRemovesLowTonesFromTheWetSignal)
{
    struct Case
    {
        float lowcut;
        double hz;
        double minDb, maxDb; // wet level against the lowest cut (10 Hz)
    };
    for (const auto c : { Case { 1000.0f, 50.0, -200.0, -45.0 }, Case { 1000.0f, 250.0, -30.0, -20.0 },
                          Case { 1000.0f, 8000.0, -0.5, 0.5 }, Case { 100.0f, 1000.0, -0.5, 0.5 } })
    {
        SCOPED_TRACE (testing::Message() << c.lowcut << " Hz cut, " << c.hz << " Hz tone");
        auto controls = wetOnly();
        const auto reference = wetLevel (controls, c.hz);
        controls.lowcut = c.lowcut;
        const auto db = decibels (wetLevel (controls, c.hz) / reference);
        EXPECT_GT (db, c.minDb);
        EXPECT_LT (db, c.maxDb);
    }
}

TEST (Reverb, OutOfRangeAndNonFiniteControlsActAsTheirLimitsOrDefaults)
{
    const auto with = [] (auto change) { auto c = wetOnly(); c.decay = 2.0f; change (c); return c; };
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        ReverbControls given, sameAs;
    };
    const Case cases[] {
        { "low cut 5 Hz acts at 10 Hz", with ([] (auto& c) { c.lowcut = 5.0f; }), with ([] (auto& c) { c.lowcut = 10.0f; }) },
        { "low cut 30 kHz acts at 21.6 kHz", with ([] (auto& c) { c.lowcut = 30000.0f; }), with ([] (auto& c) { c.lowcut = 21600.0f; }) },
        { "low cut NaN", with ([] (auto& c) { c.lowcut = nan; }), with ([] (auto& c) { c.lowcut = 100.0f; }) },
        { "size NaN", with ([] (auto& c) { c.size = nan; }), with ([] (auto& c) { c.size = 81.3f; }) },
        { "size 1000", with ([] (auto& c) { c.size = 1000.0f; }), with ([] (auto& c) { c.size = 500.0f; }) },
        { "decay NaN", with ([] (auto& c) { c.decay = nan; }), with ([] (auto& c) { c.decay = 8.6f; }) },
        { "decay 0", with ([] (auto& c) { c.decay = 0.0f; }), with ([] (auto& c) { c.decay = 0.1f; }) },
        { "damping NaN", with ([] (auto& c) { c.damping = nan; }), with ([] (auto& c) { c.damping = 0.0f; }) },
        { "pre-delay NaN", with ([] (auto& c) { c.predelay = nan; }), with ([] (auto& c) { c.predelay = 0.0f; }) },
        { "pre-delay 1 s", with ([] (auto& c) { c.predelay = 1000.0f; }), with ([] (auto& c) { c.predelay = 250.0f; }) },
        { "mix NaN", with ([] (auto& c) { c.mix = nan; }), with ([] (auto& c) { c.mix = 0.0f; }) },
    };

    const auto input = noise (24000, 0.5f, 17);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedReverb given (c.given), expected (c.sameAs);
        EXPECT_EQ (processed (given.reverb, input), processed (expected.reverb, input));
    }
}

TEST (Reverb, PreDelayDelaysTheOnset)
{
    struct Case
    {
        float ms;
        int onset;
    };
    for (const auto c : { Case { 0.0f, 0 }, Case { 10.0f, 480 }, Case { 123.4f, 5923 }, Case { 250.0f, 12000 } })
    {
        SCOPED_TRACE (c.ms);
        auto controls = wetOnly();
        controls.predelay = c.ms;
        PreparedReverb r (controls);
        EXPECT_EQ (firstAbove (r.impulseResponse (14000), 1e-6f), c.onset);
    }
}

// A steady tone through the reverb while the size changes: the taps must glide to their new
// positions. A jump to the new size (what jumpToTargets does) is the click the glide avoids.
TEST (Reverb, SizeChangeCrossfadesWithoutAClick)
{
    constexpr size_t change = 256 * 200;
    auto controls = wetOnly();
    controls.decay = 2.0f;
    struct Case
    {
        bool jump;
        bool clicks;
    };
    for (const auto c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (c.jump ? "jump" : "crossfade");
        PreparedReverb r (controls);
        auto left = sine (220.0, rate, 2 * (int) rate, 0.5f), right = left;
        for (size_t start = 0; start < left.size(); start += 256)
        {
            if (start == change)
            {
                auto bigger = controls;
                bigger.size = 300.0f;
                r.reverb.update (bigger);
                if (c.jump)
                    r.reverb.jumpToTargets();
            }
            r.reverb.process (left.data() + start, right.data() + start, 256);
        }
        // Energy above 2 kHz: a 220 Hz tone has none, a step in the waveform has plenty.
        const auto clicks = band (left, true, 2000.0);
        const auto before = rms (clicks, change - 9600, change);
        const auto after = rms (clicks, change, change + 9600);
        EXPECT_EQ (after > 4.0 * before, c.clicks);
    }
}

TEST (Reverb, MixZeroPassesTheDryInputWhileTheTailBuilds)
{
    auto controls = wetOnly();
    controls.mix = 0.0f;
    PreparedReverb r (controls);
    const auto input = noise (9600, 0.9f, 19);
    auto left = input, right = input;
    runBlocks (r.reverb, left, &right);
    EXPECT_EQ (left, input);
    EXPECT_EQ (right, input);
    EXPECT_GT (r.reverb.getPeak(), 0.01f); // the wet level is measured all the same

    controls.mix = 100.0f;
    r.reverb.update (controls);
    r.reverb.jumpToTargets();
    std::vector<float> tail (4800, 0.0f), tailRight (4800, 0.0f);
    runBlocks (r.reverb, tail, &tailRight);
    EXPECT_GT (rms (tail, 0, tail.size()), 0.01);
}

TEST (Reverb, OneChannelMatchesTheLeftOfAStereoPairFedTheSame)
{
    auto controls = wetOnly();
    controls.mix = 40.0f;
    controls.lowcut = 200.0f;
    controls.damping = 0.3f;
    controls.predelay = 20.0f;
    PreparedReverb mono (controls), stereo (controls);
    const auto input = noise (12000, 0.7f, 29);
    auto monoOut = input, left = input, right = input;
    runBlocks (mono.reverb, monoOut, nullptr);
    runBlocks (stereo.reverb, left, &right);
    EXPECT_EQ (monoOut, left);
}

// The network runs several samples at a time between its modulation steps; how the host cuts the
// stream into blocks must not show in the output, at any rate (the runs are shorter at low rates).
// One-sample blocks make one-sample runs, so they also check the runs of a size crossfade, here
// one to 140 % followed by a waiting one to 60 % (which starts within the input below 48 kHz).
TEST (Reverb, OutputDoesNotDependOnTheBlockSize)
{
    for (const auto sizeMoves : { false, true })
    {
        for (const auto sampleRate : { 48000.0, 11025.0, 4000.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << (sizeMoves ? " Hz, size moving" : " Hz"));
            auto controls = wetOnly();
            controls.size = 25.0f;
            controls.damping = 0.4f;
            const auto input = noise (6000, 0.8f, 53);
            const auto render = [&] (int blockSize) {
                PreparedReverb r (controls, sampleRate);
                if (sizeMoves)
                    for (const auto size : { 140.0f, 60.0f })
                    {
                        auto moved = controls;
                        moved.size = size;
                        r.reverb.update (moved);
                    }
                return processed (r.reverb, input, blockSize);
            };
            const auto expected = render (256);
            for (const auto blockSize : { 1, 7, 1000 })
                EXPECT_EQ (render (blockSize), expected) << blockSize << "-sample blocks";
        }
    }
}

TEST (Reverb, LongestDecayStaysFiniteAndBoundedWithFullScaleInput)
{
    ReverbControls controls;
    controls.size = 500.0f;
    controls.decay = 60.0f;
    controls.damping = 1.0f;
    controls.lowcut = 10.0f;
    controls.mix = 100.0f;
    PreparedReverb r (controls);

    auto left = noise (12 * (int) rate, 1.0f, 37), right = noise (12 * (int) rate, 1.0f, 38);
    std::fill (left.begin() + 2 * (int) rate, left.end(), 0.0f);
    std::fill (right.begin() + 2 * (int) rate, right.end(), 0.0f);
    runBlocks (r.reverb, left, &right);

    float peak = 0.0f;
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    }
    EXPECT_LT (peak, 8.0f);
    // After the input stops the tail falls at 1 dB a second (60 dB in 60 s).
    const auto low = band (left, false, 1000.0);
    const auto fall = decibels (rms (low, 11 * (size_t) rate, 12 * (size_t) rate) / rms (low, 3 * (size_t) rate, 4 * (size_t) rate));
    EXPECT_NEAR (fall, -8.0, 1.0);
}

TEST (Reverb, DoesNothingBeforePrepare)
{
    Reverb reverb;
    const auto input = noise (256, 1.0f, 43);
    EXPECT_EQ (processed (reverb, input), input);
}

TEST (Reverb, UpdateAndProcessDoNotAllocate)
{
    PreparedReverb r (wetOnly());
    auto left = noise (512, 1.0f, 47), right = left;
    auto changed = wetOnly();
    changed.size = 200.0f;
    changed.predelay = 40.0f;
    AllocationGuard guard;
    r.reverb.update (changed);
    r.reverb.process (left.data(), right.data(), 512);
    r.reverb.reset();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
} // namespace
