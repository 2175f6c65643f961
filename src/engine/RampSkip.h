#pragma once

namespace velmo
{
// Moves a JUCE ramp (juce::SmoothedValue) on by numSamples, exactly as that many calls of
// getNextValue() would, for blocks in which nothing reads it. Once the ramp has arrived, the
// rest costs nothing. Audio thread.
template <typename Ramp>
void skipRamp (Ramp& ramp, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && ramp.isSmoothing(); ++i)
        ramp.getNextValue();
}
} // namespace velmo
