#pragma once

#include "editor/LiveEvents.h"
#include "editor/PageBrowser.h"
#include "editor/SliderGestures.h"
#include "editor/WindowEvents.h"
#include "kit/EditorSize.h"
#include "kit/WebBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <memory>
#include <vector>

class PluginProcessor;

// The plug-in's editor: one web view showing the embedded page, every parameter bound to the page
// through JUCE's relays and attachments, the product's and the kit's native functions, and a
// 30 Hz timer.
//
// The relays come before the browser and the attachments after it, so that destruction removes
// the attachments, then the browser, then the relays.
//
// Threads: the message thread only (construction, destruction, resizing, the timer and every
// native function).
class PluginEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void resized() override;

    // The stopped page's message (paintStoppedPage) once the web view's process has ended;
    // nothing before, when the browser covers the editor.
    void paint (juce::Graphics& g) override;

    // A click on the stopped page's message starts a new web view, while the editor has starts
    // left (pageRestarts).
    void mouseUp (const juce::MouseEvent& event) override;

    // How many times one editor starts its page again after its web view's process ended. Some
    // hosts keep an editor for the whole session (they only hide it when it is closed), so the
    // page must come back without a new editor; the limit keeps a page that cannot live (memory
    // running short, say) from being started again and again.
    static constexpr int pageRestarts = 3;

    // The product's native functions, in the order they are registered.
    static constexpr std::array<const char*, 7> productFunctionNames {
        "velmo_get_patches", "velmo_get_messages", "velmo_get_outline", "velmo_pick_patch",
        "velmo_step_patch",  "velmo_randomize",    "velmo_open_website"
    };

    // The live events of every tick; each does nothing without a browser.
    void sendPlayheads();
    void sendLfo();
    void sendEnvelopes();

    // What the live events sent last, and the ticks so far (read by tests).
    const velmo::window::LiveEvents& liveSent() const { return liveEvents; }
    int ticks() const { return tickCount; }

    // Whether the window's size has had its one re-application (read by tests).
    bool sizeSettled() const noexcept { return editorSize.isDone(); }

    // Whether the web view's process has ended, so that the editor shows its message in place
    // of the page (read by tests).
    bool pageStopped() const noexcept { return stopped; }

    // A layer's outline object (layer 0 or below A, any other B), from a copy taken under the
    // loader's outline lock.
    juce::var outlineMessage (int layer) const;

    // The 10 Hz window events: outlines, patch list and notices, each when it changed.
    void sendWindowEvents();

    // What the window events sent last (read by tests).
    const velmo::window::WindowEvents& lastSent() const { return windowEvents; }

private:
    // 30 Hz: the live events first, then every third tick the window work.
    void timerCallback() override;

    // Makes the browser from the options and loads the page in it.
    void openPage();

    // Starts a new web view on the page in place of the one whose process ended, when starts are
    // left; nothing otherwise.
    void restartPage();

    // The page has gone with the web view's process: the editor hides the browser, which stops
    // every event to the page, ends the drags the page left open, and paints its message.
    void showPageStopped();

    // Each send does nothing without a browser.
    using LiveSend = void (velmo::window::LiveEvents::*) (const PluginProcessor&, bool, const velmo::window::LiveEvents::Emit&);
    void sendLive (LiveSend send);
    // Emits through the browser, which drops events while it is hidden.
    velmo::window::WindowEvents::Emit emitter();

    // The web view's options: the relays, the product's functions, native integration, the
    // WebView2 settings, then the kit's page and functions.
    juce::WebBrowserComponent::Options buildOptions();

    PluginProcessor& processor;
    velmo::window::LiveEvents liveEvents;
    int tickCount = 0; // 30 Hz ticks since the editor was made; every third one is a 10 Hz tick
    bool stopped = false; // from the end of the web view's process until the page is started again
    int restartsLeft = pageRestarts;

    std::vector<std::unique_ptr<juce::WebSliderRelay>> sliderRelays;
    std::vector<std::unique_ptr<juce::WebToggleButtonRelay>> toggleRelays;
    std::vector<std::unique_ptr<juce::WebComboBoxRelay>> comboRelays;
    // The parameter each relay is made for, in the relays' order.
    std::vector<juce::RangedAudioParameter*> sliderParameters, toggleParameters, comboParameters;
    SliderGestures sliderGestures;
    velmo::window::WindowEvents windowEvents;

    quv::WebBridge bridge;
    quv::EditorSize editorSize;
    // Every browser is made from these, so that a new one is bound to the same relays, functions
    // and page: each relay follows the browser that is alive (JUCE's web-view lifetime listener).
    juce::WebBrowserComponent::Options pageOptions;
    std::unique_ptr<PageBrowser> browser;

    std::vector<std::unique_ptr<juce::WebSliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::WebToggleButtonParameterAttachment>> toggleAttachments;
    std::vector<std::unique_ptr<juce::WebComboBoxParameterAttachment>> comboAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
