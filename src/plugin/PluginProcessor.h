#pragma once

#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace velmo
{
class PatchLoader;
}

// The plug-in instance: owns the parameters, the sound engine and the patch library.
// Threads: the host creates and destroys it on its main thread; the render thread calls
// processBlock; any host thread may ask parameter texts.
class PluginProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numParameters = 40;

    // The order of rawValues, shared by every reader.
    static const std::array<const char*, numParameters> rawValueIds;

    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // The raw value of one parameter, by its place in rawValueIds.
    float raw (int index) const noexcept { return rawValues[(size_t) index]->load (std::memory_order_relaxed); }

    // The patch loader as the patch parameters' texts see it; null while it is not available.
    std::atomic<velmo::PatchLoader*> loaderForText { nullptr };
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numParameters> rawValues {};

    // The millisecond clock of the gap rule; tests replace it.
    std::function<double()> clockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

private:
    params::PatchText makePatchText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
