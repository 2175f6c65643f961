#include "editor/Screenshot.h"
#include "host/PluginHost.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

namespace
{
// The built VST3's editor in a host window: its web view runs in a helper process of the host's,
// which closing the editor ends. The screen shows the page: the ground and a panel.
TEST (HostEditorTest, TheVst3EditorOpensAtItsFixedSizeShowsThePageAndClosingItLeavesNoProcess)
{
    auto plugin = loadBuiltPlugin (Format::vst3, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

        EXPECT_EQ (936, editor->getWidth());
        EXPECT_EQ (560, editor->getHeight());
        EXPECT_FALSE (editor->isResizable());
        EXPECT_FALSE (fixtures::childProcesses().empty());

        // (6, 6) lies on the ground inside the window's padding; (772, 380) inside the amp panel.
        juce::Image screen;
        const auto shows = [&] (int x, int y, juce::uint32 argb) { return screen.getPixelAt (x, y) == juce::Colour (argb); };
        for (int tries = 0; tries < 100 && ! (screen.isValid() && shows (6, 6, 0xffb5bab5)); ++tries)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            screen = fixtures::grabWindow (*editor);
        }
        ASSERT_TRUE (screen.isValid());
        fixtures::saveArtefact (screen, "host-vst3-editor");
        EXPECT_TRUE (shows (6, 6, 0xffb5bab5)) << "the ground";
        EXPECT_TRUE (shows (772, 380, 0xffeeefe8)) << "a panel";
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (fixtures::childProcesses().empty());
    plugin->releaseResources();
}
} // namespace
