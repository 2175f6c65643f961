#include "kit/FileWriting.h"

#include <algorithm>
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

// ".<name>.<8 random hex digits>.part", no longer than a name may be in the target's folder:
// the target's name is cut (at a character's start) where it would not fit, so the temporary
// file can be made whenever the target itself can.
juce::File temporaryFor (const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const long folderLimit = pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    const size_t nameLimit = folderLimit > 0 ? (size_t) folderLimit : 255;

    const auto suffix = "." + juce::String::toHexString ((juce::uint32) juce::Random().nextInt()).paddedLeft ('0', 8) + ".part";
    const size_t room = nameLimit - std::min (nameLimit, 1 + suffix.getNumBytesAsUTF8());

    const auto name = target.getFileName();
    const auto* start = name.toRawUTF8();
    size_t kept = std::min (room, name.getNumBytesAsUTF8());
    while (kept > 0 && (start[kept] & 0xc0) == 0x80)
        --kept;

    return folder.getChildFile ("." + juce::String::fromUTF8 (start, (int) kept) + suffix);
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    const auto temporaryPath = temporaryFor (target).getFullPathName();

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
