#pragma once

#include "patches/SlotRule.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <vector>

namespace velmo
{
// The tempo divisions a random sound may get: indexes into the "delay_div" list ("1/8", "1/8D",
// "1/4", "1/4D", "1/2") and into the "lfo_div" list ("1/2", "1/1", "2/1", "4/1").
inline constexpr std::array<int, 5> randomDivisions { 5, 6, 8, 9, 11 };
inline constexpr std::array<int, 4> randomLfoDivisions { 8, 10, 11, 12 };

// A new, musically bounded sound: a copy of current (parameter id to plain value) with fresh
// values for most sound parameters, other patches for both layers and the loop points at their
// defaults. Pure, so one seed and one starting point always give the same map, bit for bit.
// Reads "patch_a", "patch_b", "delay_sync" and "lfo_sync" from current (0, 1, 0 and 0 when
// absent); the start offsets, output, key tracking, the sync switches and whichever of the
// time/division pairs a sync switch leaves out keep their current values. No patch is set
// when no slot is usable, and no "patch_b" when only one is.
std::map<juce::String, float> randomizeControls (juce::uint64 seed,
                                                 const std::map<juce::String, float>& current,
                                                 const std::vector<SlotState>& states);

// value clamped to low..high and stored as the float nearest to it that still lies within
// low..high compared in double: 0.9 as a float is above 0.9, so it steps down one float.
float floatWithin (double value, double low, double high) noexcept;
} // namespace velmo
