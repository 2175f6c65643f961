#include "support/TestRun.h"

#include "support/Processes.h"
#include "support/Waits.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fixtures
{
namespace
{
// A child process of a death test inherits the parent's folder (through the marker variable) and
// leaves its removal to the parent. The folder is also the run's temporary folder (TMPDIR): a
// death test's child leaves through _Exit, past the clean-up of the temporary folders its
// fixture made, and whatever it leaves goes with the parent's folder.
class TestHome
{
public:
    TestHome()
    {
        if (const char* inherited = std::getenv (markerVariable))
        {
            folder = juce::File (juce::CharPointer_UTF8 (inherited));
            return;
        }

        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("velmo-test-home-" + juce::Uuid().toString());
        owned = folder.createDirectory().wasOk();
        const auto path = folder.getFullPathName();
        setenv (markerVariable, path.toRawUTF8(), 1);
        setenv ("HOME", path.toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", path.toRawUTF8(), 1);
    }

    // The web view's own processes outlive an editor by a moment, and may still write into the
    // folder (their storage under XDG_DATA_HOME) after it has gone, making it anew: the folder goes
    // once no other process started from this one is left (or, should one hang, after the bound).
    ~TestHome()
    {
        if (! owned)
            return;
        const auto entry = std::string (markerVariable) + "=" + folder.getFullPathName().toStdString();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (waits::eventMs);
        while (! othersWithEnvironment (entry).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        folder.deleteRecursively();
    }

private:
    static constexpr const char* markerVariable = "VELMO_TEST_HOME";
    juce::File folder;
    bool owned = false;
};
} // namespace

int runTests (int argc, char** argv)
{
    const TestHome home;
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
} // namespace fixtures
