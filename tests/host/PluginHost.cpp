/*
 * Scans the built bundle of one format, creates the first plug-in type found in it and readies
 * that instance for playback. Either failure is recorded against the running test without stopping
 * it, and gives null, so callers must check the result.
 */
#include "host/PluginHost.h"

#include <gtest/gtest.h>

const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, double sampleRate, int blockSize)
{
    // One format object per process, as a host keeps them: instances may rely on it.
    static juce::VST3PluginFormat vst3;
    static juce::LV2PluginFormat lv2;
    // The cast gives both branches a common base pointer; the two format classes are otherwise
    // unrelated types.
    juce::AudioPluginFormat* host = format == Format::vst3 ? static_cast<juce::AudioPluginFormat*> (&vst3) : &lv2;
    const juce::String bundle = format == Format::vst3 ? VELMO_VST3_BUNDLE : VELMO_LV2_BUNDLE;

    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile (found, bundle);
    if (found.isEmpty())
    {
        ADD_FAILURE() << "no plug-in found in " << bundle;
        return {};
    }

    juce::String error;
    auto instance = host->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not load " << bundle << ": " << error;
        return {};
    }

    // Buses are enabled before prepareToPlay, so the plug-in prepares for its final layout.
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
