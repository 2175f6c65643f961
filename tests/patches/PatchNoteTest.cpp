/*
 * Checks how two patch names are stored as a small JSON note and turned back into slot numbers.
 * makeNote writes the text, readNote returns a state and two names, findSlot looks one name up in
 * a list, and resolvePresetNote takes the note, the kept slot numbers, the installed names and the
 * slot states to give final slots and notices. Most tests are tables in which a row's text is
 * printed on failure, so a new rule usually means a new row. Several rows feed makeNote's output
 * to the reading side, so a change of format shows up in both directions.
 */
#include "patches/PatchNote.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace velmo::patchNote;
using velmo::SlotState;

// Decoding as UTF-8 turns a multi-byte sequence into one character, which matters where the tests
// count letters or compare names.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

juce::String repeated (const char* utf8Letter, int times) { return juce::String::repeatedString (utf8 (utf8Letter), times); }

// "{\"format\":1,\"patchA\":" + a + ",\"patchB\":" + b + "}" with a and b already quoted.
std::string noteBytes (const std::string& a, const std::string& b)
{
    // Nothing is escaped here: a and b go in as they are, so each must bring its own quotes and
    // backslashes.
    return "{\"format\":1,\"patchA\":" + a + ",\"patchB\":" + b + "}";
}

TEST (PatchNote, MakeNoteWritesExactBytes)
{
    const struct
    {
        juce::String a, b;
        std::string expected;
    } cases[] = {
        { "dusk", "starlight", R"({"format":1,"patchA":"dusk","patchB":"starlight"})" },
        { "", "", noteBytes (R"("")", R"("")") },
        { "dusk", "", noteBytes (R"("dusk")", R"("")") },
        { "say \"hi\"", "back\\slash", noteBytes (R"("say \"hi\"")", R"("back\\slash")") },
        { "\b\t\n\f\r", "a\x01z\x1f", noteBytes (R"("\b\t\n\f\r")", R"("a\u0001z\u001f")") },
        { utf8 ("Fl\xc3\xbcgel"), utf8 ("\xe7\x90\xb4 / \xf0\x9f\x8e\xb9"),
          noteBytes ("\"Fl\xc3\xbcgel\"", "\"\xe7\x90\xb4 / \xf0\x9f\x8e\xb9\"") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeNote (c.a, c.b).toStdString(), c.expected) << c.expected;
}

TEST (PatchNote, ReadNoteStatesAndNames)
{
    // The object itself counts as one level, so nested (31) is 32 levels deep and nested (32) is
    // 33. patchA stands before the deep part, so the refused row also shows that a name met early
    // isn't handed out.
    const auto nested = [] (int arrays) {
        return "{\"format\":1,\"patchA\":\"a\",\"x\":" + juce::String::repeatedString ("[", arrays)
               + juce::String::repeatedString ("]", arrays) + "}";
    };

    const struct
    {
        const char* what;
        juce::String text;
        // 0 is a text that is empty or blank, 1 a text that can't be read as a note, 2 a note that
        // was read. State 2 needs a whole format number of at least 1; higher numbers such as 2 or
        // 10000000000 pass. Missing or unusable names don't lower the state.
        int state;
        // An unusable name comes back empty without touching the other one. Length is counted in
        // characters and not bytes: 255 two-byte letters take 510 bytes and pass, while 256 empty
        // patchA and leave patchB as "b".
        juce::String patchA, patchB;
    } cases[] = {
        { "empty", "", 0, "", "" },
        { "blanks only", " \t\r\n ", 0, "", "" },
        { "empty object: no format", "{}", 1, "", "" },
        { "format only", R"({"format":1})", 2, "", "" },
        { "format 0", R"({"format":0,"patchA":"a"})", 1, "", "" },
        { "format -1", R"({"format":-1,"patchA":"a"})", 1, "", "" },
        { "format 1.5", R"({"format":1.5,"patchA":"a"})", 1, "", "" },
        { "format as a string", R"({"format":"1","patchA":"a"})", 1, "", "" },
        { "format true", R"({"format":true,"patchA":"a"})", 1, "", "" },
        { "format 2 is read", R"({"format":2,"patchA":"a","patchB":"b"})", 2, "a", "b" },
        { "format 2.0 is whole", R"({"format":2.0,"patchA":"a"})", 2, "a", "" },
        { "64-bit format", R"({"format":10000000000,"patchB":"b"})", 2, "", "b" },
        { "array at the top", R"([{"format":1}])", 1, "", "" },
        { "not JSON", "dusk", 1, "", "" },
        { "other properties ignored", R"({"patchB":"b","extra":[1,2],"format":1})", 2, "", "b" },
        { "32 levels are read", nested (31), 2, "a", "" },
        { "33 levels are refused", nested (32), 1, "", "" },
        { "a megabyte of [", juce::String::repeatedString ("[", 1 << 20), 1, "", "" },
        { "blanks around a name are kept", R"({"format":1,"patchA":"  Piano  "})", 2, "  Piano  ", "" },
        { "a name of blanks only", R"({"format":1,"patchA":" \t "})", 2, "", "" },
        { "a number is no name", R"({"format":1,"patchA":12,"patchB":null})", 2, "", "" },
        { "255 two-byte letters pass", makeNote (repeated ("\xc3\xa9", 255), "b"), 2, repeated ("\xc3\xa9", 255), "b" },
        { "256 two-byte letters are too long", makeNote (repeated ("\xc3\xa9", 256), "b"), 2, "", "b" },
    };

    for (const auto& c : cases)
    {
        // All three fields are checked for each row, so a refused note must also leave both names
        // empty.
        const auto note = readNote (c.text);
        EXPECT_EQ (note.state, c.state) << c.what;
        EXPECT_EQ (note.patchA, c.patchA) << c.what;
        EXPECT_EQ (note.patchB, c.patchB) << c.what;
    }
}

TEST (PatchNote, AwkwardNamesSurviveARoundTrip)
{
    // Besides characters that need escaping, the list holds names that look like JSON or a
    // comment. A format or bracket inside a quoted name must be taken as plain text, not as part
    // of the note's structure.
    const juce::String names[] = { "say \"hi\" \\ \b\t\n\f\r", utf8 ("a\x01\x1f \xc3\xa9\xe7\x90\xb4\xf0\x9f\x8e\xb9"),
                                   " spaced ", "{\"format\":0}", "/*[]*/" };

    for (const auto& name : names)
    {
        // The added B makes the two names differ, so swapping them on the way out or back would be
        // noticed.
        const auto note = readNote (makeNote (name, name + "B"));
        EXPECT_EQ (note.state, 2) << name;
        EXPECT_EQ (note.patchA, name);
        EXPECT_EQ (note.patchB, name + "B");
    }
}

TEST (PatchNote, FindSlotPrefersAnExactMatch)
{
    // The list is longer than the 256 slots, so that a name can be present and still have no slot:
    // p255 is found at 255, but p256 gives -1.
    juce::StringArray many;
    for (int i = 0; i < 300; ++i)
        many.add ("p" + juce::String (i));

    const struct
    {
        const char* what;
        juce::String name;
        juce::StringArray names;
        // -1 means no slot. An exact match wins even if a match by case stands earlier: "piano"
        // gives 1 in { "Piano", "piano" }, while "PIANO" has no exact match and gives the first
        // match by case, 0. An empty name gives -1 even when the list holds an empty entry.
        int expected;
    } cases[] = {
        { "exact match after a case match", "piano", { "Piano", "piano" }, 1 },
        { "case-insensitive match", "PIANO", { "Piano", "piano" }, 0 },
        { "empty name", "", { "", "Piano" }, -1 },
        { "empty list", "Piano", {}, -1 },
        { "not installed", "organ", { "Piano", "piano" }, -1 },
        { "last slot", "p255", many, 255 },
        { "past slot 255", "p256", many, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (findSlot (c.name, c.names), c.expected) << c.what;
}

// One notice as "kind layer name|name".
std::string describe (const std::vector<MessageParts>& parts)
{
    // Each notice ends in "; ", so several run together in their order and no notices give an
    // empty string. The tables therefore fix the order of the notices as well as their content.
    std::string text;
    for (const auto& part : parts)
        text += (part.kind + " " + juce::String (part.layer) + " " + part.names.joinIntoString ("|") + "; ").toStdString();
    return text;
}

// A name that is found decides its layer's slot; otherwise the layer keeps the number passed in.
// If both then land on one slot, B moves on to the next usable one, with a notice, provided there
// is one.
TEST (PatchNote, ResolvePresetNote)
{
    juce::StringArray ten;
    for (int i = 0; i < 10; ++i)
        ten.add ("p" + juce::String (i));

    // States cover all 256 slots, although only the first ten have names. Slots 10 to 255 are what
    // the wrap-around rows have to step over.
    std::vector<SlotState> tenUsable (256, SlotState::noPatch);
    std::fill (tenUsable.begin(), tenUsable.begin() + 10, SlotState::usable);

    // Used to show that a found name keeps its slot even when that slot has failed: "p4" still
    // gives 4.
    auto slot4Failed = tenUsable;
    slot4Failed[4] = SlotState::failed;

    // With 7 as the only usable slot, B has nowhere to go, so both layers stay on 7 and no notice
    // is given.
    std::vector<SlotState> only7 (256, SlotState::noPatch);
    only7[7] = SlotState::usable;

    const std::vector<SlotState> none (256, SlotState::noPatch);

    const struct
    {
        const char* what;
        juce::String text;
        // The kept slot numbers, used for a layer whose name gives no slot. They may point at a
        // slot without a patch, as 12 and 13 do here.
        int a, b;
        juce::StringArray names;
        std::vector<SlotState> states;
        // A kept number is returned as it is, even if another slot's patch is named in the notice:
        // with 12 and 13 kept, the slots stay 12 and 13 while the notices name p0 and p1, the
        // patches found by wrapping round.
        int slotA, slotB;
        bool foundA, foundB;
        // Layer 0 is A and 1 is B. With 0 and 2 kept, "p2" puts A on 2 and "organ" leaves B on 2:
        // the missing notice names p2, the patch of B's kept slot, and then a moved notice tells
        // of the step from p2 to p3.
        std::string parts;
    } cases[] = {
        { "both found", makeNote ("p4", "p9"), 0, 1, ten, tenUsable, 4, 9, true, true, "" },
        { "found by case", makeNote ("P4", "P9"), 0, 1, ten, tenUsable, 4, 9, true, true, "" },
        { "A missing", makeNote ("organ", "p9"), 2, 3, ten, tenUsable, 2, 9, false, true, "missing 0 organ|p2; " },
        { "B missing", makeNote ("p4", "organ"), 2, 3, ten, tenUsable, 4, 3, true, false, "missing 1 organ|p3; " },
        { "unreadable", "{\"format\":", 2, 3, ten, tenUsable, 2, 3, false, false,
          "unreadable 0 p2; unreadable 1 p3; " },
        { "empty B", makeNote ("p4", ""), 0, 1, ten, tenUsable, 4, 1, true, false, "unreadable 1 p1; " },
        { "too long B", makeNote ("p4", juce::String::repeatedString ("x", 256)), 0, 1, ten, tenUsable, 4, 1, true,
          false, "unreadable 1 p1; " },
        { "no note", "", 2, 3, ten, tenUsable, 2, 3, false, false, "" },
        { "kept names follow the slot rule", makeNote ("organ", "flute"), 12, 13, ten, tenUsable, 12, 13, false, false,
          "missing 0 organ|p0; missing 1 flute|p1; " },
        { "both missing on one empty slot: B moved on", makeNote ("organ", "flute"), 12, 12, ten, tenUsable, 12, 0,
          false, false, "missing 0 organ|p0; missing 1 flute|p1; moved 1 (none)|p0; " },
        { "moved", makeNote ("p7", "P7"), 0, 1, ten, tenUsable, 7, 8, true, true, "moved 1 p7|p8; " },
        { "moved with wrap-around", makeNote ("p9", "p9"), 0, 1, ten, tenUsable, 9, 0, true, true, "moved 1 p9|p0; " },
        { "no other usable slot", makeNote ("p7", "p7"), 0, 1, ten, only7, 7, 7, true, true, "" },
        { "kept on one slot, B moved on", makeNote ("p2", "organ"), 0, 2, ten, tenUsable, 2, 3, true, false,
          "missing 1 organ|p2; moved 1 p2|p3; " },
        { "found whatever the slot's state", makeNote ("p4", "p5"), 0, 1, ten, slot4Failed, 4, 5, true, true, "" },
        { "no patch installed", makeNote ("dusk", "starlight"), 0, 1, {}, none, 0, 1, false, false,
          "missing 0 dusk|(none); missing 1 starlight|(none); " },
        { "no patch installed, unreadable", "{}", 5, 6, {}, none, 5, 6, false, false,
          "unreadable 0 (none); unreadable 1 (none); " },
    };

    for (const auto& c : cases)
    {
        // A blank text gives no notices at all, while an unreadable one gives a notice for each
        // layer. An empty or too long name is reported as unreadable for its own layer only.
        const auto result = resolvePresetNote (c.text, c.a, c.b, c.names, c.states);
        EXPECT_EQ (result.slotA, c.slotA) << c.what;
        EXPECT_EQ (result.slotB, c.slotB) << c.what;
        EXPECT_EQ (result.foundA, c.foundA) << c.what;
        EXPECT_EQ (result.foundB, c.foundB) << c.what;
        EXPECT_EQ (describe (result.parts), c.parts) << c.what;
    }
}
} // namespace
