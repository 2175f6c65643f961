#pragma once

#include "editor/PatchesInput.h"
#include "engine/Delay.h"
#include "engine/Lfo.h"
#include "engine/Limiter.h"
#include "engine/Reverb.h"
#include "engine/Synth.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceSettings.h"
#include "kit/Kit.h"
#include "kit/PresetExtras.h"
#include "patches/LiveSamples.h"
#include "patches/PatchNote.h"
#include "patches/PatchLoader.h"
#include "plugin/MessageThreadHold.h"
#include "plugin/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace velmo
{
class PatchLoader;
}

// The plug-in instance: owns the parameters, the sound engine and the patch library.
// Threads: the host creates and destroys it on its main thread; the render thread calls
// processBlock, or processBlockBypassed while the host bypasses it; any host thread may ask
// parameter texts. Presets carry the patch note as their extras text.
class PluginProcessor : public juce::AudioProcessor, public quv::PresetExtras
{
public:
    static constexpr int numParameters = 40;
    static constexpr int numVoices = 24;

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

    // The patch folder is the fixed one; tests hand in a folder of their own.
    explicit PluginProcessor (juce::File patchFolder = velmo::patchFolder());
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    // The host's bypass: held notes end through their 5 ms fade tails, the output (effect tails
    // included) fades to silence, where any tail still sounding stops, and the sample hand-off,
    // the published words, the pedals and the block timing keep running. Render thread, in place
    // of processBlock.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    void reset() override;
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

    // Preset hooks. Each returns at once, touching nothing declared after the loader, while the
    // loader is not available: the kit matches the factory presets while the processor is still
    // being built. The pending result is one slot keyed by the extras text, so a hook call for
    // another preset between a load's adjustPresetValues and its presetExtrasLoaded (a factory
    // matching on another thread, say) makes that load publish no notices.
    // The note of the patches that play now; a remembered name wins while its slot is requested.
    juce::String savePresetExtras() const override;
    // Moves "patch_a" and "patch_b" to the slots the note names and keeps the result pending.
    void adjustPresetValues (const juce::String& extras, quv::Snapshot& values) const override;
    // Publishes the pending notices when they belong to this preset (none otherwise) and
    // raises messagesVersion by one at every load.
    void presetExtrasLoaded (const juce::String& extras) override;

    // Layer A's, then layer B's remembered name, each "" unless its slot is still requested.
    std::array<juce::String, 2> getRememberedPatchNames() const;
    // A copy of the notices of the last preset load.
    std::vector<velmo::patchNote::MessageParts> getMessageParts() const;
    // The editor's choice of a layer's patch (layer 0 or 1): one host-visible, undoable change,
    // even onto the slot already held; then the layer forgets its remembered name.
    void setPatchControl (int layer, int slot);
    // The patch library as the editor shows it, read part by part (the loader may move on
    // between two parts); scans the patch folder first if that has not happened yet. Message thread.
    velmo::window::PatchesInput getWindowPatches();

    // A layer's requested slot: its patch parameter rounded (ties to even) and clamped to 0..255.
    int requestedSlot (int layer) const noexcept;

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

    // fillChunk for a chunk in which no voice reads the arrays (every voice idle and no note
    // starting): the ramps and the LFO move on as fillChunk would move them. Audio thread.
    void skipChunk (int chunkStart, int numSamples) noexcept;

    // prepareToPlay's part for the controls: every ramp set to 20 ms at the new rate and placed
    // on its target with no ramp left running, the LFO reset and its published cell cleared.
    // A rate that is not above 0 counts as 48 kHz. Host thread, while no block renders.
    void prepareControls (double sampleRate) noexcept;

    // Stores the LFO's phase and value for the editor; once per block after the last chunk.
    void publishLfo() noexcept;

    // The output ramp's target: the "output" control 12 dB down, as a gain (-42..-6 dB).
    float outputGainTarget() const noexcept;

    // The delay's and the reverb's per-block targets from the parameters (and the host tempo,
    // which is kept in hostBpm). Audio thread, and prepareToPlay.
    void updateDelay() noexcept;
    void updateReverb() noexcept;

    // The delay, then the reverb, each with this block's targets, in place on one or two
    // channels (none when left is null). Returns the larger of the two block peaks. Audio thread.
    float applyEffects (float* left, float* right, int numSamples) noexcept;

    // Scales the buffer by the output control through its ramp. Audio thread.
    void applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept;

    // Silences every voice and fade tail at once. Audio thread, prepareToPlay, destructor.
    void allSoundOff() noexcept;

    // Takes new samples of both layers and gives voiceSettings each layer's current one.
    void updateSamples() noexcept;

    // One word per voice for the editor's filter-envelope view.
    void publishEnvelopes() noexcept;

    // The patch loader as the patch parameters' texts see it; null while it is not available.
    std::atomic<velmo::PatchLoader*> loaderForText { nullptr };
    // Patch texts running on host threads; the destructor waits for it to fall to zero after it
    // cleared loaderForText, so no host thread touches a destroyed loader.
    mutable std::atomic<int> textReaders { 0 };
    // Held by the destructor when it runs off the message thread (hosts may delete an instance
    // on any thread), from the end of its body until the parameter state is gone: the state's
    // timer calls back on the message thread, and stopping it does not wait for a running call.
    MessageThreadHold teardownHold;
    juce::AudioProcessorValueTreeState parameters;
    quv::Kit kit; // presets, undo, A/B compare, the editor size and the kit's part of the saved state
    const std::array<std::atomic<float>*, numParameters> rawValues;

    velmo::Delay delay;
    velmo::Reverb reverb;
    velmo::Limiter limiter;
    std::atomic<double> latencySeconds { 0.001 }; // the limiter's look-ahead, for the tail report
    double silentSeconds = 0.0;                   // tail detector: time without sound so far
    bool tailsCleared = true;                     // tail detector: effects cleared since the last sound
    // Idle stretches skip the work nobody hears: chunks in which no voice sounds skip the control
    // arrays, and silent blocks after the tail detector cleared the effects skip the effects'
    // work over zeros. Tests turn this off to compare with everything run over the silence.
    bool skipIdleWork = true;
    std::atomic<double> hostBpm { 120.0 };        // host tempo as last seen (audio thread writes)

    velmo::Lfo lfo;
    // Written by the audio thread once per block, read by the editor: see velmo::packLfoCell.
    std::atomic<uint64_t> lfoPhaseValue { 0 };
    // One filter-envelope word per voice, written once per block, read by the editor.
    std::array<std::atomic<uint32_t>, numVoices> envelopeWords {};

    velmo::PatchLoader patchLoader;

    // The patch bookkeeping. noticeLock guards the three members after it and is a leaf lock:
    // held only while they are copied or assigned and the two patch values read; the loader's
    // names, its locks and every parameter change come before or after it, never inside it.
    mutable juce::CriticalSection noticeLock;
    // Per layer (0 A, 1 B): a wanted patch that is not installed, and the slot its patch
    // parameter held when the name was remembered (-1 with no name).
    struct RememberedName
    {
        juce::String name;
        int slot = -1;
    };
    std::array<RememberedName, 2> rememberedNames;
    std::vector<velmo::patchNote::MessageParts> noticeParts; // of the last preset load
    std::atomic<int> messagesVersion { 0 };                  // +1 at every preset load; polled without the lock
    // What the last adjustPresetValues computed, for the presetExtrasLoaded of the same text.
    struct PendingPreset
    {
        juce::String extrasKey;
        velmo::patchNote::PresetResult result;
        bool valid = false;
    };
    mutable PendingPreset pendingPreset;

    velmo::LiveSamples liveSamplesA { 0 };
    velmo::LiveSamples liveSamplesB { 1 };
    VoiceSettings voiceSettings;
    Synth synth;
    std::array<SynthVoice*, numVoices> voices {}; // the synthesiser's voices, voice 0 first

    // The millisecond clock of the gap rule; tests replace it.
    std::function<double()> clockMs { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    std::atomic<bool> resetRequested { false }; // set by reset(), taken by the next block
    double lastProcessMs = -1.0;                // clock at the end of the last block; -1: none yet
    double lastBlockMs = 0.0;                   // length of the last block

    // The host bypass's fade: the output gain, stepped down while bypassed and back up after.
    struct BypassFade
    {
        bool engaged = false;       // the voices were stopped for this bypass
        double gain = 1.0;          // 1 at full level, 0 when faded out
        double step = 1.0 / 240.0;  // gain removed per sample while bypassed
        double fadeSamples = 240.0; // 5 ms at the current rate
        bool finished = false;      // the gain reached 0 and the effects were cleared
    } bypassFade;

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
    velmo::PatchLoader::Parameters loaderParameters() const;
    // The note naming slotA and slotB, scanned names or not; a layer's remembered name stands
    // for its slot while that slot is requested. Callers ask for the names first, so the folder
    // is scanned by then.
    juce::String patchNoteFor (velmo::PatchLoader& loader, int slotA, int slotB) const;

    std::array<std::atomic<float>*, numParameters> findRawValues();
    struct LoaderForText;
    // A copy of the loader's 256 slot states, so one resolution sees one consistent list.
    static std::vector<velmo::SlotState> copySlotStates (const velmo::PatchLoader& loader);

    // Clears the effects and the tail detector: on a reset, a gap, or at the end of a bypass fade.
    void clearEffects() noexcept;
    // Delay, reverb, output level and limiter over the whole buffer; returns the larger of the
    // delay's and the reverb's peaks for the tail detector.
    float processEffects (juce::AudioBuffer<float>& buffer) noexcept;
    // Moves bypassFade.gain by gainPerSample before each sample (kept within 0..1) and scales
    // every channel of that sample by it.
    void applyBypassFade (juce::AudioBuffer<float>& buffer, double gainPerSample) noexcept;
    // The gap rule's timing: the clock at the end of this block and the block's length.
    void markBlockEnd (int numSamples);
    // The nine ramps that feed the voices' control arrays.
    std::array<juce::SmoothedValue<float>*, 9> voiceRamps() noexcept;
    // No voice is active or playing a fade-out tail.
    bool voicesIdle() const noexcept;
    // Counts silent time and clears the effect tails once, 0.5 s into a silence.
    void tailDetector (int numSamples, float effectPeak) noexcept;
    // The processor's rate, or 48 kHz before a usable one was given.
    double guardedRate() const noexcept;
    // The host's tempo when it reports a usable one, else 120 bpm.
    static double tempoFrom (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
