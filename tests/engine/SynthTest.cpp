#include "VoiceRig.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace voicetest;

namespace
{
struct PitchCase
{
    int note;
    double expectedHz;
};

class NotePitch : public ::testing::TestWithParam<PitchCase>
{
};
} // namespace

// A 480 Hz recording at root 60, read at 48 kHz through the sinc table, a stretched kernel, or
// a higher octave level.
INSTANTIATE_TEST_SUITE_P (Notes, NotePitch,
                          ::testing::Values (PitchCase { 60, 480.0 }, PitchCase { 72, 960.0 },
                                             PitchCase { 67, 480.0 * 1.4983070768766815 },
                                             PitchCase { 53, 480.0 / 1.4983070768766815 },
                                             PitchCase { 84, 1920.0 }, PitchCase { 30, 480.0 / 5.656854249492381 }));

TEST_P (NotePitch, OneVoiceSoundsAtTheNotesPitch)
{
    Rig rig;
    const auto sample = makeSine (480.0);
    rig.settings.sampleA = sample.get();

    rig.synth.noteOn (1, GetParam().note, 0.8f);
    const auto out = rig.render (24000);

    EXPECT_EQ (rig.activeVoices(), 1);
    EXPECT_NEAR (frequencyOf (out, 4800), GetParam().expectedHz, GetParam().expectedHz * 1.0e-4);
}

TEST (Synth, NoteWithoutAPlayableSampleLeavesEveryVoiceFree)
{
    const velmo::Sample empty;
    const auto sample = makeSine (480.0);

    struct Case
    {
        const velmo::Sample* a;
        const velmo::Sample* b;
        int note;
    };

    for (const auto& c : { Case { nullptr, nullptr, 60 }, Case { &empty, &empty, 60 }, Case { sample.get(), nullptr, 120 },
                           Case { sample.get(), sample.get(), 0 } })
    {
        SCOPED_TRACE (c.note);
        Rig rig;
        rig.settings.sampleA = c.a;
        rig.settings.sampleB = c.b;
        rig.synth.noteOn (1, c.note, 1.0f);
        const auto out = rig.render (512);

        EXPECT_EQ (rig.activeVoices(), 0);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return juce::exactlyEqual (x, 0.0f); }));
    }
}

TEST (Synth, NoteOutOfLayerARangePlaysLayerBOnly)
{
    Rig rig;
    const auto a = makeSine (480.0, 60, 1);
    const auto b = makeSine (480.0, 100, 2);
    rig.settings.sampleA = a.get();
    rig.settings.sampleB = b.get();

    rig.synth.noteOn (1, 120, 1.0f); // 60 semitones above A's root, 20 above B's
    const auto out = rig.render (9600);

    EXPECT_EQ (rig.voice (0).playheadWord (0), 0u);
    EXPECT_EQ (rig.voice (0).playheadWord (1) >> 48, 3u);
    EXPECT_NEAR (frequencyOf (out, 2400), 480.0 * std::pow (2.0, 20.0 / 12.0), 0.5);
}

TEST (Synth, TwentyFifthNoteStealsByTheRule)
{
    Rig rig;
    const auto sample = makeSine (480.0);
    rig.settings.sampleA = sample.get();

    // Oldest first: 60 (neither lowest nor highest), then 20 and 100, then 30..50.
    for (int note : { 60, 20, 100 })
        rig.synth.noteOn (1, note, 1.0f);

    for (int note = 30; note < 51; ++note)
        rig.synth.noteOn (1, note, 1.0f);

    rig.render (256);
    ASSERT_EQ (rig.activeVoices(), 24);

    rig.synth.noteOn (1, 90, 1.0f);

    EXPECT_EQ (rig.voice (0).getCurrentlyPlayingNote(), 90);
    EXPECT_EQ (rig.voice (0).noteNumber(), 90);
    EXPECT_EQ (rig.activeVoices(), 24);
}

// One voice holding a 480 Hz note is stolen by another note: the old sound fades out over
// 5 ms (240 samples) under the new note, and no step between neighbouring samples is larger
// than the new note alone makes plus what the old sine and its fade add (a cut would jump by
// up to the old note's amplitude, 0.5).
TEST (Synth, StolenVoiceFadesOutOverFiveMillisecondsWithoutAClick)
{
    const auto sample = makeSine (480.0);
    const auto playSteal = [&] (bool withOldNote)
    {
        Rig rig (1);
        rig.settings.sampleA = sample.get();

        if (withOldNote)
            rig.synth.noteOn (1, 60, 1.0f);

        auto out = rig.render (4800 + 37); // the steal falls inside a chunk
        rig.synth.noteOn (1, 55, 1.0f);
        const auto after = rig.render (2400);
        out.insert (out.end(), after.begin(), after.end());
        return out;
    };

    const auto stolen = playSteal (true);
    const auto alone = playSteal (false);
    const size_t at = 4837;
    const auto oldPart = [&] (size_t i) { return std::abs (stolen[i] - alone[i]); };

    EXPECT_GT (oldPart (at + 100), 0.01f);
    EXPECT_LT (oldPart (at + 240), 1.0e-6f);
    EXPECT_FLOAT_EQ (oldPart (at + 1000), 0.0f);

    const float oldSineSlope = 0.5f * 2.0f * (float) pi * 480.0f / 48000.0f;
    const float fadeSlope = 0.5f / 240.0f;
    EXPECT_LT (largestJump (stolen, at - 480, at + 480),
               largestJump (alone, at - 480, at + 480) + oldSineSlope + fadeSlope + 1.0e-4f);
}

TEST (Synth, SustainPedalHoldsNotesUntilItIsReleased)
{
    Rig rig;
    const auto sample = makeConstant();
    rig.settings.sampleA = sample.get();

    rig.synth.handleSustainPedal (1, true);
    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (480);
    rig.synth.noteOff (1, 60, 0.5f, true);
    const auto held = rig.render (4800);

    EXPECT_EQ (rig.activeVoices(), 1);
    EXPECT_NEAR (held.back(), 0.5f, 1.0e-3f);

    rig.synth.handleSustainPedal (1, false);
    rig.render (4800); // a 10 ms release

    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (Synth, VelocityPitchBendAndControllersChangeNothing)
{
    const auto sample = makeSine (480.0);
    const auto play = [&] (const juce::MidiBuffer& midi)
    {
        Rig rig;
        rig.settings.sampleA = sample.get();
        return rig.render (9600, midi);
    };

    juce::MidiBuffer plain;
    plain.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 100);
    plain.addEvent (juce::MidiMessage::noteOff (1, 64), 6000);

    juce::MidiBuffer busy;
    busy.addEvent (juce::MidiMessage::noteOn (1, 64, 0.1f), 100);
    busy.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 300);
    busy.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 700);
    busy.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 900);
    busy.addEvent (juce::MidiMessage::aftertouchChange (1, 64, 100), 1500);
    busy.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 2000);
    busy.addEvent (juce::MidiMessage::noteOff (1, 64, 1.0f), 6000);

    EXPECT_EQ (play (plain), play (busy));
}

TEST (Synth, NewSampleRateSilencesVoicesAndTails)
{
    Rig rig;
    const auto sample = makeSine (480.0);
    rig.settings.sampleA = sample.get();
    rig.synth.noteOn (1, 60, 1.0f);
    rig.synth.noteOn (1, 64, 1.0f);
    rig.render (960);
    rig.voice (0).hardStop(); // leaves a fading tail

    rig.synth.setCurrentPlaybackSampleRate (44100.0);

    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (rig.voice (i).isIdle());
    EXPECT_EQ (rig.render (512), std::vector<float> (512, 0.0f));
}

TEST (Synth, PlayingAndStealingAllocatesNothing)
{
    Rig rig;
    const auto a = makeSine (480.0);
    const auto b = makeSample ([] (int c, int i) { return c == 0 ? 0.3f : 0.2f * (float) (i % 7); }, 2, 4800,
                               { 100, 4000, 50 }, 60);
    rig.settings.sampleA = a.get();
    rig.settings.sampleB = b.get();
    rig.settings.driveMix.fill (1.0f);
    rig.settings.driveGain.fill (4.0f);
    rig.settings.slope.fill (0.5f);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::AudioBuffer<float> mono (1, 512);
    buffer.clear();
    mono.clear();

    AllocationGuard guard;

    for (int note = 40; note < 70; ++note) // the last six steal
        rig.synth.noteOn (1, note, 1.0f);

    rig.renderInto (buffer);
    rig.voice (3).hardStop();
    rig.synth.noteOff (1, 50, 0.0f, true);
    rig.renderInto (buffer);
    rig.renderInto (mono);
    rig.voice (5).silence();

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

namespace
{
// JUCE's own voice loop: every voice renders alone, through its renderNextBlock.
struct OneVoiceAtATime : Synth
{
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
    }

    using Synth::renderVoices;
};

struct Played
{
    int position; // block sample
    int note;
    bool on;
};

// Plays the events into a rig and returns what it rendered over `samples`, every channel one
// after the other, with every voice's published words after each chunk.
template <typename SynthType>
std::vector<float> playedBy (const std::vector<Played>& events, int channels, int samples, float slopeFrom, float slopeTo,
                             const velmo::Sample& a, const velmo::Sample* b, std::vector<uint64_t>& words)
{
    RigOf<SynthType> rig;
    rig.settings.sampleA = &a;
    rig.settings.sampleB = b;
    rig.settings.releaseSeconds = 0.003f; // a released note ends some 150 samples later
    rig.settings.filterDecaySeconds = 0.02;
    rig.settings.cutoffLog2.fill (std::log2 (1500.0f));
    rig.settings.resonance.fill (0.6f);
    rig.settings.keytrack.fill (1.0f);
    rig.settings.filterEnvOctaves.fill (3.0f);
    rig.settings.driveGain.fill (2.0f);
    rig.settings.driveMix.fill (0.5f);

    for (int i = 0; i < VoiceSettings::chunkLength; ++i)
    {
        rig.settings.lfoOctaves[(size_t) i] = 0.7f * (float) std::sin (i * 0.05);
        rig.settings.slope[(size_t) i] = slopeFrom + (slopeTo - slopeFrom) * (float) i / VoiceSettings::chunkLength;
    }

    juce::MidiBuffer midi;

    for (const auto& e : events)
        midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, 1.0f) : juce::MidiMessage::noteOff (1, e.note), e.position);

    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();

    for (int start = 0; start < samples; start += VoiceSettings::chunkLength)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), channels, start, VoiceSettings::chunkLength);
        juce::MidiBuffer chunkMidi;
        chunkMidi.addEvents (midi, start, VoiceSettings::chunkLength, -start);
        rig.renderInto (chunk, chunkMidi);

        for (int v = 0; v < rig.synth.getNumVoices(); ++v)
            words.insert (words.end(), { rig.voice (v).playheadWord (0), rig.voice (v).playheadWord (1), rig.voice (v).envelopeWord() });
    }

    std::vector<float> out;

    for (int c = 0; c < channels; ++c)
        out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + samples);

    return out;
}
} // namespace

// The synthesiser renders its voices together, filters side by side; what each voice adds, and
// what it keeps, must be what it would be alone, to the bit.
TEST (Synth, VoicesRenderedTogetherMatchEachAloneToTheBit)
{
    const auto mono = makeSine (480.0);
    const auto stereo = makeSample ([] (int c, int i) { return 0.4f * (float) std::sin (2.0 * pi * (300.0 + 70.0 * c) * i / rate); },
                                    2, 48000, { 12000, 48000, 2000 });

    // Five notes: a full batch and one voice alone; notes start and end inside spans, cut at
    // other voices' events, and released notes end at different samples.
    const std::vector<Played> five { { 0, 60, true },    { 0, 64, true },   { 0, 67, true },    { 37, 71, true },
                                     { 37, 55, true },   { 300, 64, false }, { 333, 67, false }, { 420, 48, true },
                                     { 610, 71, false }, { 611, 55, false }, { 700, 52, true } };
    // Thirty notes on 24 voices: stolen notes fade out in their tails while the batches fill.
    std::vector<Played> thirty;

    for (int n = 0; n < 30; ++n)
        thirty.push_back ({ 5 + 17 * n, 40 + n, true });

    thirty.push_back ({ 700, 45, false });

    struct Case
    {
        const char* what;
        const std::vector<Played>& events;
        int channels;
        float slopeFrom, slopeTo; // 0 = 2 poles, 1 = 4 poles
        bool stereoLayerA, layerB;
    };
    const Case cases[] {
        { "2 poles, mono patch", five, 2, 0.0f, 0.0f, false, false },
        { "4 poles, stereo patch", five, 2, 1.0f, 1.0f, true, false },
        { "a blend moving between them, both layers", five, 2, 0.0f, 1.0f, true, true },
        { "4 poles, both layers, into a mono buffer", five, 1, 1.0f, 1.0f, false, true },
        { "2 poles, stolen notes", thirty, 2, 0.0f, 0.0f, true, true },
        { "4 poles, stolen notes", thirty, 2, 1.0f, 1.0f, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& a = c.stereoLayerA ? *stereo : *mono;
        const auto* b = c.layerB ? (c.stereoLayerA ? mono.get() : stereo.get()) : nullptr;
        std::vector<uint64_t> wordsTogether, wordsAlone;
        const auto together = playedBy<Synth> (c.events, c.channels, 1536, c.slopeFrom, c.slopeTo, a, b, wordsTogether);
        const auto alone = playedBy<OneVoiceAtATime> (c.events, c.channels, 1536, c.slopeFrom, c.slopeTo, a, b, wordsAlone);

        ASSERT_EQ (together.size(), alone.size());
        EXPECT_EQ (std::memcmp (together.data(), alone.data(), together.size() * sizeof (float)), 0);
        EXPECT_EQ (wordsTogether, wordsAlone);
        EXPECT_GT (rmsDb (together, 0, together.size()), -40.0); // it did play
    }
}
