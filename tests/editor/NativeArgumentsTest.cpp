/*
 * Pins how arguments of a native call are read: whole numbers and texts are taken without
 * converting between types, absent ones get a default, and anything unusable or surplus makes the
 * result nullopt.
 */
#include "kit/NativeArguments.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using quv::arguments::wholeNumber;

TEST (NativeArgumentsTest, WholeNumbersComeOnlyAsNumbers)
{
    // The cases below widen these limits to int64 or double before stepping past them, so highest
    // + 1 is really 2147483648 and not a signed int overflow.
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();
    const struct
    {
        juce::var value;
        // nullopt stands for a refusal, so 0.5 is not rounded, 1e12 is not clamped, and true does
        // not become 1.
        std::optional<int> expected;
    } cases[] = {
        { 150, 150 },
        { -3, -3 },
        { (juce::int64) highest, highest },
        { (juce::int64) lowest, lowest },
        { (juce::int64) highest + 1, std::nullopt },
        { (juce::int64) lowest - 1, std::nullopt },
        { 150.0, 150 },
        { -0.0, 0 },
        { (double) highest, highest },
        { (double) lowest, lowest },
        { (double) highest + 1.0, std::nullopt },
        { (double) lowest - 1.0, std::nullopt },
        { 0.5, std::nullopt },
        { 1e12, std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { -std::numeric_limits<double>::infinity(), std::nullopt },
        { true, std::nullopt },
        { "150", std::nullopt },
        { juce::var(), std::nullopt },
        { juce::var (juce::Array<juce::var> { 1 }), std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (wholeNumber (c.value), c.expected) << juce::JSON::toString (c.value, true);
}

TEST (NativeArgumentsTest, AbsentArgumentsReadAsZeroOrEmpty)
{
    EXPECT_EQ (quv::arguments::wholeNumbers ({}, 2), (std::vector<int> { 0, 0 }));
    EXPECT_EQ (quv::arguments::wholeNumbers ({ 7 }, 2), (std::vector<int> { 7, 0 }));
    // The count is an upper limit: one value is padded to 7, 0, but a third is refused, not cut
    // off.
    EXPECT_EQ (quv::arguments::wholeNumbers ({ 7, 8, 9 }, 2), std::nullopt);
    EXPECT_EQ (quv::arguments::oneText ({}), juce::String());
    EXPECT_EQ (quv::arguments::oneText ({ "a" }), juce::String ("a"));
    EXPECT_EQ (quv::arguments::oneText ({ "a", "b" }), std::nullopt);
    EXPECT_EQ (quv::arguments::oneText ({ 1 }), std::nullopt);
}
} // namespace
