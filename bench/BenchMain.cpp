#include "support/WebViewChild.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The benchmarks run with JUCE initialised and a message manager on the main thread. The binary
// counts as a JUCE application, so that it may open windows on an X server with no window manager
// and JUCE runs it again as the web view's child process.
int main (int argc, char** argv)
{
    if (const auto webViewExit = runAsWebViewChild (argc, argv))
        return *webViewExit;

    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
