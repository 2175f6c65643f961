#pragma once

#include <juce_core/juce_core.h>

// The host tests' patches, in the patch folder that the built plug-ins read (inside the test's
// sandbox, see HostSandbox.h): the demo set, installed with the product's own tool, and a test
// tone.
namespace host_patches
{
// "/opt/Application Support/morvask/velmo24/Patches" on Linux.
juce::File patchFolder();

// The name of the test tone: a looped sine a quarter tone above 440 Hz, with root note 69. Played
// at its pitch, its notes lie a quarter tone above those of every correctly tuned demo patch.
extern const char* const testToneName;
extern const double testToneHz;

// Installs the demo set and the test tone; false when either fails.
bool install();
} // namespace host_patches
