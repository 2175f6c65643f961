#pragma once

#include "Waits.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <ostream>

// Readable failure messages for JUCE's strings.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo (const StringArray& texts, std::ostream* out)
{
    *out << "{ \"" << texts.joinIntoString ("\", \"").toStdString() << "\" }";
}
} // namespace juce

namespace fixtures
{
// folder / "child" for the paths of fixtures.
inline juce::File operator/ (const juce::File& folder, const juce::String& child)
{
    return folder.getChildFile (child);
}

// A fresh folder in the temp directory, removed with everything in it when the test ends.
class TempFolder
{
public:
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& child) const { return folder.getChildFile (child); }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmo-test-" + juce::Uuid().toString()); // unique across parallel test processes
};

inline bool makeFifo (const juce::File& file)
{
    return mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
}

inline bool makeLink (const juce::File& target, const juce::File& link)
{
    return target.createSymbolicLink (link, true);
}

// Replaces a file with a sparse one of the given size: no disk space used, nothing to read.
inline bool makeSparse (const juce::File& file, juce::int64 size)
{
    if (file.exists() && ! file.deleteFile())
        return false;
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (size - 1) && out.writeByte (0);
}

// Runs read(), which must not open the FIFO. Should it block on it anyway, the FIFO's write end
// is opened and closed after the bound for a lost event, so the read ends and the test fails
// instead of hanging.
template <typename Read>
auto runBesideFifo (Read read, const juce::File& fifo)
{
    auto result = std::async (std::launch::async, read);

    if (result.wait_for (std::chrono::milliseconds (waits::eventMs)) == std::future_status::timeout)
    {
        ADD_FAILURE() << "the read blocked on a FIFO";
        const int fd = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close (fd);
    }

    return result.get();
}
} // namespace fixtures
