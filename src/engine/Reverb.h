#pragma once

#include "engine/DelayRing.h"
#include "engine/TapCrossfade.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velmo
{
// Raw plain values of the reverb parameters, as the processor reads them once per block.
struct ReverbControls
{
    float size = 81.3f;     // "rev_size", percent of the room's base dimensions, 25 .. 500
    float decay = 8.6f;     // "rev_decay", seconds to fall by 60 dB
    float damping = 0.7f;   // "rev_damping", 1 leaves the tail bright, 0 low-passes it at 4.5 kHz
    float predelay = 10.0f; // "rev_predelay", ms
    float lowcut = 100.0f;  // "rev_lowcut", Hz of the high-pass ahead of the reverb
    float mix = 50.0f;      // "rev_mix", percent
};

// Stereo reverb: a 2-pole high-pass (low cut), a pre-delay, seven early reflections, four
// allpasses per channel for diffusion and an eight-line feedback delay network whose line gains
// set the decay time, with damping low-passes and a slow modulation of the line taps. Size changes
// crossfade the tap positions over 150 ms and pre-delay changes over 50 ms; low cut, damping and
// mix move through 20 ms ramps and the line gains through 50 ms ramps.
//
// Threads: prepare() on the thread that prepares playback while no block renders; update(),
// jumpToTargets(), process() and reset() on the audio thread (or during prepare). Nothing here
// is shared with other threads.
class Reverb
{
public:
    // Allocates every memory for sampleRate (48 kHz when not above 0), clears it and stands at the
    // current targets. The caller then gives the settings with update() and jumpToTargets().
    void prepare (double sampleRate);

    // New targets for the block to come.
    void update (const ReverbControls& controls) noexcept;

    // Ends running crossfades at their targets and puts every ramp at its target.
    void jumpToTargets() noexcept;

    // In place; right may be null (one channel: both inputs are the left one and only the left wet
    // signal is written back). Returns the block's largest wet magnitude, also kept for getPeak().
    // Does nothing before prepare().
    float process (float* left, float* right, int numSamples) noexcept;

    // True from reset() until the next process(): every memory and filter holds only zeros.
    bool isClear() const noexcept { return clear; }

    // For a silent block while isClear(): what process() would do to it, without touching the
    // memories. The ramps, the crossfades and the modulation phases move on; the output stays
    // silent.
    void skipSilence (int numSamples) noexcept;

    // Silences every memory and the filters; ramps, sizes, pre-delays and crossfades are kept.
    void reset() noexcept;

    float getPeak() const noexcept { return peak; }

private:
    static constexpr int numLines = 8;
    static constexpr int numEarly = 7;
    static constexpr int allpassesPerChannel = 4;
    static constexpr int modulationInterval = 16; // samples between steps of the tap modulation

    // Modulation phases in radians, 0 .. 2 pi, each with its sine and cosine carried along by
    // rotation (and computed afresh at every wrap, so rounding cannot build up). Side by side, so
    // that a step of all of them takes a few vector instructions. Lanes 0 .. 7 move the lines'
    // taps, lane 8 the early taps.
    struct Phasors
    {
        static constexpr size_t count = numLines + 1;
        std::array<double, count> phase {}, sine {}, cosine {};

        void set (size_t lane, double newPhase) noexcept;
        void advance (const Phasors& step) noexcept;
    };
    static constexpr size_t earlyPhasor = numLines;

    struct Line
    {
        DelayRing ring;
        juce::SmoothedValue<double> gain;
    };

    // Where the early taps and the line taps read at one size, with the modulation of the moment.
    struct TapSet
    {
        std::array<DelayRing::Tap, numEarly> early;
        std::array<DelayRing::Tap, numLines> lines;
    };

    struct Allpass
    {
        DelayRing ring;
        int delay = 1;
    };

    // 2-pole state-variable high-pass; k = sqrt 2 gives the Butterworth shape.
    struct LowCut
    {
        double a1 = 1.0, a2 = 0.0, a3 = 0.0;
        std::array<double, 2> s1 {}, s2 {};
        double madeFor = -1.0; // the log2 cutoff the coefficients belong to

        void setCutoff (double log2Hz, double sampleRate) noexcept;
        // setCutoff when log2Hz is not the cutoff the coefficients were made for.
        void follow (double log2Hz, double sampleRate) noexcept;
        double process (int channel, double x) noexcept;
    };

    // The values of one run of samples, during which the taps hold still (see process()).
    template <size_t count>
    using Lanes = std::array<std::array<float, modulationInterval>, count>;
    struct Run
    {
        Lanes<numEarly> early;     // early tap values
        Lanes<numLines> lines;     // line tap values
        Lanes<2> diffused;         // pre-delayed input, then the allpass chains' output halved
        std::array<double, modulationInterval> earlyLeft, earlyRight, mix, damping;
        std::array<std::array<double, modulationInterval>, numLines> fed; // damped lines times gains
        Lanes<numLines> feedback;  // what goes back into each line
        std::array<float, modulationInterval> fade; // size crossfade position, while one runs
    };

    void retargetLineGains (double sizePercent) noexcept;
    void advancePhases() noexcept;
    void stepModulation() noexcept;
    void advanceSize() noexcept;
    void modulate() noexcept;
    TapSet tapsAt (double sizePercent) const noexcept;
    int processRun (float* left, float* right, int limit) noexcept;
    int fadeRun (Run& run, int limit) const noexcept;
    void readTaps (Run& run, int length) const noexcept;
    void frontEnd (Run& run, const float* left, const float* right, int length) noexcept;
    void network (Run& run, float* left, float* right, int length) noexcept;
    float readPredelay (int channel) const noexcept;
    using Chain = std::array<Allpass, allpassesPerChannel>;
    static void diffuse (Chain& chain, std::array<float, modulationInterval>& signal, int length) noexcept;

    double sampleRate = 48000.0;
    LowCut lowCut;
    juce::SmoothedValue<double> lowCutRamp { std::log2 (100.0) }; // log2 of the cutoff in Hz
    juce::SmoothedValue<double> mixRamp;    // 0 .. 1
    juce::SmoothedValue<double> dampingRamp; // 0 .. 1
    double dampingCoefficient = 0.0;        // one-pole low-pass at 4.5 kHz: g / (1 + g)

    std::array<DelayRing, 2> predelayRings;
    TapCrossfade<int> predelay { 0 };       // samples

    std::array<DelayRing, 2> earlyRings;    // even taps read the left one, odd taps the right
    Chain leftAllpasses, rightAllpasses;
    std::array<Line, numLines> lines;
    std::array<double, numLines> dampingStates {}; // one-pole low-pass state per line

    TapCrossfade<double> size { 81.3 };     // percent
    double decaySeconds = 8.6;

    // Modulation: the phases move once per 16 samples.
    Phasors modulation, modulationStep;
    double earlyDepth = 0.0, lineDepth = 0.0; // samples
    double earlyOffset = 0.0;                 // samples, added to even taps, taken from odd ones
    std::array<double, numLines> lineOffsets {}; // samples
    int modulationCounter = 0;
    int longestRun = 1; // samples: at most the shortest tap, so a run reads nothing it writes
    TapSet currentTaps;                       // at the current size with the current modulation

    // Delays in samples per percent of size.
    std::array<double, numLines> lineSamplesPerPercent {};
    std::array<double, numEarly> earlySamplesPerPercent {};

    float peak = 0.0f;
    bool clear = true;
};
} // namespace velmo
