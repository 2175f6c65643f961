#include "kit/PresetManager.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A host thread changing the program loads presets in a loop while the message thread saves,
// lists and reads the current preset; the manager's lock must keep the current name and its
// baseline whole. Meant for the ThreadSanitizer build.
TEST (PresetManagerThreadTest, LoadsOnAHostThreadWhileTheMessageThreadSavesAndLists)
{
    fixtures::TempFolder patches, users;
    PluginProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", "com.morvask.velmo24", users.get() };
    ASSERT_TRUE (manager.save ("Mine").wasOk());

    ASSERT_TRUE (manager.save ("Mine 2").wasOk());

    // "Mine 2" is replaced while it is loaded: a load must find the old file or the new one,
    // never a part of either.
    std::atomic<bool> stop { false };
    std::atomic<int> loads { 0 }, failures { 0 };
    std::thread host ([&] {
        const juce::StringArray names { "Init", "Velmo", "Mine", "Slow Tide", "Mine 2", "Nothing" };
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto& name = names[i % names.size()];
            const bool loaded = manager.load (name);
            ++(loaded == (name != "Nothing") ? loads : failures);
        }
    });

    const juce::StringArray known { "Init", "Velmo", "Mine", "Slow Tide", "Mine 2" };
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_TRUE (manager.save ("Mine 2").wasOk());
        EXPECT_EQ (manager.list().size(), 18u);
        const juce::ScopedLock scope (manager.lock);
        EXPECT_TRUE (known.contains (manager.currentName)) << manager.currentName;
        EXPECT_TRUE (manager.loadedSnapshot.has_value());
    }

    stop = true;
    host.join();
    EXPECT_GT (loads.load(), 0);
    EXPECT_EQ (failures.load(), 0);
}
} // namespace
