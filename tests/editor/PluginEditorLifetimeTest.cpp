#include "EditorWindow.h"
#include "RealInput.h"
#include "RenderThread.h"
#include "Screenshot.h"
#include "editor/PluginEditor.h"
#include "support/FileFixtures.h"
#include "support/Hosting.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

// Opening and closing the editor leaves nothing behind (no web-view process, thread or
// descriptor, and a processor that still renders), whatever state its web view is in: stopped,
// killed, or never answering.
namespace
{
using fixtures::EditorWindow;
using fixtures::pumpUntil;

// An open or close that hangs is the fault these tests look for: the watchdog fails the test after
// the bound for a lost event (generous for a busy machine under a sanitizer) instead of leaving it
// to hang until CTest's timeout.
constexpr int returnBoundMs = waits::eventMs;

bool rendersFiniteAudio (PluginProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (buffer, midi);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return false;
    return true;
}

// The names in a /proc folder, less "." and "..".
std::vector<std::string> entriesOf (const std::string& folder)
{
    std::vector<std::string> names;
    if (auto* dir = opendir (folder.c_str()))
    {
        while (auto* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                names.emplace_back (entry->d_name);
        closedir (dir);
    }
    return names;
}

// The one that opendir holds while it lists them is left out.
size_t openDescriptors() { return entriesOf ("/proc/self/fd").size() - 1; }
size_t threads() { return entriesOf ("/proc/self/task").size(); }

// The pipes and sockets a process holds, as /proc names them ("pipe:[inode]", "socket:[inode]").
std::set<std::string> channelsOf (int pid)
{
    const auto folder = "/proc/" + std::to_string (pid) + "/fd/";
    std::set<std::string> channels;
    for (const auto& name : entriesOf (folder))
    {
        char target[256] = {};
        const auto length = readlink ((folder + name).c_str(), target, sizeof (target) - 1);
        const std::string link (target, (size_t) std::max<ssize_t> (length, 0));
        if (link.rfind ("pipe:", 0) == 0 || link.rfind ("socket:", 0) == 0)
            channels.insert (link);
    }
    return channels;
}

// This process's live children, each as its pid and command line: empty when none is left, and
// what a failure names otherwise.
std::string childrenLeft()
{
    std::string left;
    for (const auto& process : fixtures::liveProcesses())
    {
        if (process.parent != getpid())
            continue;
        auto commandLine = process.commandLine;
        std::replace (commandLine.begin(), commandLine.end(), '\0', ' ');
        left += std::to_string (process.pid) + ": " + commandLine + "\n";
    }
    return left;
}

// This process's web views: its children started with "--juce-gtkwebkitfork-child".
std::vector<int> webViewChildren()
{
    std::vector<int> found;
    for (const auto& process : fixtures::liveProcesses())
        if (process.parent == getpid() && process.commandLine.find ("--juce-gtkwebkitfork-child") != std::string::npos)
            found.push_back (process.pid);
    return found;
}

// Waits until every one of these processes has ended: WebKit's own processes end a moment after
// the web view that started them.
bool allEnd (const std::vector<int>& pids)
{
    return pumpUntil ([&] { return std::none_of (pids.begin(), pids.end(), fixtures::isLive); });
}

// Ends this test process, failing, when what it guards has not returned within returnBoundMs.
// Every process this one started goes first (a stopped web view would stay for ever).
class Watchdog
{
public:
    explicit Watchdog (const char* what) : thread ([this, what] { watch (what); }) {}

    ~Watchdog()
    {
        {
            const std::lock_guard scope (lock);
            returned = true;
        }
        woken.notify_one();
        thread.join();
    }

private:
    void watch (const char* what)
    {
        std::unique_lock scope (lock);
        if (woken.wait_for (scope, std::chrono::milliseconds (returnBoundMs), [this] { return returned; }))
            return;
        std::cerr << what << " did not return within " << returnBoundMs / 1000 << " s" << std::endl;
        for (const int pid : fixtures::descendantsOf (getpid()))
            kill (pid, SIGKILL);
        std::_Exit (1);
    }

    std::mutex lock;
    std::condition_variable woken;
    bool returned = false;
    std::thread thread;
};

// Counts the BadWindow errors that reach this process's X error handler while it lives. (Others
// come of the test's X server: without a window manager, the atoms JUCE asks whether a window is
// minimised may not exist.)
class BadWindowCount
{
public:
    BadWindowCount() : previous (XSetErrorHandler (&count)) { errors = 0; }
    ~BadWindowCount() { XSetErrorHandler (previous); }

    static inline int errors = 0;

private:
    static int count (Display*, XErrorEvent* error)
    {
        if (error->error_code == BadWindow)
            ++errors;
        return 0;
    }

    XErrorHandler previous;
};

// Closes the window's editor; how long that took, in ms.
double closeWatched (EditorWindow& window, const char* what)
{
    const Watchdog watchdog (what);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    window.close();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Fifty rounds show processes, threads or descriptors piling up (a few hundred opens used to
// reach the usual limit of 1,024 descriptors); a dozen closes, each a moment later after the web
// view's window has changed, meet its change in every stage of being handled. Under a sanitizer
// each round runs several times slower, and a few rounds find the same faults.
#if VELMO_SANITIZED
constexpr int openCloseRounds = 5;
constexpr int changeRounds = 4;
#else
constexpr int openCloseRounds = 50;
constexpr int changeRounds = 12;
#endif

TEST (PluginEditorLifetimeTest, ManyOpensAndClosesLeaveNoProcessThreadOrDescriptorBehind)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };

    // The first round loads the web-view libraries and starts JUCE's own threads for good, so the
    // counts are taken after it.
    size_t descriptorsBefore = 0, threadsBefore = 0;
    double longestClose = 0;
    for (int round = 0; round <= openCloseRounds; ++round)
    {
        SCOPED_TRACE (round);
        EditorWindow window (processor);
        ASSERT_TRUE (window.waitForPage());
        const auto webView = fixtures::descendantsOf (getpid());
        ASSERT_FALSE (webView.empty());
        const auto took = closeWatched (window, "closing the editor");
        ASSERT_EQ ("", childrenLeft());
        ASSERT_TRUE (allEnd (webView));
        longestClose = std::max (longestClose, took);
        if (round == 0)
        {
            descriptorsBefore = openDescriptors();
            threadsBefore = threads();
        }
    }

    // The channel's reader thread ends inside the close. A thread of the web-view libraries that
    // the first round started may end later, so the count may also fall.
    EXPECT_LE (threads(), threadsBefore);
    EXPECT_EQ (descriptorsBefore, openDescriptors());
    std::cout << openCloseRounds << " rounds: " << descriptorsBefore << " descriptors before, " << openDescriptors()
              << " after; " << threadsBefore << " threads before, " << threads() << " after; the longest close took "
              << juce::roundToInt (longestClose) << " ms" << std::endl;
    RecordProperty ("longest_close_ms", juce::roundToInt (longestClose));

    // Closed before its page has loaded.
    {
        EditorWindow window (processor);
        closeWatched (window, "closing the editor before its page");
    }
    EXPECT_EQ ("", childrenLeft());
    EXPECT_TRUE (rendersFiniteAudio (processor));
}

// Two editors at once, as two instances in one host: the second's web view holds none of the
// channels the first one opened. One inherited would stay open after the first web view has gone,
// so that neither side would ever see the other end.
TEST (PluginEditorLifetimeTest, ASecondWebViewInheritsNoChannelOfTheFirst)
{
    fixtures::TempFolder patches;
    PluginProcessor firstProcessor { patches.get() }, secondProcessor { patches.get() };

    const auto before = channelsOf (getpid());
    EditorWindow first (firstProcessor);
    ASSERT_TRUE (first.waitForPage());
    std::set<std::string> opened;
    for (const auto& channel : channelsOf (getpid()))
        if (before.count (channel) == 0)
            opened.insert (channel);
    const auto firstWebView = webViewChildren();
    ASSERT_EQ (1u, firstWebView.size());

    EditorWindow second (secondProcessor);
    ASSERT_TRUE (second.waitForPage());
    for (const int webView : webViewChildren())
    {
        if (webView == firstWebView[0])
            continue;
        for (const auto& channel : channelsOf (webView))
            EXPECT_EQ (0u, opened.count (channel)) << channel;
    }
}

// The web view's own window, which its process resizes as it lays out the page: the client
// window inside the browser's embedding.
Window embeddedWindowOf (Display* display, juce::WebBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
    {
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*> (child))
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, embedding->getHostWindowID(), &root, &parent, &children, &count) == 0)
                return 0;
            const Window client = count > 0 ? children[0] : 0;
            XFree (children);
            return client;
        }
    }
    return 0;
}

// Each change of the web view's window reaches the editor as an X event, which the embedding
// answers later on the message thread. An editor closed in between leaves those answers waiting:
// they must find that it has gone, not touch what it freed (a host crashed on its message thread
// some time after closing the editor). The window is changed here from a connection of the
// test's own, and the editor closed a little later each round.
TEST (PluginEditorLifetimeTest, ClosingAsTheWebViewsWindowChangesTouchesNothingFreed)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    for (int round = 0; round < changeRounds; ++round)
    {
        SCOPED_TRACE (round);
        EditorWindow window (processor);
        ASSERT_TRUE (window.waitForPage());
        const auto client = embeddedWindowOf (display, window.browser());
        ASSERT_NE (client, 0u);
        XWindowAttributes attributes {};
        ASSERT_NE (XGetWindowAttributes (display, client, &attributes), 0);
        for (int change = 1; change <= 10; ++change)
            XResizeWindow (display, client, (unsigned int) (attributes.width + change), (unsigned int) attributes.height);
        XSync (display, False);
        fixtures::pumpFor (round);
        closeWatched (window, "closing the editor as its web view's window changes");
        fixtures::pumpFor (200);
    }
    XCloseDisplay (display);
}

// A web view that cannot act on being told to quit (stopped here, as a busy machine can keep it
// from running for seconds): closing ends it all the same, and returns.
TEST (PluginEditorLifetimeTest, ClosingEndsAStoppedWebView)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    const auto webView = webViewChildren();
    ASSERT_EQ (1u, webView.size());
    const auto processes = fixtures::descendantsOf (getpid());

    kill (webView[0], SIGSTOP);
    const auto took = closeWatched (window, "closing with a stopped web view");
    std::cout << "the close with a stopped web view took " << juce::roundToInt (took) << " ms" << std::endl;
    EXPECT_FALSE (fixtures::isLive (webView[0]));
    EXPECT_TRUE (allEnd (processes));
}

// This process's web views' web processes (WebKit's, which run the page's scripts).
std::vector<int> webProcesses()
{
    std::vector<int> found;
    const auto ours = fixtures::descendantsOf (getpid());
    for (const auto& process : fixtures::liveProcesses())
        if (std::count (ours.begin(), ours.end(), process.pid) > 0 && process.commandLine.find ("WebKitWebProcess") != std::string::npos)
            found.push_back (process.pid);
    return found;
}

// A page still busy as its editor closes (a host that sets every parameter every few
// milliseconds keeps the page seconds behind; a script that runs on does the same here): its web
// process ends with the close. Left to end by itself, it would work on for as long as its backlog
// lasts, and WebKit aborts a web process that has not ended 10 s after its web view went, with a
// core dump. The page's script stops by itself after 30 s, so nothing spins on if it does fail.
TEST (PluginEditorLifetimeTest, ClosingEndsABusyPagesWebProcessAtOnce)
{
    // How long a web process may outlive the close: WebKit's own limit is ten times as long.
    constexpr int outlivesCloseByMs = 1000;

    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    const auto processes = fixtures::descendantsOf (getpid());
    const auto pages = webProcesses();
    ASSERT_FALSE (pages.empty());

    window.evaluate ("setTimeout (() => { const end = Date.now() + 30000; while (Date.now() < end); }, 0); 0");
    closeWatched (window, "closing an editor whose page is busy");
    EXPECT_TRUE (pumpUntil ([&] { return std::none_of (pages.begin(), pages.end(), fixtures::isLive); }, outlivesCloseByMs))
        << "the busy page's web process outlived the editor";
    EXPECT_TRUE (allEnd (processes));
    for (const int pid : pages)
        if (fixtures::isLive (pid))
            kill (pid, SIGKILL);
}

// How many of the image's pixels are exactly this colour.
int pixelsOf (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return count;
}

// The web view's process, or the page's web process under it (which holds the page's memory),
// is killed (by the system's out-of-memory killer, say) while the editor sends events with audio
// running. Writing to it must not raise SIGPIPE, whose default action ends the host, neither then
// nor when the editor closes. The editor's window says that the page
// stopped, in place of the page's last picture, and the ended process is reaped at once rather
// than left "<defunct>" while the editor lives. A click on the message starts the page again in
// the same editor (some hosts keep one editor for the whole session, only hiding it when it is
// closed), bound to the parameters as before, pageRestarts times; after that the message asks for
// a new editor, which shows the page again.
TEST (PluginEditorLifetimeTest, AWebViewKilledWhileEventsFlowTakesNothingWithItAndComesBackOnAClick)
{
    if (! fixtures::canSendRealInput())
        GTEST_SKIP() << "xdotool (a Debian package) is not installed";
    const auto previousAction = std::signal (SIGPIPE, SIG_DFL);
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    prepareLikeAHost (processor, 48000.0, 512);
    fixtures::RenderThread renderer (processor, {});
    {
        EditorWindow window (processor);
        ASSERT_TRUE (window.waitForPage());
        auto& editor = dynamic_cast<PluginEditor&> (window.editor());
        auto& cutoff = *processor.parameters.getParameter ("cutoff");
        for (int restarts = 0; restarts <= PluginEditor::pageRestarts; ++restarts)
        {
            SCOPED_TRACE (restarts);
            // The LFO moves with every block, so an event goes out on every tick.
            window.collect ("velmo_lfo");
            ASSERT_TRUE (pumpUntil ([&] { return ! window.collected ("velmo_lfo").isEmpty(); }));
            const auto webView = webViewChildren();
            ASSERT_EQ (1u, webView.size());
            const auto pages = webProcesses();
            ASSERT_EQ (1u, pages.size());

            kill (restarts % 2 == 0 ? webView[0] : pages[0], SIGKILL);
            const int ticks = editor.ticks();
            ASSERT_TRUE (pumpUntil ([&] { return editor.ticks() >= ticks + 30; }));
            ASSERT_TRUE (pumpUntil ([&] { return editor.pageStopped(); })) << "the editor never heard that its page stopped";
            EXPECT_EQ (std::vector<int>(), fixtures::zombieChildren()) << "the ended web view is left unreaped";

            // The web view's window went with it: nothing the editor does from now on, nor the
            // close, may touch that window so that the host's X error handler hears of it (its
            // default ends the process).
            const BadWindowCount badWindows;

            // What the editor paints is its message in the look's colours (ground, panel, ink),
            // with nothing of the browser's white, and the screen shows that, not the page's last
            // picture.
            const auto message = editor.createComponentSnapshot (editor.getLocalBounds());
            const int area = message.getWidth() * message.getHeight();
            EXPECT_GT (pixelsOf (message, juce::Colour (0xffb5bab5)), area / 2);
            EXPECT_GT (pixelsOf (message, juce::Colour (0xffeeefe8)), area / 20);
            EXPECT_GT (pixelsOf (message, juce::Colours::black), area / 200);
            EXPECT_EQ (0, pixelsOf (message, juce::Colours::white));
            juce::Image shown;
            EXPECT_TRUE (pumpUntil ([&] {
                shown = fixtures::grabWindow (editor);
                return shown.isValid() && pixelsOf (shown, juce::Colour (0xffb5bab5)) == pixelsOf (message, juce::Colour (0xffb5bab5))
                    && pixelsOf (shown, juce::Colours::black) == pixelsOf (message, juce::Colours::black);
            })) << "the window does not show the editor's message";
            if (restarts == 0 || restarts == PluginEditor::pageRestarts)
                fixtures::saveArtefact (shown, restarts == 0 ? "editor-page-stopped" : "editor-page-stopped-for-good");

            const auto centre = editor.getScreenBounds().getCentre();
            fixtures::runXdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y), "click", "1" });
            if (restarts == PluginEditor::pageRestarts)
            {
                // Something that must not happen is given the time to.
                fixtures::pumpFor (500);
                EXPECT_TRUE (editor.pageStopped()) << "the page was started again past the limit";
                EXPECT_TRUE (webViewChildren().empty());
                closeWatched (window, "closing after the web view was killed");
            }
            else
            {
                ASSERT_TRUE (pumpUntil ([&] { return ! editor.pageStopped(); })) << "the click did not start the page again";
                ASSERT_TRUE (window.waitForPage());
                ASSERT_TRUE (fixtures::waitForPageReady (window.browser())) << "the new page's questions were not answered";
                const auto value = 0.125f * (float) (restarts + 1);
                cutoff.setValueNotifyingHost (value);
                EXPECT_TRUE (pumpUntil ([&] {
                    return std::abs (window.evaluate ("Juce.getSliderState ('cutoff').getNormalisedValue()").toString().getFloatValue() - value) < 1e-4f;
                })) << "the new page does not follow the parameters";
            }
            EXPECT_EQ (0, BadWindowCount::errors);
        }
        EXPECT_EQ ("", childrenLeft());
    }
    {
        EditorWindow window (processor);
        EXPECT_TRUE (window.waitForPage());
    }
    std::signal (SIGPIPE, previousAction);
}

// A web view that never answers (on a busy machine one took 37 s to start): the editor opens at
// once without its page and keeps working; closing ends the web view, and the next editor shows
// the page.
TEST (PluginEditorLifetimeTest, AWebViewThatNeverAnswersHoldsNothingUp)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    {
        std::optional<EditorWindow> window;
        setenv ("VELMO_WEBVIEW_NEVER_ANSWERS", "1", 1);
        {
            const Watchdog watchdog ("opening an editor whose web view never answers");
            window.emplace (processor);
        }
        unsetenv ("VELMO_WEBVIEW_NEVER_ANSWERS");

        auto& editor = dynamic_cast<PluginEditor&> (window->editor());
        const int ticks = editor.ticks();
        ASSERT_TRUE (pumpUntil ([&] { return editor.ticks() >= ticks + 30; }));
        EXPECT_EQ (0, window->browser().getNumChildComponents()) << "a page is shown";
        const auto webView = fixtures::descendantsOf (getpid());
        closeWatched (*window, "closing an editor whose web view never answered");
        EXPECT_TRUE (allEnd (webView));
    }
    EditorWindow window (processor);
    EXPECT_TRUE (window.waitForPage());
}

// Run only by the test below, in a process of its own: opens an editor, says so, and waits to be
// killed (ending by itself, should that never come).
TEST (PluginEditorLifetimeTest, DISABLED_HoldAnOpenEditor)
{
    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    std::cout << "editor open" << std::endl;
    fixtures::pumpUntil ([] { return false; });
}

// A host that crashes or is killed closes the web view's channel without a word: the web-view
// process must end by itself (it is not told to end with its parent here).
TEST (PluginEditorLifetimeTest, AWebViewWhoseEditorProcessIsKilledEnds)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    setenv ("VELMO_WEBVIEW_OUTLIVES_PARENT", "1", 1);
    juce::ChildProcess holder;
    const auto started = holder.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                           "--gtest_filter=PluginEditorLifetimeTest.DISABLED_HoldAnOpenEditor" });
    unsetenv ("VELMO_WEBVIEW_OUTLIVES_PARENT");
    ASSERT_TRUE (started);

    // One byte at a time: a longer read waits until it is filled.
    juce::String output;
    char letter = 0;
    while (! output.contains ("editor open") && holder.readProcessOutput (&letter, 1) == 1)
        output += juce::String::charToString ((juce::juce_wchar) (unsigned char) letter);
    ASSERT_TRUE (output.contains ("editor open")) << output;

    // The holder is this process's only child; its own child is the web view.
    const auto holders = fixtures::childProcesses();
    ASSERT_EQ (1u, holders.size());
    std::vector<int> webViews;
    for (const auto& process : fixtures::liveProcesses())
        if (process.parent == holders[0] && process.commandLine.find ("--juce-gtkwebkitfork-child") != std::string::npos)
            webViews.push_back (process.pid);
    ASSERT_EQ (1u, webViews.size());

    kill (holders[0], SIGKILL);
    EXPECT_TRUE (holder.waitForProcessToFinish (waits::eventMs));
    EXPECT_TRUE (pumpUntil ([&] { return ! fixtures::isLive (webViews[0]); })) << "the web view outlived its editor's process";
    if (fixtures::isLive (webViews[0]))
        kill (webViews[0], SIGKILL);
}
} // namespace
