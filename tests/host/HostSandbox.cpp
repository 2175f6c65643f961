#include "host/HostSandbox.h"
#include "host/HostPatches.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace host_sandbox
{
namespace
{
juce::String failure (const juce::String& what) { return what + ": " + juce::String (std::strerror (errno)); }

bool writeProcFile (const char* path, const std::string& text)
{
    const int fd = ::open (path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    ::close (fd);
    return written;
}

// A user other than root becomes root of a user namespace of its own, which may mount inside its
// own mount namespace (Debian allows unprivileged user namespaces by default).
juce::String unshareMounts()
{
    if (::unshare (CLONE_NEWNS) == 0)
        return {};

    const auto uid = ::getuid();
    const auto gid = ::getgid();
    if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return failure ("no private mount namespace (run as root, or allow unprivileged user namespaces)");
    if (! writeProcFile ("/proc/self/setgroups", "deny")
        || ! writeProcFile ("/proc/self/uid_map", "0 " + std::to_string (uid) + " 1")
        || ! writeProcFile ("/proc/self/gid_map", "0 " + std::to_string (gid) + " 1"))
        return failure ("could not map the user into its user namespace");
    return {};
}

std::vector<std::string> entriesOf (const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir (folder.c_str()))
    {
        while (const auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.emplace_back (entry->d_name);
        ::closedir (dir);
    }
    return names;
}

// Makes target, on the tmpfs, show source again: a symbolic link is copied, anything else is
// bind-mounted.
juce::String showAgain (const std::string& source, const std::string& target)
{
    struct stat info {};
    if (::lstat (source.c_str(), &info) != 0)
        return failure ("could not read " + target);

    if (S_ISLNK (info.st_mode))
    {
        char link[PATH_MAX];
        const auto length = ::readlink (source.c_str(), link, sizeof (link) - 1);
        if (length < 0 || ::symlink (std::string (link, (size_t) length).c_str(), target.c_str()) != 0)
            return failure ("could not copy the link " + target);
        return {};
    }

    bool made = false;
    if (S_ISDIR (info.st_mode))
        made = ::mkdir (target.c_str(), 0755) == 0;
    else if (const int fd = ::open (target.c_str(), O_CREAT | O_WRONLY, 0644); fd >= 0)
        made = ::close (fd) == 0;

    if (! made || ::mount (source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return failure ("could not show " + target + " again");
    return {};
}

// Puts an empty tmpfs where folder is. When the folder does not exist, the tmpfs covers its
// deepest existing ancestor instead, whose own entries stay in view through bind mounts, and the
// folder is made on the tmpfs.
juce::String mountEmpty (const juce::File& folder)
{
    auto base = folder;
    while (! base.isDirectory())
        base = base.getParentDirectory();
    if (base.isRoot())
        return "will not cover the root folder to make " + folder.getFullPathName();

    const auto basePath = base.getFullPathName().toStdString();
    const auto entries = base == folder ? std::vector<std::string>() : entriesOf (basePath);

    // Through this descriptor the ancestor's entries stay reachable once the tmpfs covers it.
    const int baseFd = ::open (basePath.c_str(), O_PATH | O_DIRECTORY);
    if (baseFd < 0)
        return failure ("could not open " + base.getFullPathName());
    const auto covered = "/proc/self/fd/" + std::to_string (baseFd) + "/";

    juce::String error;
    if (::mount ("tmpfs", basePath.c_str(), "tmpfs", 0, "mode=0755") != 0)
        error = failure ("could not mount a tmpfs on " + base.getFullPathName());
    for (size_t i = 0; i < entries.size() && error.isEmpty(); ++i)
        error = showAgain (covered + entries[i], basePath + "/" + entries[i]);
    ::close (baseFd);

    if (error.isEmpty() && ! folder.createDirectory())
        error = "could not make " + folder.getFullPathName();
    return error;
}
} // namespace

juce::String enter()
{
    if (auto error = unshareMounts(); error.isNotEmpty())
        return error;

    // Mounts made from here on stay in this namespace.
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure ("could not make the mounts private");

    if (auto error = mountEmpty (host_patches::patchFolder()); error.isNotEmpty())
        return error;

    // The LV2 host also loads every bundle in ~/.lv2, where the run command installs velmo24
    // under the same URI, which would hide the built bundle.
    const juce::File userBundles ("~/.lv2");
    return userBundles.isDirectory() ? mountEmpty (userBundles) : juce::String();
}
} // namespace host_sandbox
