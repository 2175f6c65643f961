#include "support/Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace fixtures
{
namespace
{
struct Status
{
    char state = 0;
    int parent = 0;
};

// The whole of a file under /proc. Any process may end while its files are read, and a read
// then fails (ESRCH); what was read so far is all there is, never an exception.
std::string procText (const std::string& path)
{
    std::string text;
    const int file = open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char chunk[4096];
    for (ssize_t got; (got = read (file, chunk, sizeof chunk)) > 0;)
        text.append (chunk, static_cast<size_t> (got));
    close (file);
    return text;
}

// What /proc/<pid>/stat says of a process; nothing when it has gone.
std::optional<Status> statusOf (const std::string& folder)
{
    const auto line = procText (folder + "/stat");
    // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
    const auto nameEnd = line.rfind (')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream rest (line.substr (nameEnd + 1));
    Status status;
    rest >> status.state >> status.parent;
    return status;
}

// Calls visit (pid, status, folder) for every process /proc lists that has not gone meanwhile.
template <typename Visit>
void eachProcess (Visit visit)
{
    auto* proc = opendir ("/proc");
    while (auto* entry = proc != nullptr ? readdir (proc) : nullptr)
    {
        const int pid = std::atoi (entry->d_name);
        const auto folder = "/proc/" + std::string (entry->d_name);
        if (const auto status = pid > 0 ? statusOf (folder) : std::nullopt)
            visit (pid, *status, folder);
    }
    if (proc != nullptr)
        closedir (proc);
}
} // namespace

std::vector<ProcessEntry> liveProcesses()
{
    std::vector<ProcessEntry> processes;
    eachProcess ([&] (int pid, const Status& status, const std::string& folder) {
        if (status.state != 'Z')
            processes.push_back ({ pid, status.parent, procText (folder + "/cmdline") });
    });
    return processes;
}

std::vector<int> zombieChildren()
{
    std::vector<int> zombies;
    eachProcess ([&] (int pid, const Status& status, const std::string&) {
        if (status.state == 'Z' && status.parent == getpid())
            zombies.push_back (pid);
    });
    return zombies;
}

std::vector<int> childProcesses()
{
    std::vector<int> children;
    for (const auto& process : liveProcesses())
        if (process.parent == getpid())
            children.push_back (process.pid);
    return children;
}

std::vector<int> descendantsOf (int pid)
{
    const auto processes = liveProcesses();
    std::vector<int> found { pid };
    for (size_t next = 0; next < found.size(); ++next)
        for (const auto& process : processes)
            if (process.parent == found[next])
                found.push_back (process.pid);
    found.erase (found.begin());
    return found;
}

std::vector<int> othersWithEnvironment (const std::string& entry)
{
    std::vector<int> found;
    for (const auto& process : liveProcesses())
    {
        if (process.pid == getpid())
            continue;
        std::istringstream environment (procText ("/proc/" + std::to_string (process.pid) + "/environ"));
        for (std::string variable; std::getline (environment, variable, '\0');)
        {
            if (variable == entry)
            {
                found.push_back (process.pid);
                break;
            }
        }
    }
    return found;
}

bool isLive (int pid)
{
    const auto status = statusOf ("/proc/" + std::to_string (pid));
    return status && status->state != 'Z';
}
} // namespace fixtures
