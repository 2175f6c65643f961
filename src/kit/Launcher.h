#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quv
{
// Opens a folder, file or web address in the desktop's own application: "xdg-open" with the
// target as its one argument, started without a shell (a path is never parsed as a command) and
// reaped at once, so it leaves no zombie behind however long the opener runs.
//
// Threads: the message thread.
class Launcher
{
public:
    using Open = std::function<void (const juce::String& target)>;

    // Starts the opener for the target, or hands it to the replacement while there is one. A
    // failure to start is silent: there is nothing the caller could do about it.
    static void open (const juce::String& target);

    // For tests: while one exists, open() hands its targets to this function and starts nothing.
    class Replacement
    {
    public:
        explicit Replacement (Open replacement);
        ~Replacement();

        Replacement (const Replacement&) = delete;
        Replacement& operator= (const Replacement&) = delete;

    private:
        Open previous;
    };
};
} // namespace quv
