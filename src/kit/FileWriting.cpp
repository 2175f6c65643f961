#include "kit/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quv
{
namespace
{
constexpr int renameAttempts = 5;
constexpr int renamePauseMs = 100;

// Writes every byte to a new file, syncs it and checks its size; false at the first shortfall.
bool writeWhole (const char* path, const juce::MemoryBlock& bytes)
{
    const int fd = open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (ssize_t) bytes.getSize();
    ssize_t written = 0;

    do
        written = write (fd, data, (size_t) size);
    while (written < 0 && errno == EINTR);

    struct stat status {};
    const bool whole = written == size && fsync (fd) == 0 && fstat (fd, &status) == 0 && status.st_size == size;
    return close (fd) == 0 && whole;
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + "."
                                                  + juce::Uuid().toString() + ".part");
    const auto temporaryPath = temporary.getFullPathName();

    if (writeWhole (temporaryPath.toRawUTF8(), bytes))
    {
        for (int attempt = 0; attempt < renameAttempts; ++attempt)
        {
            if (attempt > 0)
                juce::Thread::sleep (renamePauseMs);
            if (std::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
                return true;
        }
    }

    unlink (temporaryPath.toRawUTF8());
    return false;
}
} // namespace quv
