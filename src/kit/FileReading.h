#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quv
{
// Regular files only, after following symbolic links: a named pipe or a device named like the
// file wanted would pass an existence test and then block a read or never end it.
bool isRegularFile (const juce::File& file);

// Reads at most maxBytes of a regular file into data, even when the file has grown since its
// size was taken. The read goes in pieces of 1 MiB; stopRequested, when given, is asked before
// each piece, and a true answer ends the read as a failure. False when the file is not a
// regular file, cannot be opened, or the read was stopped. The file is opened without blocking
// and judged by what was opened, so nothing put in its place at any moment (a FIFO, a device)
// makes the reader wait.
bool readAtMost (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data,
                 const std::function<bool()>& stopRequested = {});
} // namespace quv
