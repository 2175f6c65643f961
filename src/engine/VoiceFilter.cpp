#include "engine/VoiceFilter.h"

#include "engine/SpanChecks.h"
#include "engine/VectorClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace velmo
{
namespace
{
constexpr double butterworthDamping = 1.4142135623730951;
constexpr double resonanceRange = 0.75;
constexpr double dampingRange = 1.0642135623730953; // sqrt 2 - 0.35

// Left and right side by side, so both channels run through one vector instruction.
using Pair = double __attribute__ ((vector_size (16)));

// Four groups side by side, so their coefficients are worked out together. Quads pass only
// between this file's functions, all inlined into the filter's own, so the warning that their
// calling convention differs without AVX does not concern them: the build turns it off for this
// file alone (the compiler gives it at the end of the file, where no pragma can reach it).
using Quad = double __attribute__ ((vector_size (32)));

// One value (T = double) or the same value in every lane.
template <typename T>
T splat (double value) noexcept
{
    if constexpr (std::is_same_v<T, double>)
        return value;
    else
        return T {} + value;
}

// Sine and cosine of 0 <= x <= 0.45 pi, the range of the prewarped cutoff, from their series
// up to x^15 and x^16 (relative error below 1e-11 there), evaluated in a few independent steps:
// far quicker than the library's tan, which the voices would call 6000 times a second each.
template <typename T>
struct SineCosine
{
    T sine, cosine;

    explicit SineCosine (const T& x) noexcept
    {
        const T x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
        const auto series = [&] (const double (&c)[8])
        {
            return ((c[0] + c[1] * x2) + x4 * (c[2] + c[3] * x2)) + x8 * ((c[4] + c[5] * x2) + x4 * (c[6] + c[7] * x2));
        };

        // (-1)^k / (2k + 1)! and (-1)^k / (2k)!
        constexpr double sineTerms[] = { 1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0,
                                         -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0 };
        constexpr double cosineTerms[] = { 1.0, -1.0 / 2.0, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0,
                                           -1.0 / 3628800.0, 1.0 / 479001600.0, -1.0 / 87178291200.0 };
        sine = x * series (sineTerms);
        cosine = series (cosineTerms) + x8 * x8 * (1.0 / 20922789888000.0);
    }
};

template <typename T>
T limited (const T& value, double low, double high) noexcept
{
    return value < low ? splat<T> (low) : value > high ? splat<T> (high) : value;
}

// 2^x of four values (relative error below 1e-15), like the library's exp2 for what the cutoff
// can tell apart: at least 2^1024 (infinite) for x >= 1024 or NaN, at most 2^-1022 for
// x <= -1022. x = n + f with n a whole number and |f| <= 1/2; 2^f from the series of e^(f ln 2)
// up to f^12, and n added to its exponent.
Quad power2 (const Quad& x) noexcept
{
    using Bits = long long __attribute__ ((vector_size (32)));
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: the sum keeps only whole numbers
    const Quad within = limited (x, -1022.0, 1023.0);
    const Quad shifted = within + roundingShift;
    const Quad f = within - (shifted - roundingShift);

    // (ln 2)^k / k!
    constexpr double c[] = { 1.0, 0.6931471805599453, 0.2402265069591007, 0.055504108664821576,
                             0.009618129107628477, 0.0013333558146428441, 0.00015403530393381606,
                             1.5252733804059838e-05, 1.3215486790144305e-06, 1.0178086009239696e-07,
                             7.054911620801121e-09, 4.44553827187081e-10, 2.5678435993488196e-11 };
    const Quad f2 = f * f, f4 = f2 * f2, f8 = f4 * f4;
    const Quad fraction = ((c[0] + c[1] * f) + f2 * (c[2] + c[3] * f)) + f4 * ((c[4] + c[5] * f) + f2 * (c[6] + c[7] * f))
                          + f8 * ((c[8] + c[9] * f) + f2 * (c[10] + c[11] * f) + f4 * c[12]);
    const Bits exponent = ((Bits) shifted - (Bits) splat<Quad> (roundingShift)) << 52;
    const Quad power = (Quad) ((Bits) fraction + exponent);
    return x < 1024.0 ? power : splat<Quad> (std::numeric_limits<double>::infinity());
}

// A stage's coefficients (as VoiceFilter::Coefficients) of one group or of four.
template <typename T>
struct StageValues
{
    T a1, a2, a3, k;
};

// The stage's coefficients for g = tan (pi cutoff / rate) = s / c, written without g:
// a1 = 1 / (1 + g (g + k)) = c^2 / D, a2 = g a1 = s c / D, a3 = g a2 = s^2 / D, with
// D = c^2 + s^2 + k s c.
template <typename T>
StageValues<T> stageValues (const SineCosine<T>& sc, const T& k) noexcept
{
    const T s = sc.sine, c = sc.cosine;
    const T scale = 1.0 / (c * c + s * (s + k * c));
    return { c * c * scale, s * c * scale, s * s * scale, k };
}

// The cutoff within its range and both stages' coefficients, of one group or of four.
template <typename T>
struct Tuning
{
    T cutoff;
    StageValues<T> first, second;

    Tuning (const T& hz, const T& resonance, double sampleRate) noexcept
        : cutoff (limited (hz - hz <= 0.0 ? hz : splat<T> (20.0), 20.0, 0.45 * sampleRate)) // hz - hz is NaN unless hz is finite
    {
        const SineCosine<T> prewarped (cutoff * (juce::MathConstants<double>::pi / sampleRate));
        first = stageValues (prewarped, butterworthDamping - limited (resonance, 0.0, resonanceRange) * (dampingRange / resonanceRange));
        second = stageValues (prewarped, splat<T> (butterworthDamping));
    }
};

// One stage's trapezoidal state-variable step: d = x - s2, band = a1 s1 + a2 d,
// low = s2 + a2 s1 + a3 d, s1 <- 2 band - s1, s2 <- 2 low - s2, with the two state updates
// expanded so that each waits on only one fused multiply-add after d: that chain from one
// sample to the next is what bounds the speed of the loop.
template <typename T>
struct StageSteps
{
    T a2, a3, twoA1Less1, twoA2, twoA3;
};

template <typename T>
StageSteps<T> stageSteps (const StageValues<T>& c) noexcept
{
    return { c.a2, c.a3, 2.0 * c.a1 - 1.0, 2.0 * c.a2, 2.0 * c.a3 };
}

template <typename T>
struct GroupSteps
{
    StageSteps<T> first, second;
};

GroupSteps<double> lane (const GroupSteps<Quad>& q, int i) noexcept
{
    const auto stage = [i] (const StageSteps<Quad>& s) -> StageSteps<double>
    { return { s.a2[i], s.a3[i], s.twoA1Less1[i], s.twoA2[i], s.twoA3[i] }; };
    return { stage (q.first), stage (q.second) };
}

// One group's value: the value itself (T = double) or its lane.
template <typename T>
double lane (const T& values, int i) noexcept
{
    if constexpr (std::is_same_v<T, double>)
        return values;
    else
        return values[i];
}

// Makes one group's tuning the filter's cutoff and coefficients.
template <typename T>
void keep (VoiceFilter& filter, const Tuning<T>& tuning, int group) noexcept
{
    const auto coefficients = [group] (const StageValues<T>& v) -> VoiceFilter::Coefficients
    { return { lane (v.a1, group), lane (v.a2, group), lane (v.a3, group), lane (v.k, group) }; };

    filter.cutoff = lane (tuning.cutoff, group);
    filter.stages = { coefficients (tuning.first), coefficients (tuning.second) };
}

Pair both (double value) noexcept
{
    return Pair { value, value };
}

struct StageState
{
    Pair s1, s2;

    // Returns the low-pass output.
    Pair step (const StageSteps<double>& c, Pair x) noexcept
    {
        const Pair d = x - s2;
        const Pair low = (s2 + both (c.a2) * s1) + both (c.a3) * d;
        const Pair next2 = (s2 + both (c.twoA2) * s1) + both (c.twoA3) * d;
        // d's product first: the compiler fuses the addition into the first product, and so the
        // product with s1 is ready before d is, sparing the chain through d a multiply.
        s1 = both (c.twoA2) * d + both (c.twoA1Less1) * s1;
        s2 = next2;
        return low;
    }
};

// The filter's state, held in registers while it runs.
struct Stages
{
    StageState first, second;

    explicit Stages (const decltype (VoiceFilter::state)& state) noexcept
        : first { { state[0][0][0], state[1][0][0] }, { state[0][0][1], state[1][0][1] } },
          second { { state[0][1][0], state[1][1][0] }, { state[0][1][1], state[1][1][1] } }
    {
    }

    void saveTo (decltype (VoiceFilter::state)& state) const noexcept
    {
        state[0] = { { { first.s1[0], first.s2[0] }, { second.s1[0], second.s2[0] } } };
        state[1] = { { { first.s1[1], first.s2[1] }, { second.s1[1], second.s2[1] } } };
    }
};

// How the output takes the two stages over a run of samples: blended by each sample's slope, or,
// where the slope stays at one end of its range, the first stage alone (12 dB/octave) or both in
// series (24 dB/octave), which spares the blend; at the 24 dB end that differs from blending
// with a slope of 1 by no more than the last bit of a double.
enum class Output
{
    bySlope,
    firstStage,
    bothStages
};

// Runs both stages over count samples in groups of VoiceFilter::groupLength, group g with the
// steps stepsFor (g). Both stages always run, so that a later change of slope finds the second
// stage where it would have been.
template <Output output, typename StepsFor>
void filterGroupsTaking (Stages& stages, float* left, float* right, const float* slope, int count, StepsFor&& stepsFor) noexcept
{
    for (int start = 0, group = 0; start < count; start += VoiceFilter::groupLength, ++group)
    {
        const GroupSteps<double> steps = stepsFor (group);
        const int end = std::min (count, start + VoiceFilter::groupLength);

        for (int i = start; i < end; ++i)
        {
            const Pair out1 = stages.first.step (steps.first, Pair { left[i], right[i] });
            const Pair out2 = stages.second.step (steps.second, out1);
            const Pair out = output == Output::firstStage   ? out1
                             : output == Output::bothStages ? out2
                                                            : out1 + (out2 - out1) * both (slope[i]);
            left[i] = (float) out[0];
            right[i] = (float) out[1];
        }
    }
}

template <typename StepsFor>
void filterGroups (Stages& stages, float* left, float* right, const float* slope, int count, StepsFor&& stepsFor) noexcept
{
    if (allEqual (slope, count, 1.0f))
        filterGroupsTaking<Output::bothStages> (stages, left, right, slope, count, stepsFor);
    else if (allEqual (slope, count, 0.0f))
        filterGroupsTaking<Output::firstStage> (stages, left, right, slope, count, stepsFor);
    else
        filterGroupsTaking<Output::bySlope> (stages, left, right, slope, count, stepsFor);
}
} // namespace

void VoiceFilter::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    clearState();
    setCutoff (cutoff, 0.0);
}

void VoiceFilter::setCutoff (double hz, double resonance) noexcept
{
    keep (*this, Tuning<double> (hz, resonance, sampleRate), 0);
}

void VoiceFilter::clearState() noexcept
{
    state = {};
}

void VoiceFilter::clearIfNotFinite() noexcept
{
    for (auto& channel : state)
        for (auto& stage : channel)
            for (double v : stage)
                if (! std::isfinite (v))
                {
                    clearState();
                    return;
                }
}

VELMO_VECTOR_CLONES [[gnu::flatten]]
void VoiceFilter::process (float* left, float* right, const float* slope, int count) noexcept
{
    const auto stepsOf = [] (const Coefficients& c) { return stageSteps (StageValues<double> { c.a1, c.a2, c.a3, c.k }); };
    const GroupSteps<double> steps { stepsOf (stages[0]), stepsOf (stages[1]) };
    Stages running (state);
    filterGroups (running, left, right, slope, count, [&] (int) { return steps; });
    running.saveTo (state);
}

VELMO_VECTOR_CLONES [[gnu::flatten]]
void VoiceFilter::processGroups (float* left, float* right, const float* slope, int count,
                                 const double* cutoffOctaves, const float* resonance) noexcept
{
    if (count <= 0)
        return;

    // Every four groups get their steps together: independent of each other and of the filter's
    // state, they take a few vector instructions in place of a chain of scalar ones for each
    // group. The steps of the next four groups are worked out before the current ones are
    // filtered, so that their long chain of dependent steps overlaps with the filter's own chain
    // instead of holding up its start.
    constexpr int samplesAtOnce = 4 * groupLength;
    Stages running (state);

    const auto tuningAt = [&] (int start)
    {
        const int firstGroup = start / groupLength;
        const int lastGroup = (std::min (start + samplesAtOnce, count) - 1) / groupLength;
        Quad octaves, resonances;

        for (int i = 0; i < 4; ++i)
        {
            const int group = std::min (firstGroup + i, lastGroup);
            octaves[i] = cutoffOctaves[group];
            resonances[i] = resonance[group];
        }

        return Tuning<Quad> (power2 (octaves), resonances, sampleRate);
    };

    Tuning<Quad> next = tuningAt (0);

    for (int start = 0; start < count; start += samplesAtOnce)
    {
        const int samples = std::min (samplesAtOnce, count - start);
        const Tuning<Quad> tuning = next;

        if (start + samples < count)
            next = tuningAt (start + samples);

        const GroupSteps<Quad> steps { stageSteps (tuning.first), stageSteps (tuning.second) };
        filterGroups (running, left + start, right + start, slope + start, samples, [&] (int group) { return lane (steps, group); });

        if (start + samples == count)
            keep (*this, tuning, (samples - 1) / groupLength);
    }

    running.saveTo (state);
}
} // namespace velmo
