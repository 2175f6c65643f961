#include "StateFixture.h"
#include "support/Hosting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using statetest::block;
using statetest::replaced;
using statetest::textOf;
using StateThreadTest = statetest::StateFixture;

// A host thread restores states whose notes move both layers or name a missing patch, while the
// audio thread renders, the loader thread loads what the restores select, and the message thread
// reads the remembered names and the notices. Meant for the ThreadSanitizer build.
TEST_F (StateThreadTest, RestoresWhileAudioRendersTheLoaderLoadsAndTheEditorReads)
{
    prepareLikeAHost (processor, 48000.0, 256);
    set ("patch_a", 2.0f);
    set ("patch_b", 3.0f);
    const auto moving = textOf (saved());
    const std::array<juce::MemoryBlock, 2> states { block (replaced (moving, "Echo", "Gone")),
                                                    block (replaced (moving, "Drone", "bell")) };

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop.load(); ++i)
        {
            midi.clear();
            if (i % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            processor.processBlock (buffer, midi);
        }
    });
    std::thread host ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            restore (processor, states[(size_t) i % 2]);
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++restores;
        }
    });

    int reads = 0;
    for (; reads < 200 || restores.load() < 20; ++reads)
    {
        const auto names = processor.getRememberedPatchNames();
        EXPECT_TRUE (names[0].isEmpty());
        EXPECT_TRUE (names[1].isEmpty() || names[1] == "Gone");
        EXPECT_TRUE (processor.getMessageParts().empty());
        EXPECT_GE (processor.messagesVersion.load(), 0);
        juce::Thread::sleep (1);
    }

    stop = true;
    host.join();
    audio.join();
    EXPECT_GE (restores.load(), 20);
    processor.releaseResources();
}
} // namespace
