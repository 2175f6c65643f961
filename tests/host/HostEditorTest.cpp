#include "editor/Screenshot.h"
#include "host/PluginHost.h"
#include "support/Processes.h"
#include "support/Waits.h"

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
        EXPECT_EQ (936, editor->getWidth());
        EXPECT_EQ (560, editor->getHeight());
        EXPECT_FALSE (editor->isResizable());

        // (6, 6) lies on the ground inside the window's padding; (772, 380) inside the amp panel.
        // The page shows once its web view has started, which on a busy machine took over 16 s.
        juce::Image screen;
        const auto shows = [&] (int x, int y, juce::uint32 argb) { return screen.getPixelAt (x, y) == juce::Colour (argb); };
        fixtures::pumpUntil ([&] {
            screen = fixtures::grabWindow (*editor);
            return screen.isValid() && shows (6, 6, 0xffb5bab5) && shows (772, 380, 0xffeeefe8);
        }, waits::pageMs);
        EXPECT_FALSE (fixtures::childProcesses().empty());
        ASSERT_TRUE (screen.isValid());
        fixtures::saveArtefact (screen, "host-vst3-editor");
        EXPECT_TRUE (shows (6, 6, 0xffb5bab5)) << "the ground";
        EXPECT_TRUE (shows (772, 380, 0xffeeefe8)) << "a panel";
    }
    // The web view's process is reaped once the close's last messages have run.
    EXPECT_TRUE (fixtures::pumpUntil ([] { return fixtures::childProcesses().empty(); }));
    plugin->releaseResources();
}
} // namespace
