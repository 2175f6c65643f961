#pragma once

#include "engine/Lfo.h"
#include "engine/VoiceSettings.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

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
    static constexpr std::array<const char*, numParameters> rawValueIds {
        "attack",       "release",        "output",        "patch_a",       "patch_b",      "balance",
        "b_pitch",      "start_a",        "start_b",       "loop_start_a",  "loop_end_a",   "xfade_a",
        "loop_start_b", "loop_end_b",     "xfade_b",       "drive",         "cutoff",       "resonance",
        "slope",        "keytrack",       "filter_env",    "filter_attack", "filter_decay", "lfo_rate",
        "lfo_sync",     "lfo_div",        "lfo_depth",     "lfo_shape",     "delay_time",   "delay_div",
        "delay_sync",   "delay_feedback", "delay_tone",    "delay_mix",     "rev_size",     "rev_decay",
        "rev_damping",  "rev_predelay",   "rev_lowcut",    "rev_mix"
    };

    // The place of a parameter id in rawValueIds; an unknown id does not compile.
    static consteval int rawIndex (std::string_view id)
    {
        for (size_t i = 0; i < rawValueIds.size(); ++i)
            if (id == rawValueIds[i])
                return (int) i;
        throw "unknown parameter id";
    }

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

    // This block's LFO settings from the parameters and the host's play head (tempo 120, stopped
    // and no position when there is no play head, as outside a render). Audio thread.
    velmo::LfoSettings lfoSettingsNow() const noexcept;

    // Once per block before the first chunk, and from prepareToPlay: the voices' per-block
    // settings and the targets of the nine voice ramps. Audio thread.
    void updateVoiceSettings() noexcept;

    // Once per chunk of at most 256 samples: the ten per-sample arrays of voiceSettings for block
    // samples chunkStart .. chunkStart + numSamples - 1, advancing the ramps and the LFO. Audio thread.
    void fillChunk (int chunkStart, int numSamples) noexcept;

    // prepareToPlay's part for the controls: every ramp set to 20 ms at the new rate and placed
    // on its target with no ramp left running, the LFO reset and its published cell cleared.
    // A rate that is not above 0 counts as 48 kHz. Host thread, while no block renders.
    void prepareControls (double sampleRate) noexcept;

    // Stores the LFO's phase and value for the editor; once per block after the last chunk.
    void publishLfo() noexcept;

    // The output ramp's target: the "output" control 12 dB down, as a gain (-42..-6 dB).
    float outputGainTarget() const noexcept;

    // The patch loader as the patch parameters' texts see it; null while it is not available.
    std::atomic<velmo::PatchLoader*> loaderForText { nullptr };
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numParameters> rawValues {};

    velmo::Lfo lfo;
    // Written by the audio thread once per block, read by the editor: see velmo::packLfoCell.
    std::atomic<uint64_t> lfoPhaseValue { 0 };

    VoiceSettings voiceSettings;

    // The millisecond clock of the gap rule; tests replace it.
    std::function<double()> clockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    // 20 ms ramps of the continuous controls (length 0, so jumping, until the first prepare).
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> outputGainRamp { 1.0f };
    juce::SmoothedValue<float> balanceRamp;   // -100..100
    juce::SmoothedValue<float> driveRamp;     // dB, 0..24
    juce::SmoothedValue<float> driveOnRamp;   // wet share of the drive, 0..1
    juce::SmoothedValue<float> cutoffRamp;    // log2 of Hz
    juce::SmoothedValue<float> resonanceRamp; // 0..0.75
    juce::SmoothedValue<float> keytrackRamp;  // 0..1
    juce::SmoothedValue<float> filterEnvRamp; // octaves, -8..8
    juce::SmoothedValue<float> slopeRamp;     // 0 = 2-pole .. 1 = 4-pole
    juce::SmoothedValue<float> lfoDepthRamp;  // octaves, 0..4

private:
    params::PatchText makePatchText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
