#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A host thread saves and restores the state in a loop while the message thread switches A/B,
// undoes, redoes and loads presets: the slots, the current preset and the history must stay
// whole under their own locks. Meant for the ThreadSanitizer build.
TEST (KitThreadTest, SaveAndRestoreOnAHostThreadWhileTheMessageThreadUsesTheKit)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    auto& kit = processor.kit;
    const auto factory = kit.manager.factoryInfos.back().name;

    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread host ([&] {
        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++rounds;
        }
    });

    for (int i = 0; i < 60 || rounds.load() < 5; ++i)
    {
        kit.loadPreset (i % 2 == 0 ? factory : "Init");
        kit.toggleAb();
        kit.copyAb();
        kit.history.undo();
        kit.history.redo();
    }

    stop = true;
    host.join();
    EXPECT_GE (rounds.load(), 5);
}
} // namespace
