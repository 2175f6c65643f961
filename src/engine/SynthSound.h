#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound of the instrument: every note on every channel plays it, since the voices take
// what they play from the voice settings.
class SynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
