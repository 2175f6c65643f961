#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// Small rules for turning raw parameter values into settings, shared by every reader.
namespace params
{
// A choice parameter's index: rounded to the nearest (halves to even) and clamped to
// 0..lastIndex; a value that is not a number gives the fallback.
inline int choiceIndex (float value, int lastIndex, int fallback) noexcept
{
    if (std::isnan (value))
        return fallback;
    return juce::roundToInt (juce::jlimit (0.0f, (float) lastIndex, value));
}
} // namespace params
