#pragma once

#include "kit/History.h"
#include "kit/SoundFixtures.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace kittest
{
// One change gesture on a control, made as the page's relays make it: through a parameter
// attachment, begun on construction, moved with to(), closed with end().
class Gesture
{
public:
    explicit Gesture (juce::RangedAudioParameter& parameter) : attachment (parameter, [] (float) {})
    {
        attachment.beginGesture();
    }

    Gesture& to (float plainValue)
    {
        attachment.setValueAsPartOfGesture (plainValue);
        return *this;
    }

    void end() { attachment.endGesture(); }

private:
    juce::ParameterAttachment attachment;
};

// A real processor with its history listening, as the kit will register it.
struct HistoryFixture : ::testing::Test
{
    HistoryFixture() { processor.addListener (&history); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    float plain (const char* id) { return quv::captureExact (processor).at (id).value; }

    // One whole gesture through the given plain values.
    void drag (const char* id, std::initializer_list<float> plainValues)
    {
        Gesture gesture { parameter (id) };
        for (float v : plainValues)
            gesture.to (v);
        gesture.end();
    }

    PluginProcessor processor { juce::File() };
    quv::History history { processor };
};
} // namespace kittest
