#pragma once

#include <juce_core/juce_core.h>

namespace quv
{
// Replaces target with the bytes, or leaves it exactly as it was. The bytes go to a hidden
// temporary file in the target's folder (".<name>.<random hex>.part", so no listing of the
// target's kind shows it; the name is cut short where the whole would be longer than the folder
// allows, so it fits wherever the target's name fits), which must take every byte (a short
// write, such as a full disk or a file size limit gives, fails), is synced to disk and checked
// for its size, and is then renamed over the target: up to 5 attempts, 100 ms apart. The
// temporary file is removed on every failure. Any thread but the audio thread.
bool replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace quv
