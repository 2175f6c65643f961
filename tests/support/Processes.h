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

// This process's children that have ended but were never reaped (zombies, "<defunct>").
std::vector<int> zombieChildren();

// The live processes descended from pid: its children, theirs, and so on.
std::vector<int> descendantsOf (int pid);

// The live processes other than this one whose environment holds entry ("NAME=value").
std::vector<int> othersWithEnvironment (const std::string& entry);

// Whether the process exists and is not a zombie.
bool isLive (int pid);
} // namespace fixtures
