#pragma once

#include <array>

namespace velmo
{
struct Sample;
}

// The sound settings that the processor hands to all 24 voices. Written on the audio thread
// (and by prepareToPlay while no block renders), read by the voices while they render.
struct VoiceSettings
{
    static constexpr int chunkLength = 256;
    using Array = std::array<float, chunkLength>;

    // Per-block scalars.
    float attackSeconds = 0.3f;
    float releaseSeconds = 4.0f;
    double filterAttackSeconds = 0.0; // at least 0
    double filterDecaySeconds = 2.0;
    const velmo::Sample* sampleA = nullptr; // what new notes of layer A play; null before the first
    const velmo::Sample* sampleB = nullptr;
    int layerBPitch = 0;  // semitones
    double startA = 0.0;  // percent of the loop start
    double startB = 0.0;
    int chunkStart = 0;   // block index of array index 0

    // Per-sample controls of the current chunk.
    Array gainA {};            // layer A gain from the balance
    Array gainB {};            // layer B gain from the balance
    Array driveGain {};        // 10^(dB / 20)
    Array driveMix {};         // 0..1
    Array cutoffLog2 {};       // log2 of the base cutoff in Hz
    Array keytrack {};         // 0..1
    Array resonance {};        // 0..0.75
    Array filterEnvOctaves {}; // -8..8
    Array lfoOctaves {};       // depth x 0.5 x LFO value
    Array slope {};            // 0 = 2-pole .. 1 = 4-pole
};
