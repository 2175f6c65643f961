#pragma once

#include "kit/Kit.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <optional>
#include <vector>

namespace quv
{
// The kit's side of the editor page: the resource provider that serves the embedded page, the
// kit's 13 native functions (presets, undo and redo, A/B, parameter reset, editor size and zoom)
// and the kit state the page's toolbar shows, sent as the event "quv_kitState" when it changes.
//
// Every native function answers the kit state at once. A call with arguments it cannot use
// changes nothing and answers the kit state with an "error" text; so do a failed save or delete.
//
// Threads: the message thread only (JUCE calls native functions and the resource provider there,
// and the editor's timer calls poll()). The manager's lock and the A/B lock are taken one at a
// time, inside state() and the kit operations.
class WebBridge
{
public:
    // What a kit native does with the call's arguments; a void answer stands for the kit state.
    using Function = std::function<juce::var (const juce::Array<juce::var>&)>;

    // Made inside the editor's constructor; the preset list is read once here.
    WebBridge (Kit& kit, juce::AudioProcessor& processor, juce::AudioProcessorEditor& editor);

    // The options with the page's resource provider and the kit's 13 native functions added.
    juce::WebBrowserComponent::Options addTo (juce::WebBrowserComponent::Options options);

    // The options with one native function added that answers what function answers, or the
    // kit state when that is void.
    juce::WebBrowserComponent::Options action (juce::WebBrowserComponent::Options options,
                                               const juce::Identifier& name, Function function);

    // The kit state: "presets", "current", "modified", "canUndo", "canRedo", "ab", "windowMode",
    // "zoom", "version", "name", in this order.
    juce::var state() const;

    // The editor's timer calls this at 10 Hz: emits "quv_kitState" when the state's one-line JSON
    // text changed since the last poll and the browser is visible. The text is kept even while
    // the browser is hidden, so a change made meanwhile is sent with the next one.
    void poll();

    // The editor sets the browser once it has made it, and clears it first when it is destroyed.
    void setBrowser (juce::WebBrowserComponent* newBrowser) noexcept { browser = newBrowser; }

    // The page: "/" and "/index.html" give the embedded document as "text/html", every other
    // path nothing.
    static std::optional<juce::WebBrowserComponent::Resource> pageResource (const juce::String& path);

private:
    // One native function per kind of argument list; each refuses other arguments with its text.
    Function noArguments (std::function<juce::var()> body);
    Function oneText (const juce::String& refusal, std::function<juce::var (const juce::String&)> body);
    Function wholeNumbers (int count, std::function<juce::var (const std::vector<int>&)> body);

    // The kit state with "error" added last; the plain kit state when the text is empty.
    juce::var stateWithError (const juce::String& error) const;
    // Answers a save or delete: its failure text as "error".
    juce::var refreshAfter (const juce::Result& result);

    void stepPreset (int step);
    void resetParameter (const juce::String& id);
    void setEditorSize (int newWidth, int newHeight);
    void setZoom (int percent);

    Kit& kit;
    juce::AudioProcessor& processor;
    juce::AudioProcessorEditor& editor;
    juce::WebBrowserComponent* browser = nullptr;
    std::vector<PresetManager::Info> presets; // refreshed by "quv_kitState", save and delete
    juce::String lastStateJson;
};
} // namespace quv
