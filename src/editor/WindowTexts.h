#pragma once

#include <juce_core/juce_core.h>

namespace velmo::window
{
// The answer of a patch pick while no patch is installed.
extern const juce::String noSoundsText;

// The maker's web address: the build setting VELMO_WEBSITE_URL, which the page's about panel
// shows as well.
extern const juce::String websiteUrl;
} // namespace velmo::window
