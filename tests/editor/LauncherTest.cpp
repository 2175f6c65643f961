#include "kit/Launcher.h"
#include "support/FileFixtures.h"
#include "support/Waits.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace
{
using fixtures::operator/;

// The real launcher, with an "xdg-open" of the test's own first on the PATH that writes down the
// arguments it was given and whether it holds the test's pipe.
TEST (LauncherTest, StartsTheOpenerWithThePathAsItsOneArgumentAndReapsIt)
{
    const fixtures::TempFolder folder;
    const auto opener = folder / "xdg-open";
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\n"
                                         "out=\"$(dirname \"$0\")/arguments\"\n"
                                         "if [ -e /proc/self/fd/$VELMO_TEST_FD ]; then fd=open; else fd=closed; fi\n"
                                         "printf '%s\\n' \"$#\" \"$1\" \"$fd\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    // A pipe of the test's own, standing for the host's files: the opener must not inherit it.
    int channel[2];
    ASSERT_EQ (pipe (channel), 0);
    setenv ("VELMO_TEST_FD", juce::String (channel[1]).toRawUTF8(), 1);

    const juce::String previousPath = std::getenv ("PATH");
    setenv ("PATH", (folder.get().getFullPathName() + ":" + previousPath).toRawUTF8(), 1);

    // Quotes, a command substitution and a space: a shell would have run or split them.
    const auto target = (folder / "a \"b\" $(touch injected) 'c'").getFullPathName();
    quv::Launcher::open (target);
    setenv ("PATH", previousPath.toRawUTF8(), 1);

    // Only the short-lived middle process was this process's child, and it has been waited for.
    errno = 0;
    EXPECT_EQ (waitpid (-1, nullptr, WNOHANG), -1);
    EXPECT_EQ (errno, ECHILD);

    // The opener writes its arguments in its own time, the last line last.
    const auto written = folder / "arguments";
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return written.loadFileAsString().endsWith ("closed\n"); }));
    EXPECT_EQ (written.loadFileAsString(), "1\n" + target + "\nclosed\n");
    close (channel[0]);
    close (channel[1]);
    EXPECT_FALSE ((folder / "injected").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
}

TEST (LauncherTest, ReplacementTakesTheTargetsWhileItLives)
{
    std::vector<juce::String> outer, inner;
    {
        const quv::Launcher::Replacement first ([&] (const juce::String& t) { outer.push_back (t); });
        {
            const quv::Launcher::Replacement second ([&] (const juce::String& t) { inner.push_back (t); });
            quv::Launcher::open ("/one");
        }
        quv::Launcher::open ("/two");
    }
    EXPECT_EQ (inner, std::vector<juce::String> { "/one" });
    EXPECT_EQ (outer, std::vector<juce::String> { "/two" });
}
} // namespace
