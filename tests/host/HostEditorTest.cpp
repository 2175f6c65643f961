#include "host/PluginHost.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

namespace
{
// The built VST3's editor in a host window: its web view runs in a helper process of the host's,
// which closing the editor ends.
TEST (HostEditorTest, TheVst3EditorOpensAtItsFixedSizeAndClosingItLeavesNoProcess)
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
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (fixtures::childProcesses().empty());
    plugin->releaseResources();
}
} // namespace
