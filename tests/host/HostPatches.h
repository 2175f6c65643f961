#pragma once

#include <juce_core/juce_core.h>

// The host tests' patches, in the real patch folder that the built plug-ins read: the demo set
// (installed with the product's own tool) and one test tone that the tests remove again.
namespace host_patches
{
// "/opt/Application Support/morvask/velmo24/Patches" on Linux.
juce::File patchFolder();

// The name of the test tone: a looped 440 Hz sine with root note 69.
extern const char* const testToneName;

// Installs the demo set and the test tone; false when either fails.
bool install();

// Removes the test tone (the demo set stays, as the run command installs it too).
void removeTestTone();
} // namespace host_patches
