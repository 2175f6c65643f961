/*
 * Sends real input by running xdotool as a child process, and fails the current test if it cannot
 * start, does not finish in time or exits with nonzero.
 */
#include "RealInput.h"

#include "support/Waits.h"

#include <gtest/gtest.h>

namespace fixtures
{
namespace
{
const juce::File xdotool { "/usr/bin/xdotool" };
}

bool canSendRealInput()
{
    return xdotool.existsAsFile();
}

void runXdotool (juce::StringArray arguments)
{
    arguments.insert (0, xdotool.getFullPathName());
    juce::ChildProcess child;
    // A failed ASSERT returns from this helper only, so the calling test carries on.
    ASSERT_TRUE (child.start (arguments)) << arguments.joinIntoString (" ");
    ASSERT_TRUE (pumpUntil ([&] { return ! child.isRunning(); }));
    EXPECT_EQ (child.getExitCode(), 0u) << arguments.joinIntoString (" ");
}
} // namespace fixtures
