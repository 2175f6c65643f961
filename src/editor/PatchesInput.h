#pragma once

#include "patches/SlotRule.h"

#include <juce_core/juce_core.h>

#include <array>

namespace velmo::window
{
// The patch library as the editor sees it at one moment (PluginProcessor::getWindowPatches).
// Its parts are read one after the other, so one input may mix two moments of the loader; the
// next 10 Hz run corrects that.
struct PatchesInput
{
    juce::StringArray names;     // installed patches, slot 0 upward, at most numSlots
    juce::StringArray overLimit; // patches past the last slot
    std::array<SlotState, numSlots> status = [] {
        std::array<SlotState, numSlots> states {};
        states.fill (SlotState::noPatch);
        return states;
    }();
    std::array<juce::String, numSlots> reasons; // a failed slot's text, else empty
    std::array<int, 2> control { 0, 0 };        // per layer: the patch parameter as a slot, 0..255
    std::array<int, 2> playing { -1, -1 };      // per layer: the slot it plays, -1 for none
    std::array<juce::String, 2> wanted;         // per layer: a remembered name not installed, or empty
};
} // namespace velmo::window
