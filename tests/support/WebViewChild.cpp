/*
 * Turns the process into JUCE's web view child when its first argument asks for that, and
 * otherwise returns nothing so the caller can carry on.
 */
#include "support/WebViewChild.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

extern "C" int juce_gtkWebkitMain (int argc, const char* const* argv);

namespace
{
bool isWebViewChild = false;
}

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer asks this at exit.
extern "C" int __lsan_is_turned_off()
{
    return isWebViewChild ? 1 : 0;
}
#endif

std::optional<int> runAsWebViewChild (int argc, char** argv)
{
    if (argc < 2 || std::strcmp (argv[1], "--juce-gtkwebkitfork-child") != 0)
        return std::nullopt;

    isWebViewChild = true;

    // The kernel sends SIGTERM once the parent is gone, so the child does not linger.
    if (std::getenv ("VELMO_WEBVIEW_OUTLIVES_PARENT") == nullptr)
        prctl (PR_SET_PDEATHSIG, SIGTERM);

    // pause returns after a handled signal, hence the loop.
    if (std::getenv ("VELMO_WEBVIEW_NEVER_ANSWERS") != nullptr)
        for (;;)
            pause();

    return juce_gtkWebkitMain (argc, argv);
}
