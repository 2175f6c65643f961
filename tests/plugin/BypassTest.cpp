#include "plugin/ProcessorRig.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace
{
class BypassTest : public ProcessorRig
{
protected:
    juce::AudioBuffer<float> bypassed (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        processor.processBlockBypassed (buffer, midi);
        return buffer;
    }

    static juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        for (const auto& message : messages)
            midi.addEvent (message, 0);
        return midi;
    }

    // Held notes and, where a test turns them on, effect tails.
    void holdANote() { render (4096, noteOn (0)); }

    // Whether a note played now is still held after its note-off, that is, the sustain pedal is
    // down for the synthesiser.
    bool sustainsANewNote()
    {
        auto midi = noteOn (0, 62);
        midi.addEvent (juce::MidiMessage::noteOff (1, 62), 100);
        render (512, midi);
        return std::any_of (processor.voices.begin(), processor.voices.end(),
                            [] (const SynthVoice* v) { return v->isVoiceActive() && ! v->isPlayingButReleased(); });
    }

    bool envelopeWordsAllZero() const
    {
        return std::all_of (processor.envelopeWords.begin(), processor.envelopeWords.end(),
                            [] (const auto& word) { return word.load() == 0; });
    }
};

TEST_F (BypassTest, FadeOutLastsThreeBlocksOrFiveMillisecondsThenClearsTheEffects)
{
    set ("delay_mix", 50.0f);
    set ("rev_mix", 50.0f);

    // silentFrom: the first sample of the bypass from which the output is exactly 0. With 32
    // samples the last subtraction leaves about 1e-15, so the clearing waits for a block of zeros.
    struct Case { int blockLength; int silentFrom; int finishedAfterBlocks; };
    for (const auto& c : { Case { 64, 191, 3 }, Case { 512, 240, 1 }, Case { 32, 96, 4 } })
    {
        SCOPED_TRACE (c.blockLength);
        processor.reset();
        holdANote();
        ASSERT_FALSE (processor.tailsCleared);

        std::vector<float> out;
        for (int block = 1; block <= c.finishedAfterBlocks + 2; ++block)
        {
            const auto buffer = bypassed (c.blockLength);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + c.blockLength);
            EXPECT_EQ (processor.bypassFade.finished, block >= c.finishedAfterBlocks) << "block " << block;
            EXPECT_EQ (processor.tailsCleared, block >= c.finishedAfterBlocks) << "block " << block;
        }
        EXPECT_EQ (processor.bypassFade.gain, 0.0);
        EXPECT_NE (out[(size_t) c.silentFrom - 1], 0.0f);
        EXPECT_TRUE (std::all_of (out.begin() + c.silentFrom, out.end(), [] (float x) { return juce::exactlyEqual (x, 0.0f); }));
    }
}

TEST_F (BypassTest, AfterACompletedFadeTheFirstBlockIsAtFullLevelWithoutOldTails)
{
    set ("delay_mix", 50.0f);
    set ("rev_mix", 50.0f);
    render (2048); // the effects' mix ramps settle
    processor.reset();
    const auto fresh = render (512, noteOn (0));

    holdANote();
    for (int block = 0; block < 3; ++block)
        bypassed (512);
    const auto after = render (512, noteOn (0));

    EXPECT_EQ (processor.bypassFade.gain, 1.0);
    for (int i = 0; i < 512; ++i)
        ASSERT_FLOAT_EQ (after.getSample (0, i), fresh.getSample (0, i)) << "sample " << i;
}

TEST_F (BypassTest, AShortBypassFadesBackInAndTheNextContinuesFromTheGainReached)
{
    holdANote();
    bypassed (64);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_NEAR (processor.bypassFade.gain, 2.0 / 3.0, 1e-12);
    EXPECT_DOUBLE_EQ (processor.bypassFade.step, 1.0 / 192.0);

    // Back up at 1/240 per sample: a third of the way takes 80 samples.
    render (79);
    EXPECT_LT (processor.bypassFade.gain, 1.0);
    render (2);
    EXPECT_EQ (processor.bypassFade.gain, 1.0);

    // A bypass during the fade back in stops the voices again and goes down from there with the
    // step it had, even when the blocks are longer now.
    bypassed (64);
    render (64, noteOn (0));
    const double reached = processor.bypassFade.gain;
    ASSERT_NEAR (reached, 2.0 / 3.0 + 64.0 / 240.0, 1e-12);
    ASSERT_EQ (activeVoices(), 1);
    bypassed (128);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_DOUBLE_EQ (processor.bypassFade.step, 1.0 / 192.0);
    EXPECT_NEAR (processor.bypassFade.gain, reached - 128.0 / 192.0, 1e-12);
}

// The notes cut at a bypass's start fade out over 5 ms, longer than a fade of three short blocks:
// once the output has faded to silence they are not heard again, and coming back from any bypass
// never jumps by more than the held tone itself moves from one sample to the next.
TEST_F (BypassTest, TheReturnFromABypassNeverStepsFurtherThanTheTone)
{
    set ("release", 10.0f);

    const auto largestStep = [] (const std::vector<float>& out, size_t from) {
        float largest = 0.0f;
        for (size_t i = std::max<size_t> (from, 1); i < out.size(); ++i)
            largest = std::max (largest, std::abs (out[i] - out[i - 1]));
        return largest;
    };

    // bypassed: one entry per block from the bypass's first block on; normal blocks follow.
    struct Case { int blockLength; std::vector<bool> bypassed; };
    std::vector<Case> cases;
    for (const int length : { 32, 64, 512 })
    {
        for (int blocks = 1; blocks <= 6; ++blocks)
            cases.push_back ({ length, std::vector<bool> ((size_t) blocks, true) });
        std::vector<bool> toggled;
        for (int block = 0; block < 24; ++block)
            toggled.push_back (block % 2 == 0);
        cases.push_back ({ length, toggled });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.blockLength << "-sample blocks, pattern of " << c.bypassed.size());
        processor.reset();

        std::vector<float> out;
        const auto keep = [&out] (const juce::AudioBuffer<float>& buffer) {
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        };

        keep (render (c.blockLength, noteOn (0)));
        while (out.size() < 4096)
            keep (render (c.blockLength));
        const float toneStep = largestStep (out, 2048);
        ASSERT_GT (toneStep, 0.001f);

        // From the first normal block on, toggling included.
        std::optional<size_t> returned;
        for (const bool bypass : c.bypassed)
        {
            if (! bypass && ! returned)
                returned = out.size();
            keep (bypass ? bypassed (c.blockLength) : render (c.blockLength));
        }
        if (! returned)
            returned = out.size();
        while (out.size() < *returned + 2048)
            keep (render (c.blockLength));

        EXPECT_LE (largestStep (out, *returned), toneStep);
    }
}

TEST_F (BypassTest, OnlyNoteOnsAreDroppedAndABypassIsNeverAGap)
{
    const auto pedal = [] (int value) { return juce::MidiMessage::controllerEvent (1, 64, value); };
    struct Case { const char* name; std::vector<juce::MidiMessage> before, during; bool sustained; };
    const Case cases[] = {
        { "pedal held throughout", { pedal (127) }, {}, true },
        { "pedal pressed", {}, { pedal (127) }, true },
        { "pedal lifted", { pedal (127) }, { pedal (0) }, false },
        { "all notes off", { pedal (127) }, { juce::MidiMessage::allNotesOff (1) }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor.reset();
        auto before = noteOn (0);
        for (const auto& message : c.before)
            before.addEvent (message, 1);
        render (512, before);

        // 30 blocks of 512 samples on a clock that moves with them: 320 ms, more than the gap rule's
        // 250 ms floor, so only the bypass's own timing keeps this from counting as a gap.
        for (int block = 0; block < 30; ++block)
        {
            auto midi = noteOn (10, 64);
            midi.addEvent (juce::MidiMessage::noteOff (1, 64), 20);
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.5f), 30);
            if (block == 1)
                for (const auto& message : c.during)
                    midi.addEvent (message, 40);
            bypassed (512, midi);
            nowMs += 512.0 * 1000.0 / rate;
        }

        // The held note stays gone even though its key is still down, and none played during the
        // bypass sounds.
        EXPECT_EQ (render (512).getMagnitude (0, 512), 0.0f);
        EXPECT_EQ (activeVoices(), 0);
        EXPECT_EQ (sustainsANewNote(), c.sustained);
    }
}

TEST_F (BypassTest, AnEmptyBypassedBlockLeavesTheFadeAndHandlesEverythingElse)
{
    holdANote();
    bypassed (64);
    const auto fade = processor.bypassFade;
    nowMs += 5.0;

    bypassed (0, events ({ juce::MidiMessage::noteOn (1, 64, 1.0f), juce::MidiMessage::controllerEvent (1, 64, 127) }));
    EXPECT_EQ (processor.bypassFade.gain, fade.gain);
    EXPECT_EQ (processor.bypassFade.step, fade.step);
    EXPECT_FALSE (processor.bypassFade.finished);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_TRUE (envelopeWordsAllZero());
    EXPECT_EQ (processor.lastProcessMs, nowMs);
    EXPECT_EQ (processor.lastBlockMs, 0.0);
    EXPECT_TRUE (sustainsANewNote());
}

TEST_F (BypassTest, EnvelopeWordsStayZeroWhileTheLfoMoves)
{
    set ("lfo_rate", 10.0f);
    holdANote();
    ASSERT_FALSE (envelopeWordsAllZero());

    auto cell = processor.lfoPhaseValue.load();
    for (int block = 0; block < 4; ++block)
    {
        bypassed (512);
        EXPECT_TRUE (envelopeWordsAllZero());
        EXPECT_NE (processor.lfoPhaseValue.load(), cell);
        cell = processor.lfoPhaseValue.load();
    }
}

TEST_F (BypassTest, AResetDuringTheBypassIsCarriedOutByTheFirstNormalBlock)
{
    render (512, events ({ juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::controllerEvent (1, 64, 127) }));
    bypassed (64);
    processor.reset();
    bypassed (64);
    EXPECT_TRUE (processor.resetRequested.load());
    EXPECT_NEAR (processor.bypassFade.gain, 1.0 / 3.0, 1e-12);

    render (64);
    EXPECT_FALSE (processor.resetRequested.load());
    EXPECT_EQ (processor.bypassFade.gain, 1.0); // at full level at once, not faded back in
    EXPECT_FALSE (sustainsANewNote());
}

TEST_F (BypassTest, TheBypassedBlockAllocatesNothing)
{
    set ("delay_mix", 40.0f);
    set ("rev_mix", 40.0f);
    juce::MidiBuffer chord;
    for (int note = 40; note < 70; ++note)
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), note);
    render (1024, chord);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, 1.0f), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 45), 20);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 30);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 40);
    juce::AudioBuffer<float> buffer (2, 64);

    // The first block cuts the voices into their tails; the next ones fade tails and effects.
    AllocationGuard guard;
    for (int block = 0; block < 3; ++block)
        processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
} // namespace
