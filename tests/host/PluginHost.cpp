#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

const char* formatName (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (Format format, double sampleRate, int blockSize)
{
    // One format object per process, as a host keeps them: instances may rely on it.
    static juce::VST3PluginFormat vst3;
    static juce::LV2PluginFormat lv2 = [] {
        // The LV2 host also loads every bundle in ~/.lv2, where the run command installs velmo24
        // under the same URI, which would hide the built bundle; a home of its own avoids that.
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmo24-host-test-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        return juce::LV2PluginFormat();
    }();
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

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
