/*
 * Checks quv::jsonNestsTooDeep against a table of texts with a limit of 32, then checks the limit
 * itself with small numbers. The table covers brackets in strings, escapes, unfinished text and
 * anything after the first value.
 */
#include "kit/JsonDepth.h"

#include <gtest/gtest.h>

namespace
{
juce::String repeat (const char* text, int times)
{
    return juce::String::repeatedString (text, times);
}

// nested (2) gives "[[]]".
juce::String nested (int levels)
{
    return repeat ("[", levels) + repeat ("]", levels);
}

struct Case
{
    const char* what;
    juce::String text;
    bool tooDeep;
};

TEST (JsonDepth, CountsNestingOfTheFirstValue)
{
    // Depth counts the containers open at once, not all openers. The last case has 1 + 3 * 31 = 94
    // openers but never more than 32 open, so it passes. In "33 objects", 32 keyed objects
    // surround one empty object, which makes the 33rd level.
    const Case cases[] = {
        { "empty text", "", false },
        { "a number", "42", false },
        { "32 levels", nested (32), false },
        { "33 levels", nested (33), true },
        { "33 objects", repeat ("{\"k\":", 32) + "{}" + repeat ("}", 32), true },
        { "32 mixed levels", repeat ("{\"k\":[", 16) + repeat ("]}", 16), false },
        { "33 mixed levels", repeat ("{\"k\":[", 16) + "{}" + repeat ("]}", 16), true },
        { "a megabyte of openers", repeat ("[", 1 << 20), true },
        { "unclosed but shallow", repeat ("[", 32), false },
        { "brackets inside a string", "[\"" + repeat ("[", 100) + "\"]", false },
        { "brackets inside a single-quoted string", "['" + repeat ("{", 100) + "']", false },
        { "other quote inside a string", "[\"'\"" + repeat ("[", 32) + "]", true },
        { "escaped quote keeps the string open", "[\"\\\"" + repeat ("[", 40) + "\"]", false },
        { "escaped backslash closes the string", "[\"\\\\\"" + repeat ("[", 40), true },
        { "escape of a multi-byte character", juce::String::fromUTF8 ("[\"\\\xc3\xa9\"") + repeat ("[", 40), true },
        { "backslash at the very end", "[\"\\", false },
        { "first value closed, deep text after it", "[]" + nested (40), false },
        { "closer outside any container", "]" + nested (40), false },
        { "depth falls when containers close", "[" + repeat (nested (31).toRawUTF8(), 3) + "]", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (quv::jsonNestsTooDeep (c.text, 32), c.tooDeep);
    }
}

TEST (JsonDepth, LimitIsTheLastLevelAllowed)
{
    // The limit is inclusive: three levels pass a limit of 3, and the fourth exceeds it.
    EXPECT_FALSE (quv::jsonNestsTooDeep (nested (3), 3));
    EXPECT_TRUE (quv::jsonNestsTooDeep (nested (4), 3));
}
} // namespace
