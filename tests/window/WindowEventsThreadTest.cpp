#include "editor/WindowEvents.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The 10 Hz run on this thread while the loader thread loads and a host thread moves both patch
// parameters and finishes preset loads: the run reads each part under its own lock, so every
// payload stays whole even when it mixes two moments.
TEST (WindowEventsThreadTest, RunsWhileTheLoaderAndAHostThreadChangeThePatches)
{
    WindowFixture fixture (6);
    ASSERT_TRUE (fixture.written);
    PluginProcessor processor (fixture.folder.get()); // its loader thread keeps running

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; ! done; ++i)
        {
            setPlain (processor.parameters, "patch_a", (float) (i % 6));
            setPlain (processor.parameters, "patch_b", (float) (i * 5 % 6));
            processor.presetExtrasLoaded ({});
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    velmo::window::WindowEvents events;
    int lists = 0, outlines = 0, messages = 0;
    for (int run = 0; run < 150; ++run)
    {
        events.send (processor, true, [&] (const juce::Identifier& id, const juce::var& payload) {
            if (id.toString() == "velmo_patches")
            {
                ++lists;
                EXPECT_EQ (payload["items"].size(), 6);
                EXPECT_EQ (payload["layers"].size(), 2);
            }
            outlines += id.toString() == "velmo_outline";
            messages += id.toString() == "velmo_messages";
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    done = true;
    host.join();
    EXPECT_GT (lists, 1);
    EXPECT_GT (outlines, 2);
    EXPECT_GT (messages, 1);
}
} // namespace
