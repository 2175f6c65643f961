/*
 * Turns text into a finite float; narrowing comes first, so "1e39" gives 0.
 */
#include "kit/ValueText.h"

#include <cmath>

namespace quv
{
float valueFromText (const juce::String& text)
{
    const auto value = static_cast<float> (static_cast<double> (juce::var (text)));
    return std::isfinite (value) ? value : 0.0f;
}
} // namespace quv
