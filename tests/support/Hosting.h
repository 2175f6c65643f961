#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a host's plug-in wrapper does before playback: tell the processor its rate and block
// size, then prepare it.
inline void prepareLikeAHost (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// Sets a parameter to a plain value as a host's automation would.
inline void setPlain (juce::AudioProcessorValueTreeState& parameters, const char* id, float plainValue)
{
    auto* parameter = parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
