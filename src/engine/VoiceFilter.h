#pragma once

#include <array>

namespace velmo
{
// A voice's low-pass: two state-variable (trapezoidal) stages in series. The first carries the
// resonance; the second is always Butterworth-damped. The output blends the first stage alone
// (12 dB/octave) with both (24 dB/octave) by the slope, per sample.
// Audio thread only (and prepareToPlay while no block renders).
struct VoiceFilter
{
    static constexpr int groupLength = 8; // samples per coefficient update in processGroups

    struct Coefficients
    {
        double a1 = 1.0;
        double a2 = 0.0;
        double a3 = 0.0;
        double k = 1.4142135623730951; // damping: sqrt 2 without resonance
    };

    double sampleRate = 48000.0;
    double cutoff = 1000.0; // Hz
    std::array<Coefficients, 2> stages {};

    // [channel][stage][integrator]; channel 0 left, 1 right
    std::array<std::array<std::array<double, 2>, 2>, 2> state {};

    // Clears the state and recomputes the coefficients for the stored cutoff, without resonance.
    void setSampleRate (double rate) noexcept;

    // cutoff in Hz, kept within 20 Hz .. 0.45 x the sample rate (20 Hz when not finite);
    // resonance 0..0.75 lowers the first stage's damping from sqrt 2 to 0.35.
    void setCutoff (double hz, double resonance) noexcept;

    void clearState() noexcept;

    // Zeroes the whole state when any value of it is not finite, so a blown-up filter recovers.
    void clearIfNotFinite() noexcept;

    // Filters both channels in place with the current coefficients; slope 0..1 per sample.
    void process (float* left, float* right, const float* slope, int count) noexcept;

    // The same, setting the cutoff and resonance of each group of groupLength samples first:
    // group g takes 2^cutoffOctaves[g] Hz and resonance[g]. The last group's values remain.
    void processGroups (float* left, float* right, const float* slope, int count,
                        const double* cutoffOctaves, const float* resonance) noexcept;

    // One voice's part in processGroupsTogether: its filter, samples and groups' values, as
    // processGroups takes them.
    struct Voice
    {
        VoiceFilter* filter;
        float* left;
        float* right;
        const double* cutoffOctaves;
        const float* resonance;
    };

    static constexpr int batchSize = 4; // voices filtered together at most

    // processGroups for 1..batchSize voices at once, over the same samples and slope: every
    // voice's left and right take a lane of one vector, so that one instruction advances each
    // voice's own recurrence instead of one voice waiting on its own chain. Each lane computes
    // exactly what processGroups computes, so the output and the filters' state are the same to
    // the bit. Filters at different sample rates are run one at a time.
    static void processGroupsTogether (const Voice* voices, int numVoices, const float* slope, int count) noexcept;
};
} // namespace velmo
