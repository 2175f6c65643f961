#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

class PluginProcessor;

namespace velmo::window
{
// The editor's 10 Hz window events: "velmo_outline" per layer when its version changed,
// "velmo_patches" when its one-line JSON text changed and "velmo_messages" when the processor's
// messagesVersion moved. Each editor holds one, so a new editor sends all of them at its first run.
// Message thread.
class WindowEvents
{
public:
    using Emit = std::function<void (const juce::Identifier& eventId, const juce::var& payload)>;

    // One run. Events are emitted only while visible; the last-sent values advance either way,
    // so what changed while hidden reaches the page with its next change.
    void send (PluginProcessor& processor, bool visible, const Emit& emit);

    // What the last run sent (or would have sent while hidden); -1 and empty before the first.
    std::array<int, 2> lastOutlineVersion { -1, -1 };
    juce::String lastPatchesJson;
    int lastMessagesVersion = -1;
};
} // namespace velmo::window
