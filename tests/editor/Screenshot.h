#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace fixtures
{
// The screen's pixels in an area (screen coordinates) as the X server holds them: on Xvfb, the
// exact colours the web view drew. A null image when there is no display or the area lies off it.
juce::Image grabScreen (juce::Rectangle<int> area);

// The component's window as it shows on the screen.
juce::Image grabWindow (juce::Component& component);

// Whether a tooltip window of any program shows on the screen.
bool tooltipShown();

// The columns of an area of the image that hold anything but the ground colour, as runs of
// [first, last] column.
std::vector<std::pair<int, int>> inkRuns (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground);

// Writes the image as a PNG artefact into the build's artefact folder; the file.
juce::File saveArtefact (const juce::Image& image, const juce::String& name);
} // namespace fixtures
