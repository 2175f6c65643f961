/*
 * Defines the window's two shared strings; the address comes from the build.
 */
#include "editor/WindowTexts.h"

#include "VelmoWebsite.h"

namespace velmo::window
{
const juce::String noSoundsText { "velmo24's sounds are missing. reinstall velmo24." };
const juce::String websiteUrl { VELMO_WEBSITE_URL };
} // namespace velmo::window
