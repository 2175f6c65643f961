#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The 40 host parameters: ids, ranges, defaults and value texts. The float ranges compute in
// double precision and snap every value to the range's step, or to five significant digits
// where a skewed range has no step.
namespace params
{
// The value texts of the two patch parameters, supplied by the processor.
struct PatchText
{
    // (layer, value) to the text of the patch that layer would play; layer 0 is "patch_a".
    std::function<juce::String (int, int)> toText;
    // A patch name or slot number to a slot, or -1 when the text names none.
    std::function<int (const juce::String&)> fromText;
};

extern const juce::StringArray slopeNames;
extern const juce::StringArray lfoShapeNames;
extern const juce::StringArray delayDivNames;
extern const juce::StringArray lfoDivNames;

// The highest slot number, the patch parameters' top value.
constexpr int maxSlot = 255;

// The number at the start of a text as the standard library's atoi reads it (leading blanks, an
// optional sign, then digits; 0 when there are none), held to 0..maxSlot without ever
// overflowing: "99999999999999999999" is 255 and "-7" is 0.
int slotNumber (const juce::String& text);

// A range whose conversions and snapping are the product's own; step 0 means "five
// significant digits", skew 1 means linear.
juce::NormalisableRange<float> makeRange (float start, float end, float skew, double step);

// log(0.5) / log((centre - start) / (end - start)), in single precision.
float skewForCentre (float start, float end, float centre);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout (PatchText patchText);
} // namespace params
