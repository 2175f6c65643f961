#include "plugin/PluginProcessor.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using ArrayField = VoiceSettings::Array VoiceSettings::*;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

void set (PluginProcessor& p, const char* id, float value)
{
    p.parameters.getRawParameterValue (id)->store (value);
}

// One array over n samples of a block, filled chunk by chunk as the audio path does.
std::vector<float> series (PluginProcessor& p, int n, ArrayField field)
{
    std::vector<float> out;
    for (int start = 0; start < n; start += VoiceSettings::chunkLength)
    {
        const auto length = std::min (VoiceSettings::chunkLength, n - start);
        p.fillChunk (start, length);
        out.insert (out.end(), (p.voiceSettings.*field).begin(), (p.voiceSettings.*field).begin() + length);
    }
    return out;
}

struct Range
{
    ArrayField field;
    const char* name;
    float low, high;
};

const Range arrayRanges[] {
    { &VoiceSettings::gainA, "gainA", 0.0f, 1.0f },
    { &VoiceSettings::gainB, "gainB", 0.0f, 1.0f },
    { &VoiceSettings::driveGain, "driveGain", 1.0f, 15.849f },
    { &VoiceSettings::driveMix, "driveMix", 0.0f, 1.0f },
    { &VoiceSettings::cutoffLog2, "cutoffLog2", 4.3219f, 14.4253f },
    { &VoiceSettings::keytrack, "keytrack", 0.0f, 1.0f },
    { &VoiceSettings::resonance, "resonance", 0.0f, 0.75f },
    { &VoiceSettings::filterEnvOctaves, "filterEnvOctaves", -8.0f, 8.0f },
    { &VoiceSettings::lfoOctaves, "lfoOctaves", -2.0f, 2.0f },
    { &VoiceSettings::slope, "slope", 0.0f, 1.0f },
};

void expectArraysInRange (const VoiceSettings& s, int n)
{
    for (const auto& range : arrayRanges)
        for (int i = 0; i < n; ++i)
        {
            const auto v = (s.*range.field)[(size_t) i];
            ASSERT_TRUE (std::isfinite (v) && v >= range.low && v <= range.high) << range.name << "[" << i << "] = " << v;
        }
}

class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

juce::AudioPlayHead::PositionInfo hostAt (juce::Optional<double> bpm, bool playing, juce::Optional<double> quarters)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setPpqPosition (quarters);
    return info;
}
} // namespace

// A step of each control moves its array in a straight line (in dB for the drive gain) over
// exactly 960 samples at 48 kHz, and holds the target from the 960th sample on.
TEST (VoiceSettings, StepChangesRampOverExactly20ms)
{
    struct Case
    {
        const char* id;
        float from, to;
        ArrayField field;
        float arrayFrom, arrayTo;
        bool inDecibels;
        float tolerance; // float steps add up over 960 samples
    };

    const auto log2f = [] (double hz) { return (float) std::log2 (hz); };
    const Case cases[] {
        { "balance", 0.0f, 100.0f, &VoiceSettings::gainA, 1.0f, 0.0f, false, 2e-5f },
        { "balance", 0.0f, 100.0f, &VoiceSettings::gainB, 1.0f, 1.0f, false, 2e-5f },
        { "balance", 0.0f, -100.0f, &VoiceSettings::gainB, 1.0f, 0.0f, false, 2e-5f },
        { "balance", 0.0f, -100.0f, &VoiceSettings::gainA, 1.0f, 1.0f, false, 2e-5f },
        { "drive", 0.0f, 6.0f, &VoiceSettings::driveGain, 1.0f, std::pow (10.0f, 6.0f / 20.0f), true, 2e-5f },
        { "drive", 0.0f, 6.0f, &VoiceSettings::driveMix, 0.0f, 1.0f, false, 2e-5f },
        { "drive", 6.0f, 0.0f, &VoiceSettings::driveGain, std::pow (10.0f, 6.0f / 20.0f), 1.0f, true, 2e-5f },
        { "drive", 6.0f, 0.0f, &VoiceSettings::driveMix, 1.0f, 0.0f, false, 2e-5f },
        { "cutoff", 22000.0f, 250.0f, &VoiceSettings::cutoffLog2, log2f (22000.0), log2f (250.0), false, 5e-4f },
        { "resonance", 0.0f, 0.75f, &VoiceSettings::resonance, 0.0f, 0.75f, false, 2e-5f },
        { "keytrack", 100.0f, 25.0f, &VoiceSettings::keytrack, 1.0f, 0.25f, false, 2e-5f },
        { "filter_env", 0.0f, -8.0f, &VoiceSettings::filterEnvOctaves, 0.0f, -8.0f, false, 1e-4f },
        { "slope", 1.0f, 0.0f, &VoiceSettings::slope, 1.0f, 0.0f, false, 2e-5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.from << " -> " << c.to);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        set (p, c.id, c.from);
        p.prepareControls (48000.0);
        set (p, c.id, c.to);
        p.updateVoiceSettings();

        const auto s = series (p, 1200, c.field);
        const auto shape = [&] (float v) { return c.inDecibels ? std::log10 (v) : v; };
        for (int k = 0; k < 959; ++k)
        {
            const auto expected = shape (c.arrayFrom) + (shape (c.arrayTo) - shape (c.arrayFrom)) * (float) (k + 1) / 960.0f;
            ASSERT_NEAR (shape (s[(size_t) k]), expected, c.tolerance) << "sample " << k;
        }
        EXPECT_EQ (std::abs (s[958] - c.arrayTo) > 1e-5f, std::abs (c.arrayTo - c.arrayFrom) > 0.0f);
        for (size_t k = 959; k < s.size(); ++k)
            ASSERT_FLOAT_EQ (s[k], c.arrayTo) << "sample " << k;
    }
}

// The same target again does not restart a running ramp; another one does, from where it is.
TEST (VoiceSettings, EqualTargetDoesNotRestartTheRamp)
{
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    set (p, "resonance", 0.0f);
    p.prepareControls (48000.0);
    set (p, "resonance", 0.6f);
    p.updateVoiceSettings();
    series (p, 480, &VoiceSettings::resonance);

    p.updateVoiceSettings(); // the next block, unchanged
    auto rest = series (p, 480, &VoiceSettings::resonance);
    EXPECT_NEAR (rest[478], 0.6f * 959.0f / 960.0f, 2e-5f);
    EXPECT_FLOAT_EQ (rest[479], 0.6f);

    set (p, "resonance", 0.3f);
    p.updateVoiceSettings();
    rest = series (p, 960, &VoiceSettings::resonance);
    EXPECT_NEAR (rest[479], 0.45f, 2e-5f);
    EXPECT_FLOAT_EQ (rest[959], 0.3f);
}

// Each value as one block's target, read from the arrays at rest.
TEST (VoiceSettings, ArrayValuesOfEachControl)
{
    struct Case
    {
        const char* id;
        float value;
        ArrayField field;
        float expected;
    };

    const Case cases[] {
        { "balance", 100.0f, &VoiceSettings::gainA, 0.0f },
        { "balance", 100.0f, &VoiceSettings::gainB, 1.0f },
        { "balance", -100.0f, &VoiceSettings::gainA, 1.0f },
        { "balance", -100.0f, &VoiceSettings::gainB, 0.0f },
        { "balance", 0.0f, &VoiceSettings::gainA, 1.0f },
        { "balance", 0.0f, &VoiceSettings::gainB, 1.0f },
        { "balance", 40.0f, &VoiceSettings::gainA, 0.6f },
        { "balance", 250.0f, &VoiceSettings::gainA, 0.0f },
        { "balance", -inf, &VoiceSettings::gainB, 0.0f },
        { "drive", 24.0f, &VoiceSettings::driveGain, std::pow (10.0f, 24.0f / 20.0f) },
        { "drive", 40.0f, &VoiceSettings::driveGain, std::pow (10.0f, 24.0f / 20.0f) },
        { "drive", -3.0f, &VoiceSettings::driveGain, 1.0f },
        { "drive", -3.0f, &VoiceSettings::driveMix, 0.0f },
        { "drive", 0.0001f, &VoiceSettings::driveMix, 1.0f },
        { "cutoff", 10.0f, &VoiceSettings::cutoffLog2, (float) std::log2 (20.0) },
        { "cutoff", 30000.0f, &VoiceSettings::cutoffLog2, (float) std::log2 (22000.0) },
        { "cutoff", 1000.0f, &VoiceSettings::cutoffLog2, (float) std::log2 (1000.0) },
        { "cutoff", inf, &VoiceSettings::cutoffLog2, (float) std::log2 (22000.0) },
        { "resonance", 0.9f, &VoiceSettings::resonance, 0.75f },
        { "resonance", -0.1f, &VoiceSettings::resonance, 0.0f },
        { "keytrack", 50.0f, &VoiceSettings::keytrack, 0.5f },
        { "keytrack", 150.0f, &VoiceSettings::keytrack, 1.0f },
        { "filter_env", 3.5f, &VoiceSettings::filterEnvOctaves, 3.5f },
        { "filter_env", 12.0f, &VoiceSettings::filterEnvOctaves, 8.0f },
        { "filter_env", -12.0f, &VoiceSettings::filterEnvOctaves, -8.0f },
        { "slope", 0.0f, &VoiceSettings::slope, 0.0f },
        { "slope", 0.5f, &VoiceSettings::slope, 1.0f },
        { "slope", 0.49f, &VoiceSettings::slope, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " = " << c.value);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        set (p, c.id, c.value);
        p.prepareControls (48000.0);
        const auto s = series (p, 4, c.field);
        for (const auto v : s)
            EXPECT_FLOAT_EQ (v, c.expected);
    }
}

// Before the first prepare the ramps have no length: a new target is there from the first
// sample of the next chunk.
TEST (VoiceSettings, WithoutPrepareTargetsApplyAtOnce)
{
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    set (p, "cutoff", 1000.0f);
    set (p, "balance", 50.0f);
    p.updateVoiceSettings();
    EXPECT_FLOAT_EQ (series (p, 1, &VoiceSettings::cutoffLog2)[0], (float) std::log2 (1000.0));

    set (p, "cutoff", 500.0f);
    p.updateVoiceSettings();
    EXPECT_FLOAT_EQ (series (p, 1, &VoiceSettings::cutoffLog2)[0], (float) std::log2 (500.0));
    EXPECT_FLOAT_EQ (series (p, 1, &VoiceSettings::gainA)[0], 0.5f);
}

TEST (VoiceSettings, EmptyChunkOnlySetsItsStart)
{
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    p.prepareControls (48000.0);
    set (p, "filter_env", 4.0f);
    p.updateVoiceSettings();
    p.fillChunk (0, 256);
    const auto before = p.voiceSettings.filterEnvOctaves;

    p.fillChunk (300, 0);
    EXPECT_EQ (p.voiceSettings.chunkStart, 300);
    EXPECT_EQ (p.voiceSettings.filterEnvOctaves, before);

    // The ramp did not move: it goes on from sample 256.
    p.fillChunk (256, 1);
    EXPECT_FLOAT_EQ (p.voiceSettings.filterEnvOctaves[0], 4.0f * 257.0f / 960.0f);
}

TEST (VoiceSettings, PerBlockScalars)
{
    struct Case
    {
        const char* id;
        float value;
        double expected;
        double (*read) (const VoiceSettings&);
    };

    const auto attack = [] (const VoiceSettings& s) { return (double) s.attackSeconds; };
    const auto release = [] (const VoiceSettings& s) { return (double) s.releaseSeconds; };
    const auto filterAttack = [] (const VoiceSettings& s) { return s.filterAttackSeconds; };
    const auto filterDecay = [] (const VoiceSettings& s) { return s.filterDecaySeconds; };
    const auto pitch = [] (const VoiceSettings& s) { return (double) s.layerBPitch; };
    const auto startA = [] (const VoiceSettings& s) { return s.startA; };
    const auto startB = [] (const VoiceSettings& s) { return s.startB; };

    const Case cases[] {
        { "attack", 250.0f, 0.25, attack },
        { "attack", 7000.0f, 7.0, attack }, // times are not clamped
        { "release", 12000.0f, 12.0, release },
        { "filter_decay", 1.23456f, 0.001235, filterDecay },
        { "filter_decay", 2000.0f, 2.0, filterDecay },
        { "filter_attack", 0.0125f, 0.000013, filterAttack }, // kept to 0.001 ms
        { "filter_attack", -5.0f, 0.0, filterAttack },
        { "filter_attack", 10.0f, 0.01, filterAttack },
        { "b_pitch", 7.0f, 7.0, pitch },
        { "b_pitch", 2.5f, 2.0, pitch }, // halves to even
        { "b_pitch", 3.5f, 4.0, pitch },
        { "b_pitch", -2.5f, -2.0, pitch },
        { "b_pitch", -2.6f, -3.0, pitch },
        { "start_a", 33.3f, 33.3f, startA },
        { "start_b", 12.5f, 12.5, startB },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " = " << c.value);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        set (p, c.id, c.value);
        p.updateVoiceSettings();
        EXPECT_NEAR (c.read (p.voiceSettings), c.expected, 1e-12);
    }
}

// A value that is not a number leaves what it feeds as it was; infinities and values out of
// range are clamped where the control has a range. Nothing unusable reaches an array.
TEST (VoiceSettings, UnusableValuesNeverReachTheVoices)
{
    const char* controls[] { "balance", "drive", "cutoff", "resonance", "keytrack", "filter_env", "slope", "lfo_depth",
                             "lfo_rate", "lfo_div", "lfo_shape", "lfo_sync" };
    const float values[] { notANumber, -notANumber, inf, -inf, 1.0e30f, -1.0e30f };

    for (const auto* id : controls)
        for (const auto value : values)
        {
            SCOPED_TRACE (testing::Message() << id << " = " << value);
            PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
            set (p, "lfo_depth", 4.0f);
            set (p, "lfo_rate", 10.0f);
            p.prepareControls (48000.0);
            set (p, id, value);
            for (int block = 0; block < 8; ++block)
            {
                p.updateVoiceSettings();
                p.lfo.update (p.lfoSettingsNow());
                for (int start = 0; start < 1024; start += 256)
                {
                    p.fillChunk (start, 256);
                    expectArraysInRange (p.voiceSettings, 256);
                }
            }
        }

    // A NaN leaves the scalars and the running targets as they were.
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    set (p, "filter_decay", 500.0f);
    set (p, "b_pitch", -5.0f);
    set (p, "cutoff", 1000.0f);
    p.prepareControls (48000.0);
    for (const auto* id : { "attack", "release", "filter_attack", "filter_decay", "b_pitch", "start_a", "start_b", "cutoff" })
        set (p, id, notANumber);
    set (p, "b_pitch", inf);
    p.updateVoiceSettings();
    const auto& s = p.voiceSettings;
    EXPECT_FLOAT_EQ (s.attackSeconds, 1.0f);
    EXPECT_FLOAT_EQ (s.releaseSeconds, 5.0f);
    EXPECT_DOUBLE_EQ (s.filterAttackSeconds, 0.0);
    EXPECT_DOUBLE_EQ (s.filterDecaySeconds, 0.5);
    EXPECT_EQ (s.layerBPitch, -5);
    EXPECT_DOUBLE_EQ (s.startA, 0.0);
    EXPECT_DOUBLE_EQ (s.startB, 0.0);
    EXPECT_FLOAT_EQ (series (p, 1, &VoiceSettings::cutoffLog2)[0], (float) std::log2 (1000.0));
}

// The cutoff's LFO offset is depth x 0.5 x the LFO value: depth 4 swings +-2 octaves.
TEST (VoiceSettings, LfoOffsetFollowsDepthAndValue)
{
    struct Case
    {
        float depth;
        float swing; // octaves either way
    };

    for (const auto c : { Case { 4.0f, 2.0f }, Case { 1.0000004f, 0.5f }, Case { 9.0f, 2.0f }, Case { -1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.depth);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        set (p, "lfo_depth", c.depth);
        set (p, "lfo_rate", 1.0f);
        p.prepareControls (48000.0);
        p.lfo.update (p.lfoSettingsNow());

        const auto s = series (p, 48000, &VoiceSettings::lfoOctaves);
        for (size_t i = 0; i < s.size(); i += 1000)
            ASSERT_NEAR (s[i], c.swing * std::sin (2.0 * std::numbers::pi * (double) i / 48000.0), 1e-5) << "sample " << i;
        EXPECT_NEAR (s[12000], c.swing, 1e-6);
        EXPECT_NEAR (s[36000], -c.swing, 1e-6);
    }
}

// After a prepare every ramp sits on its parameter with 20 ms of length at the new rate, and
// the LFO starts over in the chosen shape.
TEST (VoiceSettings, PrepareSetsRampsAndLfo)
{
    struct Case
    {
        double rate;
        int rampLength;
    };

    for (const auto c : { Case { 96000.0, 1920 }, Case { 44100.0, 882 }, Case { 0.0, 960 }, Case { std::nan (""), 960 } })
    {
        SCOPED_TRACE (c.rate);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        set (p, "balance", -40.0f);
        set (p, "drive", 12.0f);
        set (p, "output", 6.0f);
        set (p, "lfo_shape", 1.0f);
        set (p, "lfo_rate", 10.0f);
        p.lfo.update (p.lfoSettingsNow()); // runs at 10 Hz before the prepare
        p.fillChunk (0, 100);
        p.publishLfo();
        p.prepareControls (c.rate);

        EXPECT_EQ (p.lfoPhaseValue.load(), 0u);
        EXPECT_DOUBLE_EQ (p.lfo.getPhase(), 0.0);
        for (auto* ramp : { &p.balanceRamp, &p.driveRamp, &p.driveOnRamp, &p.cutoffRamp, &p.resonanceRamp, &p.keytrackRamp,
                            &p.filterEnvRamp, &p.slopeRamp, &p.lfoDepthRamp })
            EXPECT_FALSE (ramp->isSmoothing());
        EXPECT_FALSE (p.outputGainRamp.isSmoothing());
        EXPECT_FLOAT_EQ (p.outputGainRamp.getCurrentValue(), std::pow (10.0f, -6.0f / 20.0f));

        p.fillChunk (0, 1);
        EXPECT_FLOAT_EQ (p.voiceSettings.gainB[0], 0.6f);
        EXPECT_FLOAT_EQ (p.voiceSettings.driveMix[0], 1.0f);
        EXPECT_FLOAT_EQ (p.voiceSettings.driveGain[0], std::pow (10.0f, 12.0f / 20.0f));

        // Prepared as a triangle, no blend: the first steps rise by 4 x the increment, which
        // keeps the 10 Hz set for 48 kHz until the next update.
        p.fillChunk (0, 2);
        EXPECT_NEAR (p.lfo.getValue(), 4.0 * 2.0 * 10.0 / 48000.0, 1e-9);

        // Ramps take 20 ms at the new rate, the multiplicative output ramp too.
        set (p, "balance", 60.0f);
        set (p, "output", 0.0f);
        p.updateVoiceSettings();
        p.outputGainRamp.setTargetValue (p.outputGainTarget());
        for (int i = 0; i < c.rampLength - 1; ++i)
        {
            p.balanceRamp.getNextValue();
            p.outputGainRamp.getNextValue();
        }
        EXPECT_TRUE (p.balanceRamp.isSmoothing());
        EXPECT_TRUE (p.outputGainRamp.isSmoothing());
        EXPECT_FLOAT_EQ (p.balanceRamp.getNextValue(), 60.0f);
        EXPECT_FLOAT_EQ (p.outputGainRamp.getNextValue(), p.outputGainTarget());
    }
}

TEST (VoiceSettings, OutputGainTarget)
{
    struct Case
    {
        float output; // dB as the control shows it
        float gain;
    };

    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    for (const auto c : { Case { 0.0f, 0.25119f }, Case { 6.0f, 0.50119f }, Case { -30.0f, 0.0079433f }, Case { 40.0f, 0.50119f },
                          Case { -inf, 0.0079433f }, Case { notANumber, 0.0079433f } })
    {
        SCOPED_TRACE (c.output);
        set (p, "output", c.output);
        p.outputGainRamp.setCurrentAndTargetValue (p.outputGainTarget()); // a NaN keeps the last
        EXPECT_NEAR (p.outputGainTarget(), c.gain, 1e-5f);
    }
}

TEST (VoiceSettings, LfoSettingsFromParameters)
{
    struct Case
    {
        const char* id;
        float value;
        double rate;
        bool sync;
        int division;
        int shape;
    };

    const Case cases[] {
        { "lfo_rate", 0.25f, 0.25, false, 10, 0 },
        { "lfo_rate", 0.01f, 0.02, false, 10, 0 },
        { "lfo_rate", 50.0f, 10.0, false, 10, 0 },
        { "lfo_rate", 1.2345674f, 1.234567, false, 10, 0 },
        { "lfo_sync", 1.0f, 0.25, true, 10, 0 },
        { "lfo_sync", 0.4f, 0.25, false, 10, 0 },
        { "lfo_div", 4.6f, 0.25, false, 5, 0 },
        { "lfo_div", -2.0f, 0.25, false, 0, 0 },
        { "lfo_div", 20.0f, 0.25, false, 13, 0 },
        { "lfo_div", notANumber, 0.25, false, 10, 0 },
        { "lfo_shape", 1.0f, 0.25, false, 10, 1 },
        { "lfo_shape", 0.5f, 0.25, false, 10, 1 },
        { "lfo_shape", 0.2f, 0.25, false, 10, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " = " << c.value);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        set (p, c.id, c.value);
        const auto s = p.lfoSettingsNow();
        EXPECT_NEAR (s.rate, c.rate, 1e-12);
        EXPECT_EQ (s.sync, c.sync);
        EXPECT_EQ (s.division, c.division);
        EXPECT_EQ (s.shape, c.shape);
    }

    // A rate that is not a number stays one: the LFO keeps its increment.
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    set (p, "lfo_rate", notANumber);
    EXPECT_TRUE (std::isnan (p.lfoSettingsNow().rate));
}

TEST (VoiceSettings, LfoSettingsFromTheHost)
{
    struct Case
    {
        const char* name;
        bool hasHead;
        juce::Optional<juce::AudioPlayHead::PositionInfo> info;
        double tempo;
        bool playing;
        bool hasPosition;
        double position;
    };

    const auto none = juce::nullopt;
    const Case cases[] {
        { "no play head", false, none, 120.0, false, false, 0.0 },
        { "play head without a position", true, none, 120.0, false, false, 0.0 },
        { "playing at 140 bpm", true, hostAt (140.0, true, 6.5), 140.0, true, true, 6.5 },
        { "stopped", true, hostAt (90.0, false, 2.0), 90.0, false, true, 2.0 },
        { "no tempo", true, hostAt (none, true, 1.0), 120.0, true, true, 1.0 },
        { "tempo 0", true, hostAt (0.0, true, 1.0), 120.0, true, true, 1.0 },
        { "tempo not finite", true, hostAt ((double) inf, true, 1.0), 120.0, true, true, 1.0 },
        { "no position", true, hostAt (100.0, true, none), 100.0, true, false, 0.0 },
        { "position not finite", true, hostAt (100.0, true, std::nan ("")), 100.0, true, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
        TestPlayHead head;
        head.position = c.info;
        if (c.hasHead)
            p.setPlayHead (&head);

        const auto s = p.lfoSettingsNow();
        EXPECT_DOUBLE_EQ (s.tempo, c.tempo);
        EXPECT_EQ (s.hostPlaying, c.playing);
        EXPECT_EQ (s.hasPosition, c.hasPosition);
        EXPECT_DOUBLE_EQ (s.position, c.position);
        p.setPlayHead (nullptr);
    }
}

// Synced to a playing host at 120 bpm in "1/4": two cycles a second, in phase with the host.
TEST (VoiceSettings, LfoSyncedThroughTheProcessor)
{
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    TestPlayHead head;
    p.setPlayHead (&head);
    set (p, "lfo_sync", 1.0f);
    set (p, "lfo_div", 5.0f);
    p.prepareControls (48000.0);

    head.position = hostAt (120.0, true, 10.25);
    p.lfo.update (p.lfoSettingsNow());
    EXPECT_NEAR (p.lfo.getPhase(), 0.25, 1e-12);

    // Stopped: runs on at 2 Hz from where it is.
    head.position = hostAt (120.0, false, 0.0);
    p.lfo.update (p.lfoSettingsNow());
    p.fillChunk (0, 240);
    EXPECT_NEAR (p.lfo.getPhase(), 0.26, 1e-12);

    p.publishLfo();
    const auto cell = velmo::unpackLfoCell (p.lfoPhaseValue.load());
    EXPECT_FLOAT_EQ (cell.phase, (float) p.lfo.getPhase());
    EXPECT_FLOAT_EQ (cell.value, (float) p.lfo.getValue());
    p.setPlayHead (nullptr);
}

TEST (VoiceSettings, BlockPathAllocatesNothing)
{
    PluginProcessor p { juce::File() }; // no patch folder: the tests need no patches
    TestPlayHead head;
    head.position = hostAt (128.0, true, 3.0);
    p.setPlayHead (&head);
    set (p, "lfo_sync", 1.0f);

    AllocationGuard guard;
    p.prepareControls (48000.0);
    set (p, "cutoff", 400.0f);
    set (p, "drive", 9.0f);
    p.updateVoiceSettings();
    p.lfo.update (p.lfoSettingsNow());
    for (int start = 0; start < 1000; start += 256)
        p.fillChunk (start, std::min (256, 1000 - start));
    p.publishLfo();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
    p.setPlayHead (nullptr);
}
