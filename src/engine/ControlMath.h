#pragma once

#include <algorithm>
#include <cmath>

// Small rules the effects apply to raw parameter values before they reach the audio.
namespace velmo::controlMath
{
// Nearest multiple of 1 / stepsPerUnit, halves away from zero (stepsPerUnit 1e4 rounds to 1e-4).
// Multiplying by a whole number keeps the scaling exact where dividing by 1e-4 would not be.
inline double quantise (double value, double stepsPerUnit) noexcept
{
    return std::round (value * stepsPerUnit) / stepsPerUnit;
}

// value clamped to low..high; not-a-number gives low, so a broken value never reaches a ring or a
// feedback path.
inline double limit (double low, double high, double value) noexcept
{
    return value >= low ? std::min (value, high) : low;
}

inline double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace velmo::controlMath
