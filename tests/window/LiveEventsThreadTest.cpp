#include "window/LiveRig.h"

#include <atomic>
#include <thread>

namespace
{
class LiveEventsThreadTest : public LiveRig
{
};

// The reading halves on this thread while a render thread plays and ends notes on many voices:
// every word is one atomic load, so each read is whole even when it mixes two blocks.
TEST_F (LiveEventsThreadTest, ReadingHalvesRunWhileAnotherThreadRenders)
{
    std::atomic<bool> done { false };
    std::thread renderer ([this, &done] {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int block = 0; ! done; ++block)
        {
            juce::MidiBuffer midi;
            const int note = 48 + block % 24;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 12) % 24), 128);
            processor.processBlock (buffer, midi);
        }
    });

    int heads = 0, voices = 0;
    for (int i = 0; i < 300; ++i)
    {
        const auto playheads = live.readPlayheads (processor);
        const auto lfo = live.readLfo (processor);
        const auto envelopes = live.readEnvelopes (processor);
        EXPECT_LE (playheads.heads.size(), 48u);
        EXPECT_GT (lfo.hz, 0.0);
        for (const auto& head : playheads.heads)
            EXPECT_EQ (0, head.slot);
        heads += (int) playheads.heads.size();
        voices += (int) envelopes.voices.size();
        live.lastPlayheadsEmpty = playheads.heads.empty();
        live.lastEnvelopeWords = envelopes.words;
        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    done = true;
    renderer.join();
    EXPECT_GT (heads, 0);
    EXPECT_GT (voices, 0);
}
} // namespace
