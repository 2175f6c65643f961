#pragma once

#include <string>
#include <vector>

namespace fixtures
{
// A live process (zombies are left out) as /proc shows it.
struct ProcessEntry
{
    int pid = 0, parent = 0;
    std::string commandLine; // the arguments, each ended by a zero byte
};
std::vector<ProcessEntry> liveProcesses();

// The live processes whose parent is this one.
std::vector<int> childProcesses();
} // namespace fixtures
