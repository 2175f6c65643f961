#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quv
{
// How a user preset is removed: to the user's trash when that works, else deleted for good.
// Both steps can be replaced, so that a caller can see what happens when either fails.
struct Trash
{
    using Step = std::function<bool (const juce::File&)>;

    // The freedesktop trash through GIO, which also writes the ".trashinfo" record a file
    // manager needs to put the file back. GIO is loaded at run time; false when it is missing
    // or refuses (no trash on that file system, for one).
    static bool moveToTrash (const juce::File& file);

    static bool deleteFile (const juce::File& file) { return file.deleteFile(); }

    // True when the file went to the trash or, failing that, was deleted.
    bool remove (const juce::File& file) const { return toTrash (file) || deletePermanently (file); }

    Step toTrash = moveToTrash;
    Step deletePermanently = deleteFile;
};
} // namespace quv
