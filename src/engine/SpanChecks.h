#pragma once

#include <juce_core/juce_core.h>

namespace velmo
{
// True when every one of `count` values is exactly `value`. Control spans (a layer's gain, the
// filter's slope) nearly always hold one value, so the first value settles most questions; past
// it there is no early exit, so the loop takes whole vectors: when the values are all equal,
// every one is read anyway.
inline bool allEqual (const float* values, int count, float value) noexcept
{
    if (count > 0 && ! juce::exactlyEqual (values[0], value))
        return false;

    int unequal = 0;

    for (int i = 0; i < count; ++i)
        unequal |= juce::exactlyEqual (values[i], value) ? 0 : 1;

    return unequal == 0;
}

// True when any of `count` values is above `threshold`; like allEqual, it reads them all.
inline bool anyAbove (const float* values, int count, float threshold) noexcept
{
    int above = 0;

    for (int i = 0; i < count; ++i)
        above |= values[i] > threshold ? 1 : 0;

    return above != 0;
}
} // namespace velmo
