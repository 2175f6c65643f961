#pragma once

#include "engine/TapCrossfade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velmo
{
// Raw plain values of the delay parameters, as the processor reads them once per block.
struct DelayControls
{
    float timeMs = 375.0f;   // "delay_time", free time in ms
    float sync = 0.0f;       // "delay_sync", synced when >= 0.5
    float division = 6.0f;   // "delay_div", index into the note divisions "1/32" .. "1/1"
    float feedback = 35.0f;  // "delay_feedback", percent
    float tone = 6000.0f;    // "delay_tone", Hz of the low-pass in the feedback path
    float mix = 30.0f;       // "delay_mix", percent
    double tempo = 120.0;    // beats per minute, already checked by the caller (finite, > 0)
};

// Stereo echo with a free or tempo-synced time. A time change never jumps: the read tap crossfades
// with equal power to the new delay over 50 ms, and a change arriving during a crossfade waits for
// it. The repeats pass a one-pole low-pass (the tone) on their way back into the ring, so the wet
// signal, which is the raw tap, has the first echo unfiltered. Feedback, mix and tone move through
// 20 ms linear ramps.
//
// Threads: prepare() on the thread that prepares playback while no block renders; update(),
// jumpToTargets(), process() and reset() on the audio thread (or during prepare). Nothing here
// is shared with other threads.
class Delay
{
public:
    static constexpr double maxSeconds = 8.0;

    // Echo time in seconds for these controls, 0.001 .. 8 (0.375 when the inputs give no number).
    static double timeSeconds (const DelayControls& controls) noexcept;

    // Sizes the ring for 8 s at sampleRate (48 kHz when not above 0), clears it and resets.
    void prepare (double sampleRate);

    // New targets for the block to come; a new time starts a crossfade or waits for the running one.
    void update (const DelayControls& controls) noexcept;

    // Puts the last update's time and ramp targets in place at once, with no crossfade.
    void jumpToTargets() noexcept;

    // In place; right may be null (one channel, only the ring's left side is used). Returns the
    // block's largest tap magnitude, also kept for getPeak(). Does nothing before prepare().
    float process (float* left, float* right, int numSamples) noexcept;

    // True from reset() until the next process(): the ring holds only zeros.
    bool isClear() const noexcept { return clear; }

    // For a silent block while isClear(): what process() would do to it, without touching the
    // ring. The ramps, the tone and a running time crossfade move on; the output stays silent.
    void skipSilence (int numSamples) noexcept;

    // Silences the ring and drops any crossfade; the ramps keep their values.
    void reset() noexcept;

    float getPeak() const noexcept { return peak; }

private:
    // The tone's low-pass coefficient for a ramp value (log2 of Hz), worked out when it changes.
    void setTone (double log2Hz) noexcept;

    double sampleRate = 48000.0;
    juce::AudioBuffer<float> ring; // 2 channels of bufferLength frames
    int bufferLength = 1;          // ceil(8 s x rate) + 2
    int writeIndex = 0;
    TapCrossfade<int> tap { 1 };   // samples between the write index and the read position
    int targetDelay = 1;           // the last update's delay in samples
    std::array<double, 2> toneState {};
    double toneLog2 = -1.0;        // the tone value toneCoefficient was made for
    double toneCoefficient = 0.0;  // g / (1 + g) of the one-pole low-pass
    float peak = 0.0f;
    bool clear = true;
    juce::SmoothedValue<double> feedbackRamp; // 0 .. 0.85
    juce::SmoothedValue<double> mixRamp;      // 0 .. 1
    juce::SmoothedValue<double> toneRamp;     // log2 of the tone frequency in Hz
};
} // namespace velmo
