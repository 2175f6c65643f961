#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <vector>

// The change gestures that the page's slider drags hold open, per parameter. JUCE's attachments
// end none when they are destroyed, and a page that reloads never sends the end of a drag it had
// started: the host would be left with an edit that begins and never ends, and the undo history
// would wait on it. endOpen() ends them.
//
// Threads: the message thread (the relays' events, the page's loads and the editor's lifetime).
class SliderGestures : private juce::WebSliderRelay::Listener
{
public:
    SliderGestures() = default;
    ~SliderGestures() override;

    // Follows the drags of relay, which is bound to parameter. Both outlive this object's use:
    // the editor calls forgetAll() before either goes.
    void follow (juce::WebSliderRelay& relay, juce::RangedAudioParameter& parameter);

    // Ends every gesture a drag left open.
    void endOpen();

    // Ends what is open and stops following.
    void forgetAll();

private:
    void sliderValueChanged (juce::WebSliderRelay*) override {}
    void sliderDragStarted (juce::WebSliderRelay* relay) override;
    void sliderDragEnded (juce::WebSliderRelay* relay) override;
    void initialUpdateRequested (juce::WebSliderRelay*) override {}

    struct Followed
    {
        juce::WebSliderRelay* relay;
        juce::RangedAudioParameter* parameter;
        bool open;
    };

    Followed* find (juce::WebSliderRelay* relay);

    std::vector<Followed> followed;
};
