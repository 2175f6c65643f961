/*
 * Tracks which slider drags the page has started but not ended, through the relays' drag
 * callbacks, so that endOpen can close those parameters' change gestures when the page no longer
 * can.
 */
#include "editor/SliderGestures.h"

SliderGestures::~SliderGestures()
{
    forgetAll();
}

void SliderGestures::follow (juce::WebSliderRelay& relay, juce::RangedAudioParameter& parameter)
{
    followed.push_back ({ &relay, &parameter, false });
    relay.addListener (this);
}

void SliderGestures::endOpen()
{
    // The flag is cleared as it is read, so a second call, as from the destructor, ends no gesture
    // twice.
    for (auto& entry : followed)
        if (std::exchange (entry.open, false))
            entry.parameter->endChangeGesture();
}

void SliderGestures::forgetAll()
{
    endOpen();

    for (auto& entry : followed)
        entry.relay->removeListener (this);

    followed.clear();
}

void SliderGestures::sliderDragStarted (juce::WebSliderRelay* relay)
{
    if (auto* entry = find (relay))
        entry->open = true;
}

void SliderGestures::sliderDragEnded (juce::WebSliderRelay* relay)
{
    if (auto* entry = find (relay))
        entry->open = false;
}

SliderGestures::Followed* SliderGestures::find (juce::WebSliderRelay* relay)
{
    for (auto& entry : followed)
        if (entry.relay == relay)
            return &entry;

    return nullptr;
}
