/*
 * Checks the type a juce::var holds before reading it, so a wrong type gives no result instead of
 * a converted one. The list readers fail as a whole on one bad argument.
 */
#include "kit/NativeArguments.h"

#include <cmath>
#include <limits>

namespace quv::arguments
{
std::optional<int> wholeNumber (const juce::var& value)
{
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();

    if (value.isInt())
        return (int) value;

    if (value.isInt64())
    {
        const auto number = (juce::int64) value;
        if (number >= lowest && number <= highest)
            return (int) number;
        return std::nullopt;
    }

    if (value.isDouble())
    {
        const auto number = (double) value;
        // The range test comes before the cast, since converting a double outside int's range is
        // undefined: 150.0 gives 150, 1e12 fails.
        if (std::isfinite (number) && juce::exactlyEqual (number, std::floor (number)) && number >= lowest && number <= highest)
            return (int) number;
    }

    return std::nullopt;
}

std::optional<juce::String> oneText (const juce::Array<juce::var>& args)
{
    if (args.isEmpty())
        return juce::String();
    if (args.size() > 1 || ! args[0].isString())
        return std::nullopt;
    return args[0].toString();
}

std::optional<std::vector<int>> wholeNumbers (const juce::Array<juce::var>& args, int count)
{
    if (args.size() > count)
        return std::nullopt;

    // Starts as zeros, so a count of 3 with the single argument 5 gives 5, 0, 0.
    std::vector<int> numbers ((size_t) count, 0);
    for (int i = 0; i < args.size(); ++i)
    {
        const auto number = wholeNumber (args[i]);
        if (! number)
            return std::nullopt;
        numbers[(size_t) i] = *number;
    }
    return numbers;
}
} // namespace quv::arguments
