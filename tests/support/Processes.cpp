#include "support/Processes.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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

// What /proc/<pid>/stat says of a process; nothing when it has gone.
std::optional<Status> statusOf (const std::string& folder)
{
    std::ifstream stat (folder + "/stat");
    std::string line;
    if (! std::getline (stat, line))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest (line.substr (close + 1));
    Status status;
    rest >> status.state >> status.parent;
    return status;
}
} // namespace

std::vector<ProcessEntry> liveProcesses()
{
    std::vector<ProcessEntry> processes;
    auto* proc = opendir ("/proc");
    while (auto* entry = proc != nullptr ? readdir (proc) : nullptr)
    {
        const int pid = std::atoi (entry->d_name);
        const auto folder = "/proc/" + std::string (entry->d_name);
        const auto status = pid > 0 ? statusOf (folder) : std::nullopt;
        if (! status || status->state == 'Z')
            continue;
        std::ifstream cmdline (folder + "/cmdline");
        processes.push_back ({ pid, status->parent, std::string (std::istreambuf_iterator<char> (cmdline), {}) });
    }
    if (proc != nullptr)
        closedir (proc);
    return processes;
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
        std::ifstream file ("/proc/" + std::to_string (process.pid) + "/environ");
        std::string variable;
        while (std::getline (file, variable, '\0'))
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
