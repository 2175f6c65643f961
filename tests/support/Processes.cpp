#include "support/Processes.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fixtures
{
std::vector<ProcessEntry> liveProcesses()
{
    std::vector<ProcessEntry> processes;
    auto* proc = opendir ("/proc");
    while (auto* entry = proc != nullptr ? readdir (proc) : nullptr)
    {
        const int pid = std::atoi (entry->d_name);
        const auto folder = "/proc/" + std::string (entry->d_name);
        std::ifstream stat (folder + "/stat");
        std::string line;
        if (pid <= 0 || ! std::getline (stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
        const auto close = line.rfind (')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest (line.substr (close + 1));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (state == 'Z')
            continue;
        std::ifstream cmdline (folder + "/cmdline");
        processes.push_back ({ pid, parent, std::string (std::istreambuf_iterator<char> (cmdline), {}) });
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
} // namespace fixtures
