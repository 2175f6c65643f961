/*
 * Pins the wording of layer notices and how names are shortened to keep a notice within 60 code
 * points. Each case gives a kind, a layer and names to noticeText and compares the whole sentence,
 * with cutTo spelling out the expected cut names. The lengths of some notices are then checked on
 * their own.
 */
#include "editor/NoticeText.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

namespace
{
// juce::String's plain const char* constructor is for ASCII only, so UTF-8 literals go through
// this.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// The first n characters of name, lower-cased, quoted and ended with "…".
juce::String cutTo (const juce::String& name, int n) { return "\"" + name.toLowerCase().substring (0, n) + utf8 ("\xe2\x80\xa6") + "\""; }

// For "missing" and "moved", names holds the patch that was asked for and then the one in use;
// "unreadable" takes only the kept one. Absent entries read as empty.
struct NoticeCase
{
    const char* what;
    juce::String kind;
    int layer;
    juce::StringArray names;
    juce::String expected;
};

TEST (NoticeTextTest, WordsAndShortensEachKind)
{
    const juce::String name34 = "Warm Analog Brass Section Ensemble"; // 34 characters
    const juce::String name28 = "Dusty Upright Piano Recorded";       // 28 characters
    const juce::String name60 = juce::String::repeatedString ("Glass", 12);
    const juce::String long80 = juce::String::repeatedString ("Strings ", 10);
    const auto flute = utf8 ("Flötenöl"), bloom = utf8 ("Blütenöl"); // 8 code points, 10 bytes each
    const auto flutes = utf8 ("Flötenöle"), blooms = utf8 ("Blütenöle");
    const auto keys = utf8 ("\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9"
                            "\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9\xf0\x9f\x8e\xb9"); // 8 code points, 16 UTF-16 units
    const auto longKind = juce::String::repeatedString ("renamed ", 10);

    // The fixed words and quotes of a layer's "missing" notice take 44 code points, leaving 16 for
    // both names: 7 letters and an ellipsis each, or 2 for "ab" and 13 plus the ellipsis for the
    // long one. The tied "moved" notice is one over its room of 21, and as the ellipsis takes a
    // place itself, the earlier name goes from 11 letters to 9.
    const NoticeCase cases[] {
        { "both names cut to seven characters, in turn", "missing", 0, { name34, name28 },
          "warning: layer a: " + cutTo (name34, 7) + " not installed. kept " + cutTo (name28, 7) + "." },
        { "a 60-character kept name cut to 15", "unreadable", 1, { name60 },
          "warning: layer b: patch unreadable. kept " + cutTo (name60, 15) + "." },
        { "nothing cut at 46 code points", "moved", 1, { "Pad", "Bell" }, "layer b: \"pad\" is on layer a. moved to \"bell\"." },
        { "the earlier name cut on a tie", "moved", 0, { "Warm Pad 01", "Warm Pad 02" },
          "layer a: " + cutTo ("Warm Pad 01", 9) + " is on layer a. moved to \"warm pad 02\"." },
        { "short names left whole while the long one is cut", "missing", 0, { long80, "ab" },
          "warning: layer a: " + cutTo (long80, 13) + " not installed. kept \"ab\"." },
        { "missing names padded", "missing", 1, {}, "warning: layer b: \"\" not installed. kept \"\"." },
        { "any layer but 1 is layer a", "unreadable", 7, {}, "warning: layer a: patch unreadable. kept \"\"." },
        { "an unknown kind", "renamed", 1, { "Pad" }, "layer b: renamed" },
        { "an unknown kind past 60 stays long once no name can be cut", longKind, 0, { "ab", "c" }, "layer a: " + longKind },
        { "non-ASCII names counted in code points", "missing", 0, { flute, bloom },
          "warning: layer a: \"" + flute.toLowerCase() + "\" not installed. kept \"" + bloom.toLowerCase() + "\"." },
        { "non-ASCII names cut between code points", "missing", 0, { flutes, blooms },
          "warning: layer a: " + cutTo (flutes, 7) + " not installed. kept " + cutTo (blooms, 7) + "." },
        { "names outside the basic plane counted in code points", "missing", 0, { keys, keys },
          "warning: layer a: \"" + keys + "\" not installed. kept \"" + keys + "\"." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = velmo::window::noticeText ({ c.kind, c.layer, c.names });
        EXPECT_EQ (text, c.expected);
    }

    // These hold the limit itself: a cut notice fills exactly 60, while a shorter one keeps its
    // natural length.
    EXPECT_EQ (velmo::window::noticeText ({ "missing", 0, { name34, name28 } }).length(), 60);
    EXPECT_EQ (velmo::window::noticeText ({ "unreadable", 1, { name60 } }).length(), 60);
    EXPECT_EQ (velmo::window::noticeText ({ "moved", 1, { "Pad", "Bell" } }).length(), 46);
    EXPECT_EQ (velmo::window::noticeText ({ "missing", 0, { keys, keys } }).length(), 60);
}
} // namespace
