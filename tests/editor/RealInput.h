#pragma once

#include <juce_core/juce_core.h>

namespace fixtures
{
// Real input comes from the X server through xdotool (a Debian package), and reaches the window
// under the pointer (the web view's process among them) in its own time, so a test then waits
// for what the input does.

// Whether xdotool is installed; a test that needs it skips without.
bool canSendRealInput();

// Runs one xdotool command, given as its words (a typed text holds blanks), to its end; the test
// fails when it does not run or fails.
void runXdotool (juce::StringArray arguments);
} // namespace fixtures
