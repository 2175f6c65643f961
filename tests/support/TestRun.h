#pragma once

namespace fixtures
{
// Runs the tests of a binary with JUCE initialised, a message manager on the calling (main)
// thread and a home folder of its own (HOME, XDG_DATA_HOME and TMPDIR point into a fresh folder,
// so that no test reads or writes the real user presets or the user's trash, and nothing a test
// makes outlives the run). Every test binary's main ends here.
int runTests (int argc, char** argv);
} // namespace fixtures
