#pragma once

#include <algorithm>
#include <cmath>

// Small rules the engine applies to raw values before they reach the audio.
namespace velmo::controlMath
{
// A sample rate that is not above 0 (or not a number) counts as 48 kHz, the rate every DSP
// object assumes until a host gives one.
inline double usableRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? sampleRate : 48000.0;
}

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
