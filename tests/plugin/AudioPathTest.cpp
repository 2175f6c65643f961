/*
 * Runs the processor block by block and checks the sound and the state it leaves behind: note
 * timing, resets, tails, effect order, output level and memory use. The rig supplies the
 * processor, a render helper and a clock, nowMs, that the tests move by hand. Voices, effects and
 * ramps carry over from one render to the next, so several tests depend on the order of their
 * calls. A reset is only a request until the next block carries it out.
 */
#include "plugin/ProcessorRig.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

namespace
{
using AudioPathTest = ProcessorRig;

TEST_F (AudioPathTest, ANoteSoundsFromItsOwnPositionInTheBlock)
{
    // 48 samples are one millisecond at the rig's 48 kHz. The expected positions below build on
    // this number.
    const int latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 48);

    // The positions fall in different 256-sample chunks: 0 opens the first, 300 lies in the
    // second, 511 is the last sample of the second and 900 lies in the last, shorter one.
    struct Case { int blockLength; int position; };
    for (const auto& c : { Case { 512, 300 }, Case { 1000, 900 }, Case { 256, 0 }, Case { 700, 511 } })
    {
        SCOPED_TRACE (juce::String (c.blockLength) + " / " + juce::String (c.position));
        processor.reset();
        // This block carries out the reset and so ends the previous row's voice; the block under
        // test then starts as an ordinary one.
        render (64);
        // For position 300 the first sound is due at 300 + 1 + 48 = 349. Each block is long enough
        // to contain its own first sound.
        const auto out = render (c.blockLength, noteOn (c.position));
        EXPECT_EQ (activeVoices(), 1);
        // The first sample of a note has amplitude 0; the limiter delays everything by its look-ahead.
        EXPECT_EQ (firstNonZero (out), c.position + 1 + latency);
    }
}

// After a render, chunkStart still holds the start of the last chunk. One chunk too many or too
// few would change the value.
TEST_F (AudioPathTest, ChunksCoverTheBlock)
{
    render (1000);
    EXPECT_EQ (processor.voiceSettings.chunkStart, 768); // 256, 256, 256 and 232
    render (256);
    EXPECT_EQ (processor.voiceSettings.chunkStart, 0);
}

TEST_F (AudioPathTest, AnEmptyBlockStartsNotesAndLeavesTheLfo)
{
    // At 10 Hz, 512 samples are about a tenth of a cycle, so the LFO has had time to move before
    // its phase is noted.
    set ("lfo_rate", 10.0f);
    render (512);
    const auto lfoBefore = processor.lfoPhaseValue.load();
    const double phaseBefore = processor.lfo.getPhase();

    render (0, noteOn (0, 64));
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_EQ (processor.lfo.getPhase(), phaseBefore);
    EXPECT_EQ (processor.lfoPhaseValue.load(), lfoBefore);
    // Joining the two words lets the top bit come from either of them; the test doesn't care which
    // one has it.
    const auto word = processor.envelopeWords[0].load() | processor.envelopeWords[23].load();
    EXPECT_NE (word & 0x80000000u, 0u);

    // The note begun in the block without samples has to be heard in the next one.
    EXPECT_GT (render (512).getMagnitude (0, 512), 0.0f);
}

// One event lies before the block and one beyond its 512 samples. Both must still start a voice,
// so neither may be dropped for its position.
TEST_F (AudioPathTest, MidiOutsideTheBlockIsHandledAtItsEdges)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), -20);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 1.0f), 900);
    render (512, midi);
    EXPECT_EQ (activeVoices(), 2);
}

// A long pause between blocks in real time resets the processor, and the allowed pause grows with
// the block length. For 512 samples the limit lies between 200 and 251 ms; for 16384 it lies
// between 2700 and 2750 ms, where eight blocks come to about 2731 ms. Offline rendering has no
// limit, since its pauses mean nothing.
TEST_F (AudioPathTest, GapRule)
{
    struct Case { int blockLength; double pauseMs; bool offline; bool resets; };
    const Case cases[] = {
        { 512, 251.0, false, true },     { 512, 200.0, false, false }, { 512, 10000.0, true, false },
        { 16384, 2700.0, false, false }, { 16384, 2750.0, false, true }, // 8 blocks of 341.3 ms
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.blockLength) + " samples, pause " + juce::String (c.pauseMs) + " ms");
        processor.setNonRealtime (c.offline);
        // Clears the voice left by the previous row, so that the count of 1 below belongs to this
        // row's note.
        processor.reset();
        render (c.blockLength, noteOn (0));
        ASSERT_EQ (activeVoices(), 1);
        // Moves the rig's clock instead of waiting, which keeps the test quick and the pause
        // exact.
        nowMs += c.pauseMs;
        render (c.blockLength);
        EXPECT_EQ (activeVoices(), c.resets ? 0 : 1);
    }
}

TEST_F (AudioPathTest, ResetSilencesEverythingAtTheNextBlock)
{
    set ("delay_mix", 50.0f);
    set ("rev_mix", 50.0f);
    juce::MidiBuffer midi = noteOn (0);
    // Controller 64 is the sustain pedal. It goes down before the note-off, so the note is still
    // held when the reset is asked for, and delay and reverb have sound in them.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2);
    render (4096, midi);

    processor.reset();
    EXPECT_EQ (activeVoices(), 1); // reset() itself changes nothing audible

    // Complete silence is expected here, which means that the held voice and the tails of both
    // effects must be gone from the first sample on.
    const auto out = render (512);
    EXPECT_EQ (activeVoices(), 0);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (processor.tailsCleared);

    // The pedal is up again: a new note is released at once by its note-off.
    juce::MidiBuffer again = noteOn (0, 62);
    again.addEvent (juce::MidiMessage::noteOff (1, 62), 100);
    render (512, again);
    // A voice may have finished or still be fading out, but none may be held. A pedal left down by
    // the reset would keep the new note sounding and fail here.
    for (const auto* voice : processor.voices)
        EXPECT_TRUE (! voice->isVoiceActive() || voice->isPlayingButReleased());
}

TEST_F (AudioPathTest, TailDetectorClearsTheEffectsOnceAfterHalfASecondOfSilence)
{
    set ("rev_mix", 50.0f);
    set ("rev_decay", 1.0f);
    set ("release", 10.0f);
    // A note of 50 ms within a block of 100 ms, with a short release, so that the reverb's tail
    // soon is what remains.
    juce::MidiBuffer midi = noteOn (0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 2400);
    render (4800, midi);
    EXPECT_FALSE (processor.tailsCleared);

    // Render until the reverb has fallen below the silence level, then half a second more.
    int blocks = 0;
    // The count stops the loop after 2000 blocks of 10 ms, or 20 seconds, so a tail that never
    // falls silent fails at the check below instead of hanging the test.
    while (juce::exactlyEqual (processor.silentSeconds, 0.0) && blocks++ < 2000)
        render (480);
    ASSERT_GT (processor.silentSeconds, 0.0);
    // Up to this point the effects must not have been cleared yet; the block after the loop takes
    // the silence to half a second.
    while (processor.silentSeconds < 0.49)
    {
        EXPECT_FALSE (processor.tailsCleared);
        render (480);
    }
    render (480);
    EXPECT_TRUE (processor.tailsCleared);
    EXPECT_GE (processor.silentSeconds, 0.5);
}

TEST_F (AudioPathTest, TheDelayRunsBeforeTheReverb)
{
    // A short echo with feedback, so that the delay's repeats and the reverb's tail overlap.
    set ("delay_mix", 50.0f);
    set ("delay_time", 20.0f);
    set ("delay_feedback", 60.0f);
    set ("rev_mix", 50.0f);
    set ("rev_predelay", 0.0f);
    prepareLikeAHost (processor, rate, 512);

    // 200 ms at 48 kHz, room for ten echo times of 20 ms.
    constexpr int length = 9600;
    const auto impulse = [] {
        std::array<std::vector<float>, 2> channels;
        for (auto& channel : channels)
        {
            channel.assign (length, 0.0f);
            channel[0] = 1.0f;
        }
        return channels;
    };
    // Runs the processor's own two effects one after the other in the chosen order. Both keep
    // sound from earlier calls, so they are reset first; otherwise the second run would contain
    // the tail of the first.
    const auto byHand = [&] (bool delayFirst) {
        auto out = impulse();
        processor.delay.reset();
        processor.reverb.reset();
        for (int step = 0; step < 2; ++step)
        {
            // If delayFirst is true, step 0 is the delay and step 1 the reverb; if it is false,
            // both comparisons turn round.
            if ((step == 0) == delayFirst)
                processor.delay.process (out[0].data(), out[1].data(), length);
            else
                processor.reverb.process (out[0].data(), out[1].data(), length);
        }
        return out;
    };

    const auto delayThenReverb = byHand (true);
    const auto reverbThenDelay = byHand (false);
    // The real chain must start from the same empty effects as the runs by hand, or the outputs
    // couldn't be compared so closely.
    processor.delay.reset();
    processor.reverb.reset();
    auto chain = impulse();
    processor.applyEffects (chain[0].data(), chain[1].data(), length);

    // The second value guards the first: if both orders gave nearly the same output, a match with
    // delay first would prove nothing.
    float largestError = 0.0f, orderDifference = 0.0f;
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < length; ++i)
        {
            largestError = std::max (largestError, std::abs (chain[channel][i] - delayThenReverb[channel][i]));
            orderDifference = std::max (orderDifference, std::abs (reverbThenDelay[channel][i] - delayThenReverb[channel][i]));
        }
    EXPECT_GT (orderDifference, 1.0e-3f); // the two orders sound different here
    EXPECT_LT (largestError, 1.0e-7f);
}

TEST_F (AudioPathTest, TailLength)
{
    // A processor with untouched settings, because the rig's own has delay and reverb turned off.
    PluginProcessor defaults { noPatches.getFile() };
    prepareLikeAHost (defaults, rate, 512);
    EXPECT_NEAR (defaults.getTailLengthSeconds(), 5.0 + 0.375 * 11 + 12.9 + 0.01 + 0.001, 1e-6);

    // Without delay and reverb: the release and the latency.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 5.0 + 0.001, 1e-6);

    // Feedback at its cap gives 65 repeats of the 375 ms echo.
    set ("delay_mix", 30.0f);
    set ("delay_feedback", 85.0f);
    // The echoes add 0.375 * 65 = 24.375 seconds, so with the release and the latency the sum is
    // 29.376.
    EXPECT_NEAR (processor.getTailLengthSeconds(), 5.0 + 0.375 * 65 + 0.001, 1e-6);
}

TEST_F (AudioPathTest, OutputLevelIsTwelveDecibelsBelowTheControlAndRampsGeometrically)
{
    // A signal of ones turns each output sample into the gain applied to it. At the rig's 48 kHz,
    // 960 samples are the 20 ms of the ramp.
    juce::AudioBuffer<float> ones (1, 960);
    const auto level = [&] (int i) { return juce::Decibels::gainToDecibels (ones.getSample (0, i)); };

    for (int i = 0; i < 960; ++i)
        ones.setSample (0, i, 1.0f);
    processor.applyOutputLevel (ones);
    EXPECT_NEAR (level (0), -12.0f, 1e-4f);

    // The control rises by 6 dB, so the output has to go from -12 to -6 dB.
    set ("output", 6.0f);
    // The level was applied in place, so the ones must be written again before the next pass.
    for (int i = 0; i < 960; ++i)
        ones.setSample (0, i, 1.0f);
    processor.applyOutputLevel (ones);
    // Sample 479 is the 480th of 960, half-way, so -9 dB is expected. A ramp that is straight in
    // gain would be near -8.5 dB there, well outside the tolerance.
    EXPECT_NEAR (level (479), -12.0f + 6.0f * 480.0f / 960.0f, 1e-3f); // straight in dB
    EXPECT_NEAR (level (959), -6.0f, 1e-4f);                            // there after 20 ms
}

// Everything that depends on the rate has to follow it: one millisecond of latency is now 96
// samples, and the sample set in use must have been built for 96000 Hz.
TEST_F (AudioPathTest, PrepareAtANewRate)
{
    set ("cutoff", 1000.0f);
    prepareLikeAHost (processor, 96000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 96);
    EXPECT_DOUBLE_EQ (processor.latencySeconds.load(), 0.001);
    // Preparing puts the cutoff straight on its target, so no glide from the old value is heard.
    // The ramp holds the base-2 logarithm of the frequency, about 9.97 for 1000 Hz.
    EXPECT_FALSE (processor.cutoffRamp.isSmoothing());
    EXPECT_FLOAT_EQ (processor.cutoffRamp.getCurrentValue(), std::log2 (1000.0f));
    EXPECT_EQ (processor.liveSamplesA.getCurrent()->kernels.outputRate, 96000.0);

    // The first block after a prepare is never a gap, however late it comes.
    render (512, noteOn (0));
    // A minute is far beyond the pauses that GapRule lets pass in real time, but a prepare comes
    // before the next block.
    nowMs += 60000.0;
    prepareLikeAHost (processor, 96000.0, 512);
    render (512, noteOn (0));
    EXPECT_EQ (activeVoices(), 1);
}

// A block can have a length but nowhere to write. Its MIDI still counts: the note starts and is
// heard in the next block that has channels.
TEST_F (AudioPathTest, ABufferWithoutChannels)
{
    juce::AudioBuffer<float> none (0, 512);
    auto midi = noteOn (10);
    processor.processBlock (none, midi);
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_EQ (render (512).getMagnitude (0, 512) > 0.0f, true);
}

TEST_F (AudioPathTest, TheBlockAllocatesNothing)
{
    set ("delay_mix", 40.0f);
    set ("rev_mix", 40.0f);
    set ("drive", 6.0f);
    set ("lfo_depth", 1.0f);
    // Rendered before counting starts, so that one-time work of a first block isn't held against
    // the later ones.
    render (512);

    juce::MidiBuffer midi;
    // The notes fall at samples 400 to 690, all inside the 1024-sample block.
    for (int note = 40; note < 70; ++note) // more notes than voices: stealing included
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), note * 10);
    juce::AudioBuffer<float> buffer (2, 1024);
    // Changed after the first render, so the counted blocks also have to take in new settings.
    set ("cutoff", 500.0f);
    set ("balance", 40.0f);

    // Counting starts here. The MIDI and audio buffers are built above because they allocate
    // memory themselves.
    AllocationGuard guard;
    processor.processBlock (buffer, midi);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}
} // namespace
