#include "support/TestRun.h"
#include "support/WebViewChild.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
// JUCE loads the web-view libraries (WebKitGTK, GTK) into this process, and unloads them at the
// end; what their initialisers allocated is never freed. Those leaks are the libraries', found by
// their whole stack (the fast unwinder stops in the unloaded libraries).
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::WebKitSymbols::WebKitSymbols\n";
}
#endif

// The editor tests open windows. JUCE installs its X error handlers only in a JUCE application;
// without them, on an X server with no window manager (Xvfb), the process ends at the first
// window property JUCE sets (BadAtom). A creation function marks this process as one; it is
// never called, as the tests run from main. As a JUCE application, the binary is also what JUCE
// runs again as the web view's child process.
//
// JUCE opens the X libraries itself and closes them when it shuts down. Xlib keeps data after a
// display is closed, held by its own globals; once the library is unmapped, LeakSanitizer takes
// that for leaks. Loaded here for good, the libraries stay mapped until the process ends.
int main (int argc, char** argv)
{
    if (const auto webViewExit = runAsWebViewChild (argc, argv))
        return *webViewExit;

    for (const auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1",
                                 "libXrandr.so.2" })
        dlopen (library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return fixtures::runTests (argc, argv);
}
