#include "EditorWindow.h"
#include "support/FileFixtures.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>

// Opening and closing the editor leaves nothing behind: no web-view process, no open gesture,
// and a processor that still renders.
namespace
{
using fixtures::EditorWindow;

bool rendersFiniteAudio (PluginProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (buffer, midi);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

bool isLive (int pid)
{
    const auto processes = fixtures::liveProcesses();
    return std::any_of (processes.begin(), processes.end(), [pid] (const auto& p) { return p.pid == pid; });
}

// Fifty rounds show web-view processes or memory piling up. Under a sanitizer each round runs
// several times slower, and a few rounds find the same faults in the opening and closing.
#if VELMO_SANITIZED
constexpr int openCloseRounds = 5;
#else
constexpr int openCloseRounds = 50;
#endif

TEST (PluginEditorLifetimeTest, ManyOpensAndClosesAndOneCloseBeforeThePageLeaveNoProcessBehind)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };

    for (int round = 0; round < openCloseRounds; ++round)
    {
        SCOPED_TRACE (round);
        {
            EditorWindow window (processor);
            ASSERT_TRUE (window.waitForPage());
        }
        ASSERT_TRUE (fixtures::childProcesses().empty());
    }

    {
        EditorWindow window (processor);
    }
    EXPECT_TRUE (fixtures::childProcesses().empty());
    EXPECT_TRUE (rendersFiniteAudio (processor));
}

// Run only by the test below, in a process of its own: opens an editor, says so, and waits to be
// killed.
TEST (PluginEditorLifetimeTest, DISABLED_HoldAnOpenEditor)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    std::cout << "editor open" << std::endl;
    fixtures::pumpUntil ([] { return false; }, 60000);
}

// A host that crashes or is killed closes the web view's channel without a word: the web-view
// process must end by itself (it is not told to end with its parent here).
TEST (PluginEditorLifetimeTest, AWebViewWhoseEditorProcessIsKilledEnds)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    setenv ("VELMO_WEBVIEW_OUTLIVES_PARENT", "1", 1);
    juce::ChildProcess holder;
    const auto started = holder.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                           "--gtest_filter=PluginEditorLifetimeTest.DISABLED_HoldAnOpenEditor" });
    unsetenv ("VELMO_WEBVIEW_OUTLIVES_PARENT");
    ASSERT_TRUE (started);

    // One byte at a time: a longer read waits until it is filled.
    juce::String output;
    char letter = 0;
    while (! output.contains ("editor open") && holder.readProcessOutput (&letter, 1) == 1)
        output += juce::String::charToString ((juce::juce_wchar) (unsigned char) letter);
    ASSERT_TRUE (output.contains ("editor open")) << output;

    // The holder is this process's only child; its own child is the web view.
    const auto holders = fixtures::childProcesses();
    ASSERT_EQ (1u, holders.size());
    std::vector<int> webViews;
    for (const auto& process : fixtures::liveProcesses())
        if (process.parent == holders[0] && process.commandLine.find ("--juce-gtkwebkitfork-child") != std::string::npos)
            webViews.push_back (process.pid);
    ASSERT_EQ (1u, webViews.size());

    kill (holders[0], SIGKILL);
    holder.waitForProcessToFinish (5000);
    juce::Thread::sleep (2000);
    EXPECT_FALSE (isLive (webViews[0]));
    if (isLive (webViews[0]))
        kill (webViews[0], SIGKILL);
}
} // namespace
