#include "support/TestRun.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>

// The editor tests open windows. JUCE installs its X error handlers only in a JUCE application;
// without them, on an X server with no window manager (Xvfb), the process ends at the first
// window property JUCE sets (BadAtom). A creation function marks this process as one; it is
// never called, as the tests run from main.
//
// JUCE opens the X libraries itself and closes them when it shuts down. Xlib keeps data after a
// display is closed, held by its own globals; once the library is unmapped, LeakSanitizer takes
// that for leaks. Loaded here for good, the libraries stay mapped until the process ends.
int main (int argc, char** argv)
{
    for (const auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1",
                                 "libXrandr.so.2" })
        dlopen (library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return fixtures::runTests (argc, argv);
}
