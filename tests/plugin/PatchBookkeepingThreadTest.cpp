#include "DemoPatches.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The message thread loads factory presets (with notes) while an editor-like thread polls the
// version, the notices and the remembered names, and the loader thread runs its passes. Meant
// for the ThreadSanitizer build.
TEST (PatchBookkeepingThread, LoadsWhileTheNoticesAreRead)
{
    fixtures::TempFolder patches;
    ASSERT_TRUE (velmo::tools::installDemoPatches (patches.get()));
    PluginProcessor processor { patches.get() };
    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (processor.patchLoader.isThreadRunning());
    const auto& infos = processor.kit.manager.factoryInfos;

    std::atomic<bool> stop { false };
    std::atomic<int> polls { 0 };
    std::thread editor ([&] {
        while (! stop.load())
        {
            const auto version = processor.messagesVersion.load();
            const auto parts = processor.getMessageParts();
            const auto names = processor.getRememberedPatchNames();
            EXPECT_GE (version, 0);
            EXPECT_TRUE (parts.empty());
            EXPECT_EQ (names[0] + names[1], "");
            ++polls;
        }
    });

    for (size_t i = 0; i < 40 || polls.load() < 5; ++i)
        processor.kit.loadPreset (infos[i % infos.size()].name);

    stop = true;
    editor.join();
    EXPECT_GE (processor.messagesVersion.load(), 40);
    processor.releaseResources();
}
} // namespace
