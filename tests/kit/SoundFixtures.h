#pragma once

#include "kit/Snapshot.h"

#include <bit>
#include <cstdint>

namespace kittest
{
// Counts the parameter changes and change gestures a host would hear of.
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    juce::AudioProcessor& processor;
    int count = 0;
    int gestures = 0;
};

// Every ranged parameter to a random position, the same ones for the same seed.
inline void scatterParameters (juce::AudioProcessor& processor, juce::int64 seed)
{
    juce::Random random (seed);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}

// A random sound at positions its parameters can hold (a switch at 0 or 1), as a host would set them.
inline void scatterLegal (juce::AudioProcessor& processor, juce::int64 seed)
{
    scatterParameters (processor, seed);
    quv::forEachSoundParameter (processor, [] (juce::RangedAudioParameter& p) {
        p.setValueNotifyingHost (p.convertTo0to1 (p.convertFrom0to1 (p.getValue())));
    });
}

inline std::uint32_t bitsOf (float x) { return std::bit_cast<std::uint32_t> (x); }

// Exact values equal to the bit, NaN and signed zeros included.
inline bool sameBits (const quv::ExactValues& a, const quv::ExactValues& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y) {
        return x.first == y.first && bitsOf (x.second.value) == bitsOf (y.second.value)
               && bitsOf (x.second.position) == bitsOf (y.second.position);
    });
}
} // namespace kittest
