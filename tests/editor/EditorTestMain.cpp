#include "support/TestRun.h"
#include "support/WebViewChild.h"

#include <juce_events/juce_events.h>

// The editor tests open windows. JUCE installs its X error handlers only in a JUCE application;
// without them, on an X server with no window manager (Xvfb), the process ends at the first
// window property JUCE sets (BadAtom). A creation function marks this process as one; it is
// never called, as the tests run from main. As a JUCE application, the binary is also what JUCE
// runs again as the web view's child process.
int main (int argc, char** argv)
{
    if (const auto webViewExit = runAsWebViewChild (argc, argv))
        return *webViewExit;

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    return fixtures::runTests (argc, argv);
}
