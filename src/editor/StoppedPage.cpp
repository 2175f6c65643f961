#include "editor/StoppedPage.h"

#include "VelmoTextFace.h"

#include <array>

namespace velmo::window
{
namespace
{
// The page's theme (src/ui/theme.css): its ground, panel and ink.
const juce::Colour ground { 0xffb5bab5 };
const juce::Colour panel { 0xffeeefe8 };
const juce::Colour ink { 0xff000000 };

constexpr const char* title = "page stopped";
// The message's lines; the last says how to bring the page back (paintStoppedPage's canRestart).
std::array<const char*, 3> linesFor (bool canRestart)
{
    return { "the process that showed this page has ended.", "the sound is not affected.",
             canRestart ? "click here to start the page again." : "close and reopen the editor to bring the page back." };
}

// The page's label type: its text face (the same font file the page embeds) at 11 pixels with
// 0.2 pixels of tracking, scaled with the page. Made only when the panel is painted, which is rare.
juce::Font labelFont (float size, float scale)
{
    const auto face = juce::Typeface::createSystemTypefaceFor (VelmoTextFace::sharetechmonolatin400normal_woff2,
                                                               (size_t) VelmoTextFace::sharetechmonolatin400normal_woff2Size);
    return juce::Font (juce::FontOptions (face).withHeight (size)).withExtraKerningFactor (0.2f * scale / size);
}

// The look's hard shadow: an ink checker of single design pixels, `depth` pixels below and to the
// right of the box and outside it.
void paintCheckerShadow (juce::Graphics& g, juce::Rectangle<int> box, int depth, int cell)
{
    g.setColour (ink);
    const auto band = [&] (juce::Rectangle<int> strip) {
        for (int y = strip.getY(); y < strip.getBottom(); y += cell)
            for (int x = strip.getX(); x < strip.getRight(); x += cell)
                if ((x / cell + y / cell) % 2 == 0)
                    g.fillRect (x, y, cell, cell);
    };
    band ({ box.getRight(), box.getY() + depth, depth, box.getHeight() });
    band ({ box.getX() + depth, box.getBottom(), box.getWidth() - depth, depth });
}
} // namespace

void paintStoppedPage (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<int> design, bool canRestart)
{
    const auto scale = juce::jmax (1.0f, juce::jmin ((float) area.getWidth() / (float) design.x,
                                                     (float) area.getHeight() / (float) design.y));
    const auto px = [scale] (int designPixels) { return juce::roundToInt ((float) designPixels * scale); };

    // A panel like the save dialog's: a title bar over an ink rule, then the lines in the label
    // type (11 pixels on lines of 16), 14 pixels in from the border.
    const auto lines = linesFor (canRestart);
    const int border = px (2), padding = px (14), lineHeight = px (16), barHeight = px (22);
    const int height = 2 * border + barHeight + border + 2 * padding + (int) lines.size() * lineHeight;
    const auto box = area.withSizeKeepingCentre (juce::jmin (px (380), area.getWidth() - 2 * px (8)), height);

    g.fillAll (ground);
    paintCheckerShadow (g, box, px (3), juce::jmax (1, px (1)));
    g.setColour (panel);
    g.fillRect (box);
    g.setColour (ink);
    g.drawRect (box, border);

    g.setFont (labelFont ((float) px (11), scale));
    auto inside = box.reduced (border);
    g.drawText (title, inside.removeFromTop (barHeight), juce::Justification::centred, true);
    g.fillRect (inside.removeFromTop (border));

    inside.reduce (padding, padding);
    for (const auto* line : lines)
        g.drawText (line, inside.removeFromTop (lineHeight), juce::Justification::centredLeft, true);
}
} // namespace velmo::window
