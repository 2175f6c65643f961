#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <map>

namespace quv
{
// Orders ids by the bytes of their UTF-8 text, so every walk over a map of sound values visits
// ids in one order whatever the locale ("attack" before "b_pitch" before "balance").
struct ByteOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

// One parameter exactly as it stands: its plain value in its own unit and its normalised
// position (0..1, as getValue() reports it).
struct ExactValue
{
    float value = 0.0f;
    float position = 0.0f;
};

// Parameter id to exact value, over the sound parameters.
using ExactValues = std::map<juce::String, ExactValue, ByteOrder>;

// Parameter id to plain value, over the sound parameters.
using Snapshot = std::map<juce::String, float, ByteOrder>;
} // namespace quv
