#include "engine/VoiceFilter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace velmo
{
namespace
{
constexpr double butterworthDamping = 1.4142135623730951;
constexpr double resonanceRange = 0.75;
constexpr double dampingRange = 1.0642135623730953; // sqrt 2 - 0.35

// Sine and cosine of 0 <= x <= 0.45 pi, the range of the prewarped cutoff, from their series
// up to x^15 and x^16 (relative error below 1e-11 there), evaluated in a few independent steps:
// far quicker than the library's tan, which the voices would call 6000 times a second each.
struct SineCosine
{
    double sine, cosine;

    explicit SineCosine (double x) noexcept
    {
        const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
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

// The stage's coefficients for g = tan (pi cutoff / rate) = s / c, written without g:
// a1 = 1 / (1 + g (g + k)) = c^2 / D, a2 = g a1 = s c / D, a3 = g a2 = s^2 / D, with
// D = c^2 + s^2 + k s c.
VoiceFilter::Coefficients coefficientsFor (const SineCosine& sc, double k) noexcept
{
    const double s = sc.sine, c = sc.cosine;
    const double scale = 1.0 / (c * c + s * (s + k * c));
    VoiceFilter::Coefficients coefficients;
    coefficients.k = k;
    coefficients.a1 = c * c * scale;
    coefficients.a2 = s * c * scale;
    coefficients.a3 = s * s * scale;
    return coefficients;
}

// Left and right side by side, so both channels run through one vector instruction.
using Pair = double __attribute__ ((vector_size (16)));

// One stage's trapezoidal state-variable step: d = x - s2, band = a1 s1 + a2 d,
// low = s2 + a2 s1 + a3 d, s1 <- 2 band - s1, s2 <- 2 low - s2, with the two state updates
// expanded so that each waits on only one multiply and two adds after d: that chain from one
// sample to the next is what bounds the speed of this loop.
struct StageStep
{
    Pair a2, a3, twoA1Less1, twoA2, twoA3;

    explicit StageStep (const VoiceFilter::Coefficients& c) noexcept
        : a2 { c.a2, c.a2 },
          a3 { c.a3, c.a3 },
          twoA1Less1 { 2.0 * c.a1 - 1.0, 2.0 * c.a1 - 1.0 },
          twoA2 { 2.0 * c.a2, 2.0 * c.a2 },
          twoA3 { 2.0 * c.a3, 2.0 * c.a3 }
    {
    }

    // Returns the low-pass output.
    Pair operator() (Pair& s1, Pair& s2, Pair x) const noexcept
    {
        const Pair d = x - s2;
        const Pair low = (s2 + a2 * s1) + a3 * d;
        const Pair next2 = (s2 + twoA2 * s1) + twoA3 * d;
        s1 = twoA1Less1 * s1 + twoA2 * d;
        s2 = next2;
        return low;
    }
};

// Runs both stages over groups of `groupLength` samples, calling beforeGroup (g) ahead of group
// g so it may set new coefficients; the state stays in registers throughout.
template <typename BeforeGroup>
void runStages (VoiceFilter& filter, float* left, float* right, const float* slope, int count, int groupLength,
                BeforeGroup&& beforeGroup) noexcept
{
    auto& state = filter.state;
    Pair s11 { state[0][0][0], state[1][0][0] }, s12 { state[0][0][1], state[1][0][1] };
    Pair s21 { state[0][1][0], state[1][1][0] }, s22 { state[0][1][1], state[1][1][1] };

    for (int start = 0, group = 0; start < count; start += groupLength, ++group)
    {
        beforeGroup (group);
        const StageStep first (filter.stages[0]), second (filter.stages[1]);
        const int end = std::min (count, start + groupLength);

        for (int i = start; i < end; ++i)
        {
            const Pair out1 = first (s11, s12, Pair { left[i], right[i] });
            const Pair out2 = second (s21, s22, out1);
            const double blend = slope[i];
            const Pair out = out1 + (out2 - out1) * Pair { blend, blend };
            left[i] = (float) out[0];
            right[i] = (float) out[1];
        }
    }

    state[0] = { { { s11[0], s12[0] }, { s21[0], s22[0] } } };
    state[1] = { { { s11[1], s12[1] }, { s21[1], s22[1] } } };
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
    cutoff = std::isfinite (hz) ? std::clamp (hz, 20.0, 0.45 * sampleRate) : 20.0;

    const SineCosine prewarped (cutoff * (juce::MathConstants<double>::pi / sampleRate));
    const double k = butterworthDamping - std::clamp (resonance, 0.0, resonanceRange) * (dampingRange / resonanceRange);
    stages[0] = coefficientsFor (prewarped, k);
    stages[1] = coefficientsFor (prewarped, butterworthDamping);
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

void VoiceFilter::process (float* left, float* right, const float* slope, int count) noexcept
{
    runStages (*this, left, right, slope, count, std::max (count, 1), [] (int) {});
}

void VoiceFilter::processGroups (float* left, float* right, const float* slope, int count,
                                 const double* cutoffHz, const float* resonance) noexcept
{
    runStages (*this, left, right, slope, count, groupLength,
               [&] (int group) { setCutoff (cutoffHz[group], resonance[group]); });
}
} // namespace velmo
