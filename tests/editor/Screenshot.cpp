/*
 * Reads what the X server shows, so tests can check real pixels and windows instead of the
 * program's own idea of them. A component's bounds become a screen area, whose pixels are copied
 * into a JUCE image that can then be scanned for ink or written out as a PNG. The two functions
 * that query X each open a connection of their own and close it before returning, so no state is
 * kept between calls.
 */
#include "Screenshot.h"

#include <algorithm>

// After JUCE: Xlib's macros (None, Bool, Status) would otherwise reach JUCE's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fixtures
{
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    juce::Image image;
    const auto root = DefaultRootWindow (display);
    XWindowAttributes screen {};
    XGetWindowAttributes (display, root, &screen);

    // XGetImage raises a BadMatch error for a rectangle that leaves the screen, and Xlib's default
    // handler then ends the process, so such an area yields a null image instead.
    if (! area.isEmpty() && juce::Rectangle<int> (screen.width, screen.height).contains (area))
    {
        if (auto* pixels = XGetImage (display, root, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                                      (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

            // A 24-bit TrueColor screen: 0xRRGGBB per pixel.
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    out.setPixelColour (x, y, juce::Colour ((juce::uint32) (0xff000000u | (XGetPixel (pixels, x, y) & 0xffffffu))));

            XDestroyImage (pixels);
        }
    }

    XCloseDisplay (display);
    return image;
}

bool tooltipShown()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // A top-level window that is mapped and says it is a tooltip (as GTK's do).
    const auto typeProperty = XInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
    const auto tooltipType = XInternAtom (display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    // Only the root's direct children are listed, which is where override-redirect windows such as
    // tooltips stay.
    XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count && ! shown; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, children[i], typeProperty, 0, 16, False, XA_ATOM, &type, &format, &items, &after, &data) == Success
            && data != nullptr)
        {
            // Xlib hands out 32-bit format properties as an array of longs, so the elements have
            // Atom's size on 64-bit systems too.
            const auto* atoms = reinterpret_cast<const Atom*> (data);
            shown = std::find (atoms, atoms + items, tooltipType) != atoms + items;
            XFree (data);
        }
    }
    if (children != nullptr)
        XFree (children);
    XCloseDisplay (display);
    return shown;
}

// Reads the root window, so whatever lies over the component is in the picture, and a component
// partly off the screen gives a null image.
juce::Image grabWindow (juce::Component& component)
{
    return grabScreen (component.getScreenBounds());
}

// Ink in columns 3, 4 and 7 gives [3, 4] and [7, 7]: a column extends the last run only when it
// directly follows it. One differing pixel is enough, and the comparison is exact.
std::vector<std::pair<int, int>> inkRuns (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = area.getX(); x < area.getRight(); ++x)
    {
        bool inked = false;
        for (int y = area.getY(); y < area.getBottom() && ! inked; ++y)
            inked = image.getPixelAt (x, y) != ground;
        if (inked && ! runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else if (inked)
            runs.emplace_back (x, x);
    }
    return runs;
}

juce::File saveArtefact (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VELMO_TEST_ARTEFACTS);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an earlier picture would otherwise stay in
    // front of the new one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return file;
}
} // namespace fixtures
