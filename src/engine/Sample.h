#pragma once

#include "engine/AlignedAllocator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmo
{
// A patch's tuning and level, as "patch.json" gives them.
struct PatchInfo
{
    int rootNote = 60;          // MIDI note of the recording
    double fineTuneCents = 0.0; // cents above the root
    double levelTrimDb = 0.0;   // level correction in dB
};

// A patch's decoded audio: 1 or 2 channels of floats at the file's rate.
struct DecodedAudio
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
};

// Loop points in frames of the patch's own audio.
struct LoopPoints
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t crossfade = 0;

    bool operator== (const LoopPoints&) const = default;
};

// A low-pass interpolation kernel for reading a level faster than its own rate (1 < factor <= 2
// level frames per output sample). Coefficient row p belongs to the fraction p / phases; there
// are phases + 1 of them, side by side, each holding resampling::rowLength (taps) floats, zero
// past `taps`. A head interpolates row p towards row p + 1 by their difference, which it works out
// from the two rows as it reads them: the float difference a stored delta row would hold, in half
// the memory, so that more of the kernels the voices read stay in the processor's caches.
struct StretchKernel
{
    static constexpr int phases = 512;

    // Rows start on cache lines, so that no eight-float load of a row straddles two of them.
    using Rows = std::vector<float, AlignedAllocator<float, 64>>;

    double factor = 1.0;
    int taps = 0;      // 36..64, a multiple of 4
    int rowLength = 0; // resampling::rowLength (taps)
    Rows rows;

    const float* coefficients (int p) const noexcept { return rows.data() + p * rowLength; }

    // Floats from one coefficient row to the next.
    int rowStride() const noexcept { return rowLength; }
};

// The kernels of one sample for one output rate, at most one per semitone class.
struct StretchKernels
{
    double outputRate = 0.0; // 0 until prepared
    std::vector<StretchKernel> entries;
};

// One layer's sound as voices play it. Built off the audio thread by buildSample and not changed
// after it is published, except that the stretch kernels are remade for a new output rate while
// no block renders. Voices read it through plain pointers; it is never freed on the audio thread.
// A default-constructed Sample is the empty sample (no channels), which no voice plays.
struct Sample
{
    static constexpr int numLevels = 6;

    // Frames in front of each level's content, so that every kernel read near source frame 0
    // and every decimation window of the next level stays inside the buffer.
    static constexpr std::array<int, numLevels> levelPads { 9472, 4608, 2176, 960, 352, 48 };

    // Source frames past the loop end at which a head jumps back one loop length: far enough
    // that every level's content there is already the steady repetition of the loop.
    static constexpr int wrapDistance = 8993;

    // Octave level k runs at sampleRate / 2^k. Buffer index p holds source frame
    // (p - pad) x 2^k; heads count level frames from the content start (index pad).
    struct Level
    {
        juce::AudioBuffer<float> buffer;
        int pad = 0;
        double wrapPosition = 0.0; // (loopEnd + wrapDistance) / 2^k level frames
        int loopWhole = 0;         // loop length >> k
        double loopFraction = 0.0; // (loop length mod 2^k) / 2^k
    };

    juce::String name;
    int rootNote = 60;
    double fineTuneCents = 0.0;
    double levelTrimDb = 0.0;
    int64_t loopStart = 0, loopEnd = 0, crossfade = 0; // source frames
    double sampleRate = 0.0;
    int numChannels = 0; // 1 or 2; 0 marks the empty sample
    int64_t length = 0;  // source frames
    float gain = 1.0f;   // 10^(levelTrimDb / 20)
    int slot = -1;       // set by the patch loader
    int layer = 0;       // 0 = layer A, 1 = layer B; set by the patch loader
    std::array<Level, numLevels> levels;
    StretchKernels kernels;
    std::vector<float> outline; // 1024 (minimum, maximum) pairs over the whole source audio
};

// Validates the patch and builds its six levels (loop crossfade baked in, the loop repeated past
// its end), wrap data, outline and gain; no stretch kernels, slot -1, layer 0. Runs off the audio
// thread. Returns null on failure and, when `error` is given, stores the reason as a lower-case
// sentence ("stopped" when `cancel` was found set; it is read before every short stretch of work:
// 16384 frames of level 0, 4096 decimated samples, one bin of the outline).
std::unique_ptr<Sample> buildSample (const juce::String& name,
                                     const PatchInfo& info,
                                     const DecodedAudio& audio,
                                     const LoopPoints& points,
                                     juce::String* error,
                                     const std::atomic<bool>* cancel);
} // namespace velmo
