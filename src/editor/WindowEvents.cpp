/*
 * Compares the processor's outlines, patch list and messages with what the previous run recorded,
 * and emits a payload for each one that differs. Each record is updated before its event goes out.
 */
#include "editor/WindowEvents.h"

#include "editor/WindowPayloads.h"
#include "plugin/PluginProcessor.h"

namespace velmo::window
{
void WindowEvents::send (PluginProcessor& processor, bool visible, const Emit& emit)
{
    const auto emitIfVisible = [&] (const char* eventId, const juce::var& payload) {
        if (visible)
            emit (eventId, payload);
    };

    for (int layer = 0; layer < 2; ++layer)
    {
        // One copy serves both the version check and the payload, so they always agree.
        const auto copy = processor.patchLoader.getOutline (layer);
        if (copy.version != lastOutlineVersion[(size_t) layer])
        {
            lastOutlineVersion[(size_t) layer] = copy.version;
            emitIfVisible ("velmo_outline", outline (layer, copy));
        }
    }

    // This check compares text, so the list is built and serialised on every run, even while
    // hidden.
    const auto list = patches (processor.getWindowPatches());
    if (auto json = juce::JSON::toString (list, true); json != lastPatchesJson)
    {
        lastPatchesJson = std::move (json);
        emitIfVisible ("velmo_patches", list);
    }

    // Loaded once, so the value compared, stored and sent stays the same.
    if (const int version = processor.messagesVersion.load(); version != lastMessagesVersion)
    {
        lastMessagesVersion = version;
        emitIfVisible ("velmo_messages", messages (version, processor.getMessageParts()));
    }
}
} // namespace velmo::window
