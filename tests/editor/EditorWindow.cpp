/*
 * Opens the plug-in's editor in a desktop window and drives the page in its web view by script.
 * Scripts answer asynchronously, so evaluateIn pumps until the callback has run and hands the
 * result back as a return value; the other waits poll the page through it. Page events are
 * gathered in a list kept on the page's window object, which call() searches for the completion of
 * a native function it invoked. The browser must not be used after close(), which destroys the
 * editor that owns it.
 */
#include "EditorWindow.h"
#include "editor/PluginEditor.h"

namespace fixtures
{
EditorWindow::EditorWindow (PluginProcessor& processor)
    : editorComponent (processor.createEditor())
{
    editorComponent->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editorComponent->setVisible (true);
}

EditorWindow::~EditorWindow()
{
    close();
}

void EditorWindow::close()
{
    // Resetting an empty pointer does nothing, so the destructor may follow an explicit close.
    editorComponent.reset();
}

juce::WebBrowserComponent& EditorWindow::browser()
{
    // Relies on the web view being the editor's first child; the cast is dereferenced unchecked.
    return *dynamic_cast<juce::WebBrowserComponent*> (editorComponent->getChildComponent (0));
}

juce::var evaluateIn (juce::WebBrowserComponent& browser, const juce::String& script)
{
    // Shared with the callback, which may come after this returns (a result that never came in
    // time, or one JUCE hands to the wrong caller).
    struct Outcome
    {
        bool finished = false;
        juce::var value;
    };
    const auto outcome = std::make_shared<Outcome>();
    browser.evaluateJavascript (script, [outcome] (juce::WebBrowserComponent::EvaluationResult result) {
        if (const auto* got = result.getResult())
            outcome->value = *got;
        // Set for a failed script too, so an error ends the wait at once and leaves the value
        // void, just as a timeout does.
        outcome->finished = true;
    });
    pumpUntil ([&] { return outcome->finished; });
    return outcome->value;
}

bool waitForPageReady (juce::WebBrowserComponent& browser, int timeoutMs)
{
    return pumpUntil ([&] {
        return evaluateIn (browser, "performance.getEntriesByName ('velmo-ready').length").toString() == "1";
    }, timeoutMs);
}

juce::var EditorWindow::evaluate (const juce::String& script)
{
    return evaluateIn (browser(), script);
}

bool EditorWindow::waitForPage (int timeoutMs)
{
    // The address is compared as well because a blank page also reports "complete".
    const auto ready = "complete " + juce::WebBrowserComponent::getResourceProviderRoot();
    return pumpUntil ([&] {
        const auto state = evaluate ("document.readyState + ' ' + location.href").toString();
        if (state == ready)
            return true;
        pumpFor (20);
        return false;
    }, timeoutMs);
}

void EditorWindow::collect (const juce::String& eventId)
{
    // The list doubles as the mark that a listener exists, so repeated calls neither record an
    // event twice nor drop earlier ones.
    evaluate ("window.__events = window.__events || {}; if (! window.__events['" + eventId + "']) {"
              " window.__events['" + eventId + "'] = [];"
              " window.__JUCE__.backend.addEventListener('" + eventId + "', e => window.__events['" + eventId + "'].push(e)); }"
              " 0");
}

juce::Array<juce::var> EditorWindow::collected (const juce::String& eventId)
{
    const auto list = evaluate ("(window.__events && window.__events['" + eventId + "']) || []");
    return list.isArray() ? *list.getArray() : juce::Array<juce::var>();
}

juce::var EditorWindow::call (const juce::String& name, const juce::String& argumentsJson)
{
    // Listening has to start before the invocation, or a quick completion would be missed.
    collect ("__juce__complete");
    // Old completions stay in the list, so each call needs an id of its own to find its answer.
    const auto id = juce::String (nextCallId++);
    evaluate ("window.__JUCE__.backend.emitEvent('__juce__invoke', { name: " + juce::JSON::toString (name)
              + ", params: " + argumentsJson + ", resultId: " + id + " }); 0");

    juce::var answer;
    pumpUntil ([&] {
        for (const auto& completion : collected ("__juce__complete"))
            if (completion["promiseId"].toString() == id)
            {
                answer = completion["result"];
                return true;
            }
        return false;
    });
    return answer;
}

bool EditorWindow::zoomTo (int zoom)
{
    call ("quv_setZoom", "[" + juce::String (zoom) + "]");
    // At 150 the page must report an inner width of 1404 and "scale(1.5)"; at 100 the transform
    // must be empty.
    const auto transform = zoom == 100 ? juce::String() : "scale(" + juce::String (zoom / 100.0) + ")";
    return pumpUntil ([&] {
        return evaluate ("innerWidth").toString().getIntValue() == 936 * zoom / 100
            && evaluate ("document.body.style.transform").toString() == transform;
    }) && waitForDrawing();
}

bool EditorWindow::passTicks (int ticks)
{
    const auto& editor = dynamic_cast<PluginEditor&> (*editorComponent);
    const int from = editor.ticks();
    // The closing evaluation makes the result false if the page no longer answers after the ticks.
    return pumpUntil ([&] { return editor.ticks() - from >= ticks; }) && ! evaluate ("0").isVoid();
}

bool EditorWindow::waitForDrawing()
{
    // A frame callback runs before its frame is painted, so the nested one marks that the first
    // frame has passed.
    evaluate ("window.__drawn = false; requestAnimationFrame (() => requestAnimationFrame (() => window.__drawn = true)); 0");
    const auto framed = pumpUntil ([this] { return evaluate ("window.__drawn").equals (true); });
    pumpFor (100);
    return framed;
}

void EditorWindow::emitFromPage (const juce::String& eventId, const juce::String& payloadJson)
{
    // The page's events and the script's result come back through one channel in order, so the
    // editor has had the event once the result is here.
    evaluate ("window.__JUCE__.backend.emitEvent(" + juce::JSON::toString (eventId) + ", " + payloadJson + "); 0");
}
} // namespace fixtures
