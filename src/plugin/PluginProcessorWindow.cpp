// The processor's view of the patch library for the editor's payloads.

#include "plugin/PluginProcessor.h"

#include <algorithm>

velmo::window::PatchesInput PluginProcessor::getWindowPatches()
{
    velmo::window::PatchesInput input;
    input.names = patchLoader.getPatchNames();
    {
        const juce::SpinLock::ScopedLockType lock (patchLoader.namesLock);
        input.overLimit = patchLoader.overLimit;
    }

    const auto states = copySlotStates (patchLoader);
    std::copy (states.begin(), states.end(), input.status.begin());

    // One short hold per slot: the loader thread takes the same spin lock to mark a failure.
    for (size_t slot = 0; slot < input.reasons.size(); ++slot)
    {
        const juce::SpinLock::ScopedLockType lock (patchLoader.namesLock);
        input.reasons[slot] = patchLoader.reasons[slot];
    }

    input.control = { requestedSlot (0), requestedSlot (1) };
    const auto playing = velmo::resolveSlots (input.control[0], input.control[1], states);
    input.playing = { playing.first, playing.second };
    input.wanted = getRememberedPatchNames();
    return input;
}
