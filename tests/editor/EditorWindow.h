#pragma once

#include "plugin/PluginProcessor.h"
#include "support/Waits.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fixtures
{
// The result of a script in the web view; void when it failed or gave nothing.
juce::var evaluateIn (juce::WebBrowserComponent& browser, const juce::String& script);

// Waits until the page has set its "velmo-ready" mark (once per load); false after the timeout.
bool waitForPageReady (juce::WebBrowserComponent& browser, int timeoutMs = waits::pageMs);

// The processor's editor, made as a host makes it (createEditor), shown in a window of its own
// on the desktop, and closed (deleted) when this goes. The page is reached only through
// window.__JUCE__: scripts, backend events, and native calls made as JUCE's frontend makes them.
class EditorWindow
{
public:
    explicit EditorWindow (PluginProcessor& processor);
    ~EditorWindow();

    juce::AudioProcessorEditor& editor() { return *editorComponent; }
    juce::WebBrowserComponent& browser();

    // Waits until the page has loaded at the provider's root; false after the timeout.
    bool waitForPage (int timeoutMs = waits::pageMs);

    // The result of a script in the editor's web view (evaluateIn).
    juce::var evaluate (const juce::String& script);

    // Calls a native function with the arguments (a JSON array) and waits for its answer.
    juce::var call (const juce::String& name, const juce::String& argumentsJson = "[]");

    // Collects the backend event eventId in the page, in window.__events[eventId].
    void collect (const juce::String& eventId);
    // What was collected so far.
    juce::Array<juce::var> collected (const juce::String& eventId);

    // Sends a backend event from the page to the editor, and waits until the editor has had it.
    void emitFromPage (const juce::String& eventId, const juce::String& payloadJson);

    // Sets the kit's zoom (100, 150 or 200) and waits until the window has its new size, the body
    // its scale, and the page has drawn itself at it; false after the timeout.
    bool zoomTo (int zoom);

    // Waits until the editor has ticked this many more times; what those ticks sent has then
    // reached the page (its events and the scripts' answers share one channel, in order).
    bool passTicks (int ticks);

    // Waits two animation frames after the last change (by then the web view has drawn it) and a
    // little more for the X server to show it; false when the frames never came.
    bool waitForDrawing();

    // Closes the editor now.
    void close();

private:
    std::unique_ptr<juce::AudioProcessorEditor> editorComponent;
    int nextCallId = 1000000; // above the ids JUCE's frontend gives its own calls
};

// Counts the change gestures the processor reports, per parameter index.
struct GestureCounter : juce::AudioProcessorListener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends;
};
} // namespace fixtures
