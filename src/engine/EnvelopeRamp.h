#pragma once

#include <algorithm>
#include <cmath>

namespace velmo
{
// The straight pieces of the voices' envelopes, worked out as start + i x step in place of a sum
// taken sample by sample: the values differ from the sums only by rounding, and no sample waits
// on the one before it. Audio thread only.

// Both envelopes' attacks end, at 1, once they come this close to it.
constexpr double attackDone = 0.999999999999;

// The first n >= 1 for which value + n x step (step > 0) reaches target, or limit + 1 when no
// n up to limit does.
inline int stepsToReach (double value, double step, double target, int limit) noexcept
{
    int n = (int) std::clamp (std::ceil ((target - value) / step), 1.0, limit + 1.0);

    // The quotient's rounding can leave the estimate one step off.
    while (n > 1 && value + (n - 1) * step >= target)
        --n;

    while (n <= limit && value + n * step < target)
        ++n;

    return n;
}

// Writes the values of samples first .. end - 1 that fall on a multiple of stride, sample
// k x stride into out[k]; sample i has start + (i - first) x step, floored at 0.
inline void writeRamp (float* out, int first, int end, int stride, double start, double step) noexcept
{
    for (int k = (first + stride - 1) / stride; k * stride < end; ++k)
        out[k] = (float) std::max (start + (k * stride - first) * step, 0.0);
}
} // namespace velmo
