#pragma once

#include <juce_core/juce_core.h>

namespace quv
{
// A parameter's plain value as preset files and saved states write it. The text is read the way
// juce::var reads text as a number, so text that does not begin with a number reads as 0; that
// reading also turns "nan", "inf" and overflowing exponents into values that are not finite,
// and those count as 0 too, since no parameter range can hold them.
float valueFromText (const juce::String& text);
} // namespace quv
