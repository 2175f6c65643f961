#pragma once

#include "engine/AmpEnvelope.h"
#include "engine/Drive.h"
#include "engine/FilterEnvelope.h"
#include "engine/Head.h"
#include "engine/VoiceFilter.h"
#include "engine/VoiceSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// One of the instrument's voices. A note reads both layers' samples at its pitch, drives each
// layer, sums them, runs the sum through the voice's low-pass with its own filter envelope and
// shapes it with the amplitude envelope; only the amplitude envelope ends a note. A hard stop
// hands the sound over to a fade tail that falls to silence over 5 ms while the voice is free
// or already plays its next note, so stealing never clicks.
//
// Threads: the audio thread makes every call, through JUCE's synthesiser (under its lock) or
// directly between renders (silence, hardStop); prepareToPlay may call
// setCurrentPlaybackSampleRate and silence while no block renders. The editor reads
// playheadWord and playheadSpeed from any thread.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int numLayers = 2; // 0 = A, 1 = B

    explicit SynthVoice (const VoiceSettings& settings);

    bool canPlaySound (juce::SynthesiserSound*) override;

    // Velocity and the pitch wheel do not change the sound.
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) noexcept override;
    void stopNote (float velocity, bool tailOff) noexcept override;
    void pitchWheelMoved (int) noexcept override {}
    void controllerMoved (int, int) noexcept override {}

    // Adds the span's sound to channel 0 and 1 (the average of both to a one-channel buffer).
    // The span must lie in the chunk the voice settings describe.
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept override;
    using juce::SynthesiserVoice::renderNextBlock;

    // The same for several voices at once: each adds exactly what its own renderNextBlock would
    // add, in the voices' order. Every voice renders its span up to the filter first; then the
    // filters of up to VoiceFilter::batchSize voices whose notes sound for the same samples run
    // together; then every voice adds its sound. All voices must share one VoiceSettings.
    static void renderTogether (juce::SynthesiserVoice* const* voices, int numVoices, juce::AudioBuffer<float>& buffer,
                                int startSample, int numSamples) noexcept;

    // Silences voice and tail at once.
    void setCurrentPlaybackSampleRate (double rate) noexcept override;

    // The note ends now; what it last sounded fades out over 5 ms in the tail.
    void hardStop() noexcept;

    // Voice and tail stop at once, without a fade.
    void silence() noexcept;

    // Free and without a fading tail: nothing of the voice sounds.
    bool isIdle() const noexcept { return ! isVoiceActive() && ! tailActive; }

    // Whether the voice or its tail still reads the sample.
    bool refersTo (const velmo::Sample* sample) const noexcept;

    int noteNumber() const noexcept { return note; }

    // The editor's view of the filter envelope, 0 while no note plays: bit 31 playing, bit 30
    // rising, bits 23..29 the note, bits 0..22 the value 0..1 in steps of 1 / 8388607.
    uint32_t envelopeWord() const noexcept;

    // Per layer, 0 while the layer is silent: bits 48..63 the sample's slot + 1, bits 32..47
    // the level 0..65535 (layer gain x amplitude), bits 0..31 the source frame, folded into the
    // loop. Refreshed at the end of each render.
    uint64_t playheadWord (int layer) const noexcept { return playheadWords[(size_t) layer].load (std::memory_order_relaxed); }

    // Source frames per second of the layer's current note.
    float playheadSpeed (int layer) const noexcept { return playheadSpeeds[(size_t) layer].load (std::memory_order_relaxed); }

private:
    using Heads = std::array<velmo::Head, numLayers>;
    using Drives = std::array<velmo::Drive, numLayers>;

    const VoiceSettings& settings;
    velmo::AmpEnvelope amp;
    velmo::FilterEnvelope filterEnv;
    velmo::VoiceFilter filter;
    velmo::VoiceFilter tailFilter;
    Heads heads;
    Drives drives;
    Heads tailHeads;
    Drives tailDrives;
    std::array<std::atomic<uint64_t>, numLayers> playheadWords {};
    std::array<std::atomic<float>, numLayers> playheadSpeeds {};
    int note = 60;
    float levelAtBlockEnd = 0.0f; // amplitude of the last sample rendered
    bool tailActive = false;
    float tailGain = 0.0f;
    float tailStep = 0.0f;

    static constexpr int pieceLength = 64; // samples a layer renders at a time
    static constexpr int piecesPerChunk = VoiceSettings::chunkLength / pieceLength;
    static constexpr int groupsPerChunk = VoiceSettings::chunkLength / velmo::VoiceFilter::groupLength;

    // A render's span between its steps: the tail and the note before they are added to the
    // output, the note before its filter. Held by the voice, so that a render of many voices
    // holds nothing of them on the stack. Indexes count from the span's start.
    struct Span
    {
        int start = 0; // block sample
        int count = 0;
        bool playing = false;                  // the voice played a note when the span began
        bool tailSounded[piecesPerChunk] {};   // tailGains x tail samples are to be added, per piece
        int sounded = 0;                       // samples of the note: fewer than count when it ended
        std::array<float, VoiceSettings::chunkLength> tailLeft, tailRight, tailGains, left, right, amplitude;
        std::array<double, groupsPerChunk> cutoffOctaves; // log2 Hz, per filter group
        std::array<float, groupsPerChunk> resonance;
    };

    Span span;

    double envelopeRate() const noexcept;
    void startLayer (int layer, const velmo::Sample* sample, int midiNote, double startPercent) noexcept;
    void takeEnvelopeTimes() noexcept;
    void clear() noexcept;
    void stopTail() noexcept;
    // A render's steps: the span's tail, and its note up to the filter, in pieces; the note's
    // filter (filterPart: alone, or with other voices'); the sound added to the buffer, and the
    // note's end.
    void renderSpan (int startSample, int numSamples) noexcept;
    void renderTailPiece (int first, int count) noexcept;
    void renderNotePiece (int first, int count) noexcept;
    velmo::VoiceFilter::Voice filterPart() noexcept;
    void mixSpan (juce::AudioBuffer<float>& buffer) noexcept;
    void publishPlayheads (int lastSample) noexcept;

    // Both layers summed into left and right; false when neither sounded.
    bool renderLayers (Heads& layerHeads, Drives& layerDrives, int startSample, int count,
                       float* left, float* right) noexcept;

    // One layer with its balance gain and drive; false when nothing was written.
    bool renderLayer (int layer, velmo::Head& head, velmo::Drive& drive, int startSample, int count,
                      float* left, float* right) noexcept;
};
