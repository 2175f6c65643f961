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

    std::atomic<bool> stop { false };
    std::atomic<int> loads { 0 };
    std::thread host ([&] {
        const juce::StringArray names { "Init", "Velmo", "Mine", "Slow Tide", "Nothing" };
        for (int i = 0; ! stop.load(); ++i)
            if (manager.load (names[i % names.size()]))
                ++loads;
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
}
} // namespace
