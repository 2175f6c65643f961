#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Reading the arguments the page passes to a native function. The page's values arrive as
// juce::var; a converting read would take true as 1, "150" as 150 and 1e12 as whatever the
// conversion to int makes of it, so these accept only what the page can mean.
namespace quv::arguments
{
// A finite whole number within the 32-bit int range passed as a number (an int, a 64-bit int or
// a double); none for anything else (a bool, a text, 0.5, 1e12, NaN).
std::optional<int> wholeNumber (const juce::var& value);

// At most one argument, a text; an absent one reads as "". None when there are more, or it is
// not a text.
std::optional<juce::String> oneText (const juce::Array<juce::var>& args);

// At most count arguments, each a whole number; the absent ones read as 0, so the result always
// holds count numbers. None when there are more, or one is not a whole number.
std::optional<std::vector<int>> wholeNumbers (const juce::Array<juce::var>& args, int count);
} // namespace quv::arguments
