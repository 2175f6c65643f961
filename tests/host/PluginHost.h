#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The two formats the product ships on Linux, and a loader for the built bundles.
enum class Format
{
    vst3,
    lv2
};

const char* formatName (Format format);

// Loads the built bundle of the format, prepared for stereo output at the given rate and block
// size; fails the calling test when it can't.
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, double sampleRate, int blockSize);
