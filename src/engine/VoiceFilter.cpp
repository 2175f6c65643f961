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

VoiceFilter::Coefficients coefficientsFor (double g, double k) noexcept
{
    VoiceFilter::Coefficients c;
    c.k = k;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    return c;
}

// One trapezoidal state-variable step; returns the low-pass output.
inline double lowPassStep (const VoiceFilter::Coefficients& c, std::array<double, 2>& s, double x) noexcept
{
    const double d = x - s[1];
    const double band = c.a1 * s[0] + c.a2 * d;
    const double low = s[1] + c.a2 * s[0] + c.a3 * d;
    s[0] = 2.0 * band - s[0];
    s[1] = 2.0 * low - s[1];
    return low;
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

    const double g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const double k = butterworthDamping - std::clamp (resonance, 0.0, resonanceRange) / resonanceRange * dampingRange;
    stages[0] = coefficientsFor (g, k);
    stages[1] = coefficientsFor (g, butterworthDamping);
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
    auto stateL = state[0];
    auto stateR = state[1];

    for (int i = 0; i < count; ++i)
    {
        const double firstL = lowPassStep (stages[0], stateL[0], left[i]);
        const double firstR = lowPassStep (stages[0], stateR[0], right[i]);
        const double secondL = lowPassStep (stages[1], stateL[1], firstL);
        const double secondR = lowPassStep (stages[1], stateR[1], firstR);
        left[i] = (float) (firstL + (secondL - firstL) * slope[i]);
        right[i] = (float) (firstR + (secondR - firstR) * slope[i]);
    }

    state[0] = stateL;
    state[1] = stateR;
}
} // namespace velmo
