#include "editor/Screenshot.h"
#include "host/PluginHost.h"
#include "support/PointPrinter.h"
#include "support/Processes.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// After JUCE: Xlib's macros (None, Bool, Status) would otherwise reach JUCE's headers.
#include <X11/Xlib.h>

namespace
{
// Whether the editor's window shows the page: the ground at (6, 6), inside the window's padding,
// and the amp panel at (772, 380).
bool showsThePage (const juce::Image& screen)
{
    const auto shows = [&] (int x, int y, juce::uint32 argb) { return screen.getPixelAt (x, y) == juce::Colour (argb); };
    return screen.isValid() && shows (6, 6, 0xffb5bab5) && shows (772, 380, 0xffeeefe8);
}

// Waits until the editor's window shows the page, which it does once its web view has started (on
// a busy machine that took over 16 s); the screen last seen.
juce::Image waitForThePage (juce::Component& editor)
{
    juce::Image screen;
    fixtures::pumpUntil ([&] {
        screen = fixtures::grabWindow (editor);
        return showsThePage (screen);
    }, waits::pageMs);
    return screen;
}

// The sizes of the X windows from the editor's window down to the page's own window (the web
// view's process names it after JUCE's helper program), the page's last; empty when there is none.
std::vector<juce::Point<int>> windowSizesDownToThePage (Display* display, Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    const juce::Point size { attributes.width, attributes.height };

    char* name = nullptr;
    const bool isThePage = XFetchName (display, window, &name) != 0
                           && juce::String (name).contains ("juce_linux_subprocess");
    XFree (name);
    if (isThePage)
        return { size };

    Window root {}, parent {}, *children = nullptr;
    unsigned int count = 0;
    std::vector<juce::Point<int>> found;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found.empty(); ++i)
            found = windowSizesDownToThePage (display, children[i]);
        XFree (children);
    }
    if (! found.empty())
        found.insert (found.begin(), size);
    return found;
}

// A built bundle loaded as a host loads it, with its editor in a host window of its own.
struct HostEditorTest : ::testing::Test
{
    // Loads the format's bundle and opens the editor, which takes the size the plug-in gives it.
    void open (Format format)
    {
        plugin = loadBuiltPlugin (format, 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        EXPECT_EQ (juce::Point (editor->getWidth(), editor->getHeight()), juce::Point (936, 560));
    }

    // Closing the editor ends its web view's process, a helper of the host's: it is reaped once
    // the close's last messages have run.
    void TearDown() override
    {
        editor.reset();
        EXPECT_TRUE (fixtures::pumpUntil ([] { return fixtures::childProcesses().empty(); }));
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The built VST3's editor in a host window: its web view runs in a helper process of the host's,
// which closing the editor ends. The screen shows the page: the ground and a panel.
TEST_F (HostEditorTest, TheVst3EditorOpensAtItsFixedSizeShowsThePageAndClosingItLeavesNoProcess)
{
    ASSERT_NO_FATAL_FAILURE (open (Format::vst3));
    EXPECT_FALSE (editor->isResizable());

    const auto screen = waitForThePage (*editor);
    EXPECT_FALSE (fixtures::childProcesses().empty());
    ASSERT_TRUE (screen.isValid());
    fixtures::saveArtefact (screen, "host-vst3-editor");
    EXPECT_TRUE (showsThePage (screen)) << "the ground and a panel";
}

// JUCE's LV2 wrapper hands every size the host gives its window to the editor. A host that keeps
// its window larger (jalv after a zoom out, a host reopening the editor at a size it remembers)
// leaves the page at its zoom's size: the plug-in's window takes the host's size, the window it
// shows the page in keeps the editor's.
TEST_F (HostEditorTest, TheLv2EditorKeepsItsZoomsSizeInALargerHostWindow)
{
    ASSERT_NO_FATAL_FAILURE (open (Format::lv2));
    ASSERT_TRUE (showsThePage (waitForThePage (*editor)));

    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), XCloseDisplay);
    ASSERT_NE (display, nullptr);
    const auto window = (Window) editor->getPeer()->getNativeHandle();
    std::vector<juce::Point<int>> sizes;
    // The editor's window, the host's embedding of the plug-in's window and that window, then the
    // window the plug-in shows the page in and the page's own.
    const auto sizesSeen = [&] {
        XSync (display.get(), False);
        sizes = windowSizesDownToThePage (display.get(), window);
        return sizes.size() >= 3 && sizes[sizes.size() - 3] == juce::Point (1404, 840);
    };

    editor->setSize (1404, 840);
    EXPECT_TRUE (fixtures::pumpUntil (sizesSeen)) << "the plug-in's window takes the host's size";
    ASSERT_GE (sizes.size(), 3u);
    EXPECT_EQ (sizes[sizes.size() - 2], juce::Point (936, 560)) << "the page's window keeps the editor's size";
    fixtures::saveArtefact (fixtures::grabWindow (*editor), "host-lv2-editor-in-a-larger-window");
}
} // namespace
