#pragma once

#include "engine/VoiceRig.h"
#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// A processor at 48 kHz with a looped 480 Hz sine on both layers, its own clock and, unless a
// test turns them on, no delay or reverb in the output.
class ProcessorRig : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    ProcessorRig()
    {
        processor.clockMs = [this] { return nowMs; };
        set ("delay_mix", 0.0f);
        set ("rev_mix", 0.0f);
        set ("attack", 1.0f);
        prepareLikeAHost (processor, rate, 512);
        // The loader found no patches and gave both layers the empty sample; these come after it.
        for (auto* layer : { &processor.liveSamplesA, &processor.liveSamplesB })
            layer->take (stereoSine().release());
    }

    // A looped 480 Hz stereo sine, one second at 48 kHz (a whole number of periods in the loop).
    static std::unique_ptr<velmo::Sample> stereoSine()
    {
        return voicetest::makeSample ([] (int, int i) { return 0.5f * (float) std::sin (2.0 * voicetest::pi * 480.0 * i / rate); },
                                      2, 48000, { 9600, 48000, 0 });
    }

    void set (const char* id, float plainValue) { setPlain (processor.parameters, id, plainValue); }

    juce::AudioBuffer<float> render (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    static juce::MidiBuffer noteOn (int position, int note = 60)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), position);
        return midi;
    }

    int activeVoices() const
    {
        return (int) std::count_if (processor.voices.begin(), processor.voices.end(),
                                    [] (const SynthVoice* v) { return v->isVoiceActive(); });
    }

    static int firstNonZero (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! juce::exactlyEqual (buffer.getSample (0, i), 0.0f))
                return i;
        return -1;
    }

    juce::TemporaryFile noPatches;
    PluginProcessor processor { noPatches.getFile() };
    double nowMs = 1000.0; // the processor's clock; it stands still unless a test moves it
};
