#pragma once

#include <juce_core/juce_core.h>

// The host test runs in a mount namespace of its own, in which the computer-wide patch folder
// and ~/.lv2 are empty in-memory folders (tmpfs). What the test installs there, and whatever a
// crash leaves behind, goes with the process; a user's own patches and bundles are neither seen
// nor touched, and nothing is created on disk.
namespace host_sandbox
{
// Enters that namespace: call it before any thread starts. Root gets a mount namespace alone,
// any other user one inside a user namespace of its own. Returns why it failed, or nothing.
juce::String enter();
} // namespace host_sandbox
