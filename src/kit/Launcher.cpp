#include "kit/Launcher.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace quv
{
namespace
{
// Set only by tests, on the message thread.
Launcher::Open replacement;

void start (const juce::String& target)
{
    // Everything the children use is made before forking: after fork() a child of a threaded
    // process may only call what is safe in a signal handler, and exec.
    const std::string path = target.toStdString();
    char program[] = "xdg-open";
    char* const argv[] = { program, const_cast<char*> (path.c_str()), nullptr };
    const long maxFiles = sysconf (_SC_OPEN_MAX);

    const pid_t child = fork();
    if (child < 0)
        return;

    if (child == 0)
    {
        // The middle process starts the opener and ends at once: the opener, orphaned, is reaped
        // by init, and the caller waits only for this short-lived process.
        if (fork() == 0)
        {
            // The opener and what it starts (a file manager) may outlive the host: they must
            // not hold its files, sockets or pipes open (a web view's channel would never close).
            if (close_range (3, ~0u, 0) != 0)
                for (long fd = 3; fd < maxFiles; ++fd)
                    close ((int) fd);
            execvp (program, argv);
            _exit (127);
        }
        _exit (0);
    }

    while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
}
} // namespace

void Launcher::open (const juce::String& target)
{
    if (replacement)
        replacement (target);
    else
        start (target);
}

Launcher::Replacement::Replacement (Open newReplacement)
    : previous (std::exchange (replacement, std::move (newReplacement)))
{
}

Launcher::Replacement::~Replacement()
{
    replacement = std::move (previous);
}
} // namespace quv
