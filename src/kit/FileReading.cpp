#include "kit/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quv
{
namespace
{
// Closes the descriptor when the read ends, whichever way.
struct Descriptor
{
    const int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close (fd);
    }
};
} // namespace

bool isRegularFile (const juce::File& file)
{
    std::error_code ignored;
    const std::filesystem::path path (reinterpret_cast<const char8_t*> (file.getFullPathName().toRawUTF8()));
    return std::filesystem::is_regular_file (path, ignored);
}

bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data,
                 const std::function<bool()>& stopRequested)
{
    constexpr juce::int64 pieceBytes = 1 << 20;

    data.reset();

    // What is not a regular file now is not even opened. The check alone leaves a moment before
    // the open in which the file can be swapped for a FIFO, whose open would wait for a writer:
    // so the open does not block (a FIFO opens at once; on a regular file the flag changes
    // nothing), and what was opened is checked again through its descriptor.
    if (! isRegularFile (file))
        return false;

    const Descriptor in { open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
    struct stat status {};
    if (in.fd < 0 || fstat (in.fd, &status) != 0 || ! S_ISREG (status.st_mode))
        return false;

    // Room for the size the file has now and one byte, in which the read finds the end; should
    // the file have grown, more room a piece at a time.
    juce::int64 total = 0;
    data.setSize ((size_t) std::clamp<juce::int64> (status.st_size + 1, 0, std::max<juce::int64> (maxBytes, 0)));

    while (total < maxBytes)
    {
        if (stopRequested && stopRequested())
        {
            data.reset();
            return false;
        }

        if ((juce::int64) data.getSize() == total)
            data.setSize ((size_t) (total + std::min (maxBytes - total, pieceBytes)));

        const auto room = std::min ((juce::int64) data.getSize() - total, pieceBytes);
        ssize_t copied = 0;
        do
            copied = read (in.fd, static_cast<char*> (data.getData()) + total, (size_t) room);
        while (copied < 0 && errno == EINTR);

        if (copied <= 0)
            break;

        total += copied;
    }

    data.setSize ((size_t) total);
    return true;
}
} // namespace quv
