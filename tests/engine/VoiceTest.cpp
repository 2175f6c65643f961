/*
 * Plays notes through a Rig, a real synthesiser with hand-set controls, and checks what comes out
 * together with the status words a voice publishes. The usual path is to build a sample, point the
 * settings at it, start a note, render, and then measure the returned channel or unpack a word.
 * The sample is held by the test while the settings carry a bare pointer, so it has to outlive the
 * rendering. Settings may be changed between renders, which is how the release, recovery and tail
 * tests reach a voice that is already sounding.
 */
#include "VoiceRig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace voicetest;

namespace
{
// Returns x.size() when there is no zero, so a sound that fails to end gives a position past the
// end instead of a false match.
size_t firstZeroFrom (const std::vector<float>& x, size_t from)
{
    for (size_t i = from; i < x.size(); ++i)
        if (juce::exactlyEqual (x[i], 0.0f))
            return i;

    return x.size();
}

// Compares magnitudes, and like firstZeroFrom returns x.size() when nothing qualifies.
size_t firstBelowFrom (const std::vector<float>& x, size_t from, float level)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) < level)
            return i;

    return x.size();
}
} // namespace

// A constant 0.5 through the open filter shows the amplitude envelope itself.
TEST (Voice, AttackRisesLinearlyFromZero)
{
    // At 48 kHz, 0.01 s is 480 samples and 0.001 s is 48. The 0.0001 s case would be about 5
    // samples but also expects 48, so attacks have a floor of 1 ms.
    struct Case
    {
        float seconds;
        size_t samplesToFull;
    };

    for (const auto& c : { Case { 0.001f, 48 }, Case { 0.0001f, 48 }, Case { 0.01f, 480 } })
    {
        SCOPED_TRACE (c.seconds);
        Rig rig;
        const auto sample = makeConstant();
        rig.settings.sampleA = sample.get();
        rig.settings.attackSeconds = c.seconds;
        rig.synth.noteOn (1, 60, 1.0f);
        const auto out = rig.render (1024);
        const size_t n = c.samplesToFull;

        EXPECT_FLOAT_EQ (out[0], 0.0f);
        EXPECT_NEAR (out[n / 2], 0.25f, 0.01f);
        // The sample before full must lie at least half a step below it, so that the ramp does not
        // arrive early. For n = 48 the bound is 0.4948 and a straight ramp gives 0.4896.
        EXPECT_LT (out[n - 1], 0.5f * (1.0f - 0.5f / (float) n));
        EXPECT_NEAR (out[n], 0.5f, 0.002f);
        EXPECT_NEAR (out[1023], 0.5f, 0.001f);
    }
}

// The release falls exponentially: -60 dB after two thirds of its time and the end at -90 dB,
// after which the voice is free and publishes no playheads.
TEST (Voice, ReleaseEndsAtMinus90DecibelsAndFreesTheVoice)
{
    // The end comes after the release time itself, except that 0.0002 s, about 10 samples, is
    // lengthened to 48, the same 1 ms floor as the attack.
    struct Case
    {
        float seconds;
        double samplesToEnd;
    };

    for (const auto& c : { Case { 1.0f, 48000.0 }, Case { 0.1f, 4800.0 }, Case { 0.0002f, 48.0 } })
    {
        SCOPED_TRACE (c.seconds);
        Rig rig;
        const auto sample = makeConstant (5);
        rig.settings.sampleA = sample.get();
        rig.settings.releaseSeconds = c.seconds;
        rig.synth.noteOn (1, 60, 1.0f);
        // 20 ms takes the note well past its 1 ms attack, so the release starts from full level.
        rig.render (960);
        ASSERT_NE (rig.voice (0).playheadWord (0), 0u);

        rig.synth.noteOff (1, 60, 1.0f, true);
        // The extra 960 samples leave room to find the first zero and to see that the voice has
        // been freed.
        const auto out = rig.render ((int) c.samplesToEnd + 960);
        const size_t end = firstZeroFrom (out, 0);

        EXPECT_NEAR ((double) end, c.samplesToEnd, 2.0);
        // 0.5e-3 is 60 dB below the constant 0.5. Falling 90 dB in a straight line of decibels
        // passes it at 60 / 90 of the time, for example sample 32000 of 48000.
        EXPECT_NEAR ((double) firstBelowFrom (out, 0, 0.5e-3f), c.samplesToEnd * 2.0 / 3.0, 2.0);
        const double lastDb = 20.0 * std::log10 (out[end - 1] / 0.5);
        EXPECT_GT (lastDb, -90.0);
        // One sample's fall is 90 dB divided by the length, 1.875 dB for 48 samples, so the last
        // audible sample may sit that far above -90 dB but no further.
        EXPECT_LE (lastDb, -90.0 + 90.0 / c.samplesToEnd + 0.01); // within the last step's fall
        EXPECT_FALSE (rig.voice (0).isVoiceActive());
        EXPECT_EQ (rig.voice (0).playheadWord (0), 0u);
        EXPECT_EQ (rig.voice (0).envelopeWord(), 0u);
    }
}

TEST (Voice, ReleaseFollowsANewTimeButIsNotRestarted)
{
    // The new time changes the rate of fall from the present level: 81 dB are left, and at 90 dB
    // per 4800 samples they take 4320. A release restarted by the second stop would last until
    // sample 52800 instead of 48000.
    struct Case
    {
        const char* name;
        float newSeconds;
        bool releaseAgain;
        double expectedEnd; // samples after the note-off
    };

    // A 1 s release at -9 dB after 4800 samples; 0.1 s for the whole release leaves 4320 more.
    for (const auto& c : { Case { "new time", 0.1f, false, 4800.0 + 4320.0 }, Case { "released again", 1.0f, true, 48000.0 } })
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        const auto sample = makeConstant();
        rig.settings.sampleA = sample.get();
        rig.settings.releaseSeconds = 1.0f;
        rig.synth.noteOn (1, 60, 1.0f);
        rig.render (960);
        rig.synth.noteOff (1, 60, 1.0f, true);
        auto out = rig.render (4800);

        rig.settings.releaseSeconds = c.newSeconds;
        if (c.releaseAgain)
            rig.voice (0).stopNote (0.0f, true);

        const auto rest = rig.render (48000);
        out.insert (out.end(), rest.begin(), rest.end());

        EXPECT_NEAR ((double) firstZeroFrom (out, 0), c.expectedEnd, 2.0);
    }
}

TEST (Voice, FilterEnvelopeRisesOverItsAttackAndFallsOverItsDecay)
{
    // Attack and decay are straight lines, 480 and 4800 samples long here. The peak already counts
    // as falling. A decay of 0.001 s is still at one half after 240 samples, so decays have a
    // floor of 10 ms. A negative attack acts as none, and with zero samples rendered the value
    // must already be published by the note start.
    struct Case
    {
        double attack, decay;
        int samples;
        double value;
        bool rising;
    };

    for (const auto& c : { Case { 0.01, 0.1, 240, 0.5, true }, Case { 0.01, 0.1, 480, 1.0, false },
                           Case { 0.01, 0.1, 480 + 2400, 0.5, false }, Case { 0.01, 0.1, 480 + 4800, 0.0, false },
                           Case { 0.0, 0.1, 2400, 0.5, false }, Case { 0.0, 0.001, 240, 0.5, false },
                           Case { -1.0, 0.1, 0, 1.0, false } })
    {
        SCOPED_TRACE (testing::Message() << c.attack << " " << c.decay << " " << c.samples);
        Rig rig;
        const auto sample = makeConstant();
        rig.settings.sampleA = sample.get();
        rig.settings.filterAttackSeconds = c.attack;
        rig.settings.filterDecaySeconds = c.decay;
        rig.synth.noteOn (1, 67, 1.0f);
        rig.render (c.samples);

        // Bit 31 marks a sounding voice, bit 30 a rising envelope, the next seven bits hold the
        // note, and the low 23 bits the value scaled so that 1.0 is 8388607.
        const uint32_t word = rig.voice (0).envelopeWord();
        EXPECT_EQ (word >> 31, 1u);
        EXPECT_EQ ((word >> 30) & 1u, c.rising ? 1u : 0u);
        EXPECT_EQ ((word >> 23) & 127u, 67u);
        EXPECT_NEAR ((word & 0x7FFFFFu) / 8388607.0, c.value, 1.0e-3);
    }
}

namespace
{
// The note transposes the sine as well as the tracked cutoff: note 72 plays the 1 kHz recording at
// 2 kHz. With full tracking the cutoff also moves to 2 kHz and the loss stays at 3 dB; without it
// the sine is an octave above.
struct CutoffCase
{
    const char* name;
    double sineHz; // recorded at root 60
    int note;
    float keytrack, envOctaves, lfoOctaves, slope;
    double expectedDb; // relative to the open filter
    double toleranceDb;
};

class CutoffModulation : public ::testing::TestWithParam<CutoffCase>
{
};
} // namespace

// The base cutoff is 1 kHz; key tracking, the filter envelope (held near 1 by a long decay)
// and the LFO move it in octaves. Measured as the level of the note's sine against an open
// filter: -3 dB at the cutoff (2 poles), -6 dB (4 poles), 12 dB less an octave above.
INSTANTIATE_TEST_SUITE_P (
    Cases, CutoffModulation,
    ::testing::Values (CutoffCase { "AtCutoff", 1000.0, 60, 0.0f, 0.0f, 0.0f, 0.0f, -3.01, 0.15 },
                       CutoffCase { "AtCutoffFourPoles", 1000.0, 60, 0.0f, 0.0f, 0.0f, 1.0f, -6.02, 0.15 },
                       CutoffCase { "KeyTrackedOctaveUp", 1000.0, 72, 1.0f, 0.0f, 0.0f, 0.0f, -3.01, 0.15 },
                       CutoffCase { "KeyTrackedOctaveDown", 1000.0, 48, 1.0f, 0.0f, 0.0f, 0.0f, -3.01, 0.15 },
                       CutoffCase { "UntrackedOctaveUp", 1000.0, 72, 0.0f, 0.0f, 0.0f, 0.0f, -12.4, 0.3 },
                       CutoffCase { "EnvelopeOctaveUp", 2000.0, 60, 0.0f, 1.0f, 0.0f, 0.0f, -3.01, 0.15 },
                       CutoffCase { "LfoOctaveUp", 2000.0, 60, 0.0f, 0.0f, 1.0f, 0.0f, -3.01, 0.15 },
                       CutoffCase { "LfoOctaveDown", 2000.0, 60, 0.0f, 0.0f, -1.0f, 0.0f, -24.2, 0.4 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_P (CutoffModulation, MovesTheCutoff)
{
    const auto& c = GetParam();
    const auto sample = makeSine (c.sineHz);
    // Both renders share the note and the modulation and differ in base cutoff alone, so the
    // subtraction removes the level of the sample and the voice.
    const auto levelDb = [&] (bool open)
    {
        Rig rig;
        rig.settings.sampleA = sample.get();
        // With such a long decay the envelope loses about 0.0002 in the 0.2 s rendered, which
        // keeps its shift at practically the full octave.
        rig.settings.filterDecaySeconds = 1000.0;
        rig.settings.cutoffLog2.fill (open ? std::log2 (22000.0f) : std::log2 (1000.0f));
        rig.settings.keytrack.fill (c.keytrack);
        rig.settings.filterEnvOctaves.fill (c.envOctaves);
        rig.settings.lfoOctaves.fill (c.lfoOctaves);
        rig.settings.slope.fill (c.slope);
        rig.synth.noteOn (1, c.note, 1.0f);
        const auto out = rig.render (9600);
        // Skips the first 100 ms, where the attack and the settling filter would disturb the
        // level. The rest holds whole periods of the 500, 1000 and 2000 Hz tones.
        return rmsDb (out, 4800, 9600);
    };

    EXPECT_NEAR (levelDb (false) - levelDb (true), c.expectedDb, c.toleranceDb);
}

TEST (Voice, PlayheadWordCarriesSlotLevelAndFoldedFrame)
{
    // Frames advance by the pitch ratio, so 100 samples two octaves up reach frame 400. A start of
    // 50 percent is frame 500, half of the way to the loop start rather than of the sample, plus
    // 100 played. Past the loop end the position folds back by the loop length: 3700 - 2000 =
    // 1700.
    struct Case
    {
        int note;
        double startPercent;
        int samples;
        uint64_t frame;
        float speed; // source frames per second
    };

    // Loop 1000..3000 of a 3000-frame constant in slot 3, layer gain 0.5 at full amplitude.
    const auto sample = makeSample ([] (int, int) { return 0.5f; }, 1, 3000, { 1000, 3000, 0 }, 60, 3);

    for (const auto& c : { Case { 60, 0.0, 100, 100, 48000.0f }, Case { 72, 0.0, 100, 200, 96000.0f },
                           Case { 84, 0.0, 100, 400, 192000.0f }, Case { 60, 50.0, 100, 600, 48000.0f },
                           Case { 60, 0.0, 3700, 1700, 48000.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.note << " " << c.startPercent << " " << c.samples);
        Rig rig;
        rig.settings.sampleA = sample.get();
        rig.settings.gainA.fill (0.5f);
        rig.settings.startA = c.startPercent;
        rig.synth.noteOn (1, c.note, 1.0f);
        rig.render (c.samples);

        const uint64_t word = rig.voice (0).playheadWord (0);
        // The top 16 bits hold the slot plus one, so slot 3 reads 4 and a word of zero can mean no
        // playhead, as for the empty second layer below.
        EXPECT_EQ (word >> 48, 4u);
        // The middle 16 bits are the layer's level, with a gain of 0.5 at half scale.
        EXPECT_EQ ((word >> 32) & 0xFFFFu, 32768u);
        EXPECT_EQ (word & 0xFFFFFFFFu, c.frame);
        EXPECT_FLOAT_EQ (rig.voice (0).playheadSpeed (0), c.speed);
        EXPECT_EQ (rig.voice (0).playheadWord (1), 0u);
    }
}

TEST (Voice, SilentLayerKeepsMovingWithoutSound)
{
    const auto a = makeSine (480.0, 60, 0);
    const auto b = makeSine (1000.0, 60, 1);
    const auto play = [&] (const velmo::Sample* layerB)
    {
        Rig rig;
        rig.settings.sampleA = a.get();
        rig.settings.sampleB = layerB;
        rig.settings.gainB.fill (0.0f); // balance at +100
        rig.synth.noteOn (1, 60, 1.0f);
        auto out = rig.render (1000);
        return std::make_pair (out, rig.voice (0).playheadWord (1));
    };

    const auto [withB, wordB] = play (b.get());
    const auto [withoutB, none] = play (nullptr);

    // Exact equality: at zero gain the second layer must add nothing at all, not even rounding.
    EXPECT_EQ (withB, withoutB);
    EXPECT_EQ (wordB >> 48, 2u);
    EXPECT_EQ ((wordB >> 32) & 0xFFFFu, 0u);
    // The unheard position still advanced one frame per sample, so the layer would be in the right
    // place if its gain came back up.
    EXPECT_EQ (wordB & 0xFFFFFFFFu, 1000u);
}

TEST (Voice, MonoBufferGetsTheAverageOfBothSides)
{
    // The sides differ in level and sign, so the average, 0.15 times the sine, cannot be mistaken
    // for either side or for their sum.
    const auto sample = makeSample ([] (int c, int i) { return (c == 0 ? 0.4f : -0.1f) * (float) std::sin (0.05 * i); },
                                    2, 9600, { 0, 9600, 0 });
    const auto play = [&] (int channels)
    {
        Rig rig;
        rig.settings.sampleA = sample.get();
        rig.synth.noteOn (1, 62, 1.0f);
        juce::AudioBuffer<float> buffer (channels, 2000);
        buffer.clear();
        rig.renderInto (buffer);
        return buffer;
    };

    const auto stereo = play (2);
    const auto mono = play (1);

    for (int i = 0; i < 2000; i += 7)
        ASSERT_NEAR (mono.getSample (0, i), 0.5f * (stereo.getSample (0, i) + stereo.getSample (1, i)), 1.0e-6f);
    // Guards the comparison above, which would prove little if both sides came out equal.
    EXPECT_GT (std::abs (stereo.getSample (0, 1500) - stereo.getSample (1, 1500)), 0.01f);
}

TEST (Voice, FilterRecoversFromANonFiniteState)
{
    Rig rig;
    const auto sample = makeSine (480.0);
    rig.settings.sampleA = sample.get();
    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (256);

    // A not-a-number resonance spoils the filter through its coefficients; the state is fed back,
    // so the damage would outlast the setting unless it were cleared.
    rig.settings.resonance.fill (std::numeric_limits<float>::quiet_NaN());
    const auto broken = rig.render (256);
    rig.settings.resonance.fill (0.0f);
    const auto recovered = rig.render (256);

    // Confirms that the bad value really reached the output; otherwise the recovery below would be
    // tested on a healthy filter.
    EXPECT_FALSE (std::all_of (broken.begin(), broken.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_TRUE (std::all_of (recovered.begin(), recovered.end(), [] (float x) { return std::isfinite (x); }));
    // Finite silence would not count as recovery. The sine of amplitude 0.5 has an RMS level of
    // about -9 dB.
    EXPECT_GT (rmsDb (recovered, 128, 256), -10.0);
}

// After a hard stop the tail keeps the filter it had (later cutoff, resonance and modulation
// changes do not reach it) but follows the slope.
TEST (Voice, TailKeepsItsFilterButFollowsTheSlope)
{
    const auto sample = makeSine (2000.0);
    // The change is made after the hard stop, so whatever differs between the returned buffers
    // comes from the tail alone. 256 samples cover its 240 and a little of the silence after it.
    const auto tailAfter = [&] (const std::function<void (VoiceSettings&)>& change)
    {
        Rig rig;
        rig.settings.sampleA = sample.get();
        rig.settings.cutoffLog2.fill (std::log2 (1000.0f));
        rig.synth.noteOn (1, 60, 1.0f);
        rig.render (2400);
        rig.voice (0).hardStop();
        change (rig.settings);
        return rig.render (256);
    };

    const auto unchanged = tailAfter ([] (VoiceSettings&) {});
    const auto opened = tailAfter ([] (VoiceSettings& s)
                                   {
                                       s.cutoffLog2.fill (std::log2 (22000.0f));
                                       s.resonance.fill (0.75f);
                                       s.lfoOctaves.fill (2.0f);
                                   });
    const auto steeper = tailAfter ([] (VoiceSettings& s) { s.slope.fill (1.0f); });

    // Bit-equal output, although the changed settings would let the 2 kHz sine through almost
    // unweakened if they reached the tail.
    EXPECT_EQ (opened, unchanged);
    // Two more poles take roughly another 12 dB off a tone an octave above the cutoff; 6 dB leaves
    // room for the filter's adjustment during the short fade.
    EXPECT_LT (rmsDb (steeper, 0, 120), rmsDb (unchanged, 0, 120) - 6.0);
    // Makes sure there is an audible tail, since comparing silence with silence would also pass
    // the equality check.
    EXPECT_GT (rmsDb (unchanged, 0, 120), -40.0);
    EXPECT_NE (unchanged[239], 0.0f); // the last of the 240 samples of 5 ms
    EXPECT_LT (std::abs (unchanged[240]), 1.0e-6f); // at most a rounding rest of the gain
    EXPECT_FLOAT_EQ (unchanged[250], 0.0f);
}
