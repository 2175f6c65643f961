/*
 * Binds the plug-in's parameters to a web page and keeps that page fed from a timer. Construction
 * puts one relay per control into the browser options, opens a browser from them, then attaches
 * the relays to their parameters and starts the timer. A tick sends the live events, and every
 * third one also polls the size and the bridge and sends the window events. When the page's
 * process ends, the browser is hidden and a message painted; a click then builds a new browser
 * from the same options, while restarts are left.
 */
#include "editor/PluginEditor.h"

#include "editor/NativeAnswer.h"
#include "editor/ProductNatives.h"
#include "editor/StoppedPage.h"
#include "editor/WindowPayloads.h"
#include "plugin/PluginProcessor.h"

namespace
{
// Relay and parameter are pushed together, so one index means the same control in both vectors,
// which attach relies on. The options refer to the relay itself; the unique_ptr keeps its address
// fixed while the vector grows.
template <typename Relay>
juce::WebBrowserComponent::Options addRelay (std::vector<std::unique_ptr<Relay>>& relays,
                                             std::vector<juce::RangedAudioParameter*>& parameters,
                                             juce::RangedAudioParameter& parameter,
                                             const juce::WebBrowserComponent::Options& options)
{
    relays.push_back (std::make_unique<Relay> (parameter.getParameterID()));
    parameters.push_back (&parameter);
    return options.withOptionsFrom (*relays.back());
}

// One attachment per relay, joining it to its parameter; it sends the parameter's value to the
// page at once. Undo comes from the kit's history, which follows the change gestures, so no
// attachment has an undo manager.
template <typename Attachment, typename Relay>
void attach (std::vector<std::unique_ptr<Attachment>>& attachments,
             const std::vector<std::unique_ptr<Relay>>& relays,
             const std::vector<juce::RangedAudioParameter*>& parameters)
{
    for (size_t i = 0; i < relays.size(); ++i)
        attachments.push_back (std::make_unique<Attachment> (*parameters[i], *relays[i], nullptr));
}
} // namespace

// Members are initialised in the header's order, not this list's. buildOptions already fills the
// relay vectors and calls the bridge, so pageOptions must stay declared after them.
PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      bridge (p.kit, p, *this),
      editorSize (p.kit, *this),
      pageOptions (buildOptions())
{
    openPage();

    attach (sliderAttachments, sliderRelays, sliderParameters);
    attach (toggleAttachments, toggleRelays, toggleParameters);
    attach (comboAttachments, comboRelays, comboParameters);
    for (size_t i = 0; i < sliderRelays.size(); ++i)
        sliderGestures.follow (*sliderRelays[i], *sliderParameters[i]);

    editorSize.setUp();
    startTimerHz (30);
}

PluginEditor::~PluginEditor()
{
    stopTimer();
    // The browser is destroyed before the bridge, being declared later, so the bridge must drop
    // its pointer first.
    bridge.setBrowser (nullptr);
    sliderGestures.forgetAll();
}

juce::WebBrowserComponent::Options PluginEditor::buildOptions()
{
    juce::WebBrowserComponent::Options options;

    // One relay per parameter, named by its id, in the layout's order: bool parameters are
    // toggles, choices combo boxes, everything else (ints too) sliders.
    for (auto* parameter : processor.getParameters())
    {
        // Bool and choice parameters are ranged parameters too, so the general cast must come last
        // or it would make sliders of them.
        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
            options = addRelay (toggleRelays, toggleParameters, *toggle, options);
        else if (auto* combo = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            options = addRelay (comboRelays, comboParameters, *combo, options);
        else if (auto* slider = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            options = addRelay (sliderRelays, sliderParameters, *slider, options);
    }

    // Registered in productFunctionNames' order.
    namespace natives = velmo::natives;
    auto& p = processor;
    const std::array<velmo::ProductFunction, productFunctionNames.size()> bodies {
        [&p] (const auto& args) { return natives::getPatches (p, args); },
        [&p] (const auto& args) { return natives::getMessages (p, args); },
        [this] (const auto& args) { return natives::getOutline ([this] (int layer) { return outlineMessage (layer); }, args); },
        [&p] (const auto& args) { return natives::pickPatch (p, args); },
        [&p] (const auto& args) { return natives::stepPatch (p, args); },
        [&p] (const auto& args) { return natives::randomize (p, args); },
        [] (const auto& args) { return natives::openWebsite (args); }
    };
    // Names and bodies pair up by index alone: an entry moved in one list must move in the other.
    for (size_t i = 0; i < bodies.size(); ++i)
        options = options.withNativeFunction (productFunctionNames[i], velmo::answerAtOnce (bodies[i]));

    // The backend and its user-data folder matter only where the web view is WebView2.
    const auto userData = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("com.morvask.velmo24.webview2");
    options = options.withNativeIntegrationEnabled()
                  .withBackend (juce::WebBrowserComponent::Options::Backend::webview2)
                  .withWinWebView2Options (juce::WebBrowserComponent::Options::WinWebView2{}.withUserDataFolder (userData));

    return bridge.addTo (options);
}

void PluginEditor::resized()
{
    if (browser != nullptr)
        browser->setBounds (getLocalBounds());

    editorSize.storeSize();
}

void PluginEditor::paint (juce::Graphics& g)
{
    if (stopped)
        velmo::window::paintStoppedPage (g, getLocalBounds(), { processor.kit.baseWidth, processor.kit.baseHeight }, restartsLeft > 0);
}

void PluginEditor::openPage()
{
    browser = std::make_unique<PageBrowser> (pageOptions);
    browser->onPageLeaving = [this] { sliderGestures.endOpen(); };
    browser->onPageStopped = [this] { showPageStopped(); };
    // A restart leaves the editor's size as it was, so no resized call would place the new
    // browser.
    browser->setBounds (getLocalBounds());
    addAndMakeVisible (*browser);
    bridge.setBrowser (browser.get());
    browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
}

void PluginEditor::showPageStopped()
{
    stopped = true;
    sliderGestures.endOpen();
    // This runs inside the browser's own callback, so the browser is only hidden here; restartPage
    // deletes it later. Once hidden, it also lets clicks through to the editor.
    browser->setVisible (false);
    setMouseCursor (restartsLeft > 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PluginEditor::restartPage()
{
    // Clicks on a running page's editor change nothing. With 3 restarts the count goes 3, 2, 1, 0,
    // so after the fourth stop the message stays and clicks return here.
    if (! stopped || restartsLeft == 0)
        return;

    --restartsLeft;
    stopped = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // The old browser goes first, so that every relay is free to follow the new one.
    bridge.setBrowser (nullptr);
    browser.reset();
    openPage();
    repaint();
}

void PluginEditor::mouseUp (const juce::MouseEvent&)
{
    restartPage();
}

void PluginEditor::timerCallback()
{
    sendPlayheads();
    sendLfo();
    sendEnvelopes();

    ++tickCount;

    // Counted before the test, so the window work first runs on tick 3, about 100 ms after the
    // start, then on 6, 9 and so on.
    if (tickCount % 3 == 0)
    {
        editorSize.poll();
        bridge.poll();
        sendWindowEvents();
    }
}

juce::var PluginEditor::outlineMessage (int layer) const
{
    return velmo::window::outline (processor, layer);
}

velmo::window::WindowEvents::Emit PluginEditor::emitter()
{
    // The browser is used without a null check, so callers test for it first, as both senders
    // below do.
    return [this] (const juce::Identifier& eventId, const juce::var& payload) {
        browser->emitEventIfBrowserIsVisible (eventId, payload);
    };
}

void PluginEditor::sendWindowEvents()
{
    if (browser != nullptr)
        windowEvents.send (processor, browser->isVisible(), emitter());
}

void PluginEditor::sendLive (LiveSend send)
{
    // isVisible is the browser's own flag, which showPageStopped clears; it does not tell whether
    // the editor around it is showing.
    if (browser != nullptr)
        (liveEvents.*send) (processor, browser->isVisible(), emitter());
}

void PluginEditor::sendPlayheads() { sendLive (&velmo::window::LiveEvents::sendPlayheads); }
void PluginEditor::sendLfo() { sendLive (&velmo::window::LiveEvents::sendLfo); }
void PluginEditor::sendEnvelopes() { sendLive (&velmo::window::LiveEvents::sendEnvelopes); }
