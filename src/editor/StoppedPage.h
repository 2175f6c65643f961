#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmo::window
{
// What the editor shows in place of its page once the web view's process has ended (killed by
// the system when memory ran short, say): in the look's colours and the page's text face, a panel
// that says the page stopped, that the sound is not affected, and how to bring the page back: a
// click, while the editor can start it again (canRestart), else closing and reopening the editor.
// Sized to the editor's zoom: one design pixel of the page, whose size at 100 % is `design`, is
// area width / design width (or the heights' ratio, the smaller) pixels, never less than one.
void paintStoppedPage (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> design, bool canRestart);
} // namespace velmo::window
