#include "host/HostSandbox.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

// The host test enters its sandbox before JUCE starts any thread, and runs nothing outside it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (test discovery at build time) installs nothing.
    if (! GTEST_FLAG_GET (list_tests))
    {
        if (const auto error = host_sandbox::enter(); error.isNotEmpty())
        {
            std::cerr << "velmo_host_tests: " << error << "; the real patch folder is left alone\n";
            return 1;
        }
    }

    // The editor test opens a window: as a JUCE application the host installs JUCE's X error
    // handlers, without which a bare X server (Xvfb, no window manager) ends the process at the
    // first window property JUCE sets. The creation function is never called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
