#include "engine/VoiceRig.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationGuard.h"
#include "support/Hosting.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

// Two processors fed the same parameters and MIDI, one of them running its effects over every
// silent block, so that what an idle instance skips can be compared sample by sample.
class IdleBlockTest : public ::testing::Test
{
protected:
    IdleBlockTest()
    {
        running.skipIdleWork = false;
        for (auto* p : { &skipping, &running })
        {
            p->clockMs = [] { return 1000.0; };
            prepareLikeAHost (*p, rate, 512);
            for (auto* layer : { &p->liveSamplesA, &p->liveSamplesB })
                layer->take (voicetest::makeSample ([] (int c, int i) { return 0.5f * (float) std::sin (2.0 * voicetest::pi * 480.0 * i / rate + c); },
                                                    2, 48000, { 9600, 48000, 0 }).release());
        }
    }

    void set (const char* id, float plainValue)
    {
        for (auto* p : { &skipping, &running })
            setPlain (p->parameters, id, plainValue);
    }

    // One block on both; returns the largest difference between their outputs.
    float render (int numSamples, const juce::MidiBuffer& midi = {})
    {
        for (auto* out : { &skipped, &ran })
            out->setSize (2, numSamples, false, false, true);
        auto midiCopy = midi;
        skipping.processBlock (skipped, midiCopy);
        midiCopy = midi;
        running.processBlock (ran, midiCopy);

        float difference = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                difference = std::max (difference, std::abs (skipped.getSample (c, i) - ran.getSample (c, i)));
        return difference;
    }

    static int firstSound (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! juce::exactlyEqual (buffer.getSample (0, i), 0.0f))
                return i;
        return -1;
    }

    // Plays a short note, then renders until the tail detector has cleared the effects.
    void playAndFallSilent (int blockSize)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2000);
        EXPECT_LE (render (4096, midi), 1.0e-6f);
        for (int blocks = 0; blocks < 20000 && ! skipping.tailsCleared; ++blocks)
            EXPECT_LE (render (blockSize), 1.0e-6f);
        ASSERT_TRUE (skipping.tailsCleared);
        ASSERT_TRUE (running.tailsCleared);
    }

    juce::TemporaryFile noPatches;
    PluginProcessor skipping { noPatches.getFile() };
    PluginProcessor running { noPatches.getFile() };
    juce::AudioBuffer<float> skipped, ran;
};

// While idle, every control of the effects and the voices moves (crossfades, ramps, modulation,
// the LFO, the output level); the next note must find them where running would have left them,
// and the limiter, still recovering from a loud note, must release its gain the same way.
TEST_F (IdleBlockTest, APlayedNoteAfterIdleBlocksSoundsAsIfTheEffectsHadRun)
{
    struct Case
    {
        const char* name;
        int blockSize;
        float delayMix, reverbMix, output;
        int notePosition;
    };
    const Case cases[] {
        { "effects on, 512-sample blocks", 512, 30.0f, 50.0f, 0.0f, 300 },
        { "effects on, blocks off the modulation grid", 333, 40.0f, 60.0f, 0.0f, 17 },
        { "no effects, the limiter still releasing", 256, 0.0f, 0.0f, 6.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set ("delay_mix", c.delayMix);
        set ("rev_mix", c.reverbMix);
        set ("rev_decay", 0.5f);
        set ("delay_feedback", 10.0f);
        set ("release", 5.0f);
        set ("attack", 1.0f);
        set ("output", c.output);
        set ("lfo_depth", 2.0f);
        set ("cutoff", 2000.0f);
        if (c.output > 0.0f)
        {
            set ("drive", 24.0f);
            juce::MidiBuffer chord;
            for (int note = 48; note < 72; note += 3)
                chord.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
            chord.addEvent (juce::MidiMessage::allNotesOff (1), 4000);
            render (4800, chord);
            ASSERT_GE (skipped.getMagnitude (0, 4800), 0.99f); // the limiter holds it down
        }
        playAndFallSilent (c.blockSize);

        // Idle, with every control on the move.
        set ("rev_size", 240.0f);
        set ("rev_predelay", 80.0f);
        set ("rev_lowcut", 400.0f);
        set ("rev_damping", 0.2f);
        set ("delay_time", 120.0f);
        set ("delay_tone", 2000.0f);
        set ("lfo_shape", 1.0f);
        set ("cutoff", 800.0f);
        set ("output", c.output - 3.0f);
        for (int i = 0; i < 20; ++i)
            EXPECT_LE (render (c.blockSize), 1.0e-6f);

        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), c.notePosition);
        EXPECT_LE (render (c.blockSize, note), 1.0e-6f);
        // Through the look-ahead; the note's own first sample is 0.
        EXPECT_EQ (firstSound (skipped), c.notePosition + skipping.getLatencySamples() + 1);
        EXPECT_EQ (firstSound (skipped), firstSound (ran));
        for (int i = 0; i < 200; ++i)
            EXPECT_LE (render (c.blockSize), 1.0e-6f);
        EXPECT_GT (skipped.getMagnitude (0, c.blockSize), 0.0f);

        skipping.reset();
        running.reset();
        set ("drive", 0.0f);
    }
}

TEST_F (IdleBlockTest, IdleBlocksAllocateNothing)
{
    playAndFallSilent (512);
    set ("rev_size", 300.0f);
    set ("delay_time", 90.0f);
    set ("output", -6.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer pedal;
    pedal.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 10);

    AllocationGuard guard;
    for (int i = 0; i < 50; ++i)
        skipping.processBlock (buffer, pedal);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
} // namespace
