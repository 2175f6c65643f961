/*
 * Checks the functions that turn plain structs into the objects the page reads, with inputs built
 * by hand and no processor. Results are read back by key where a value matters, and compared as
 * one-line JSON text where key order, number type or escaping matters too. The patch list tests
 * start from library(), whose slots are all usable, and then change the few fields they are about.
 */
#include "editor/NoticeText.h"
#include "editor/WindowPayloads.h"
#include "editor/WindowTexts.h"
#include "support/FileFixtures.h"
#include "VelmoWebsite.h"

#include <gtest/gtest.h>

namespace
{
using velmo::SlotState;
using velmo::window::PatchesInput;

// count installed patches, all usable, with the given controls and playing slots.
PatchesInput library (int count, std::array<int, 2> control, std::array<int, 2> playing)
{
    // Names are appended but status is indexed, so count must stay within the slots that status
    // holds. Reasons, wanted names and overLimit keep their defaults.
    PatchesInput input;
    for (int slot = 0; slot < count; ++slot)
    {
        input.names.add ("patch " + juce::String (slot));
        input.status[(size_t) slot] = SlotState::usable;
    }
    input.control = control;
    input.playing = playing;
    return input;
}

juce::String state (const juce::var& patches, int layer) { return patches["layers"][layer]["state"].toString(); }

// The cases fix which state wins when several apply. A wanted name beats everything, even a silent
// layer or one that plays the slot it asked for. Next comes silent, for a playing slot of -1, then
// a control slot that is failed or has no patch, and only then moved, for a control that differs
// from the playing slot.
TEST (WindowPayloadsTest, LayerStates)
{
    struct Case
    {
        const char* what;
        PatchesInput input;
        const char* stateA;
        const char* stateB;
    };

    auto remembered = library (0, { 0, 1 }, { -1, -1 });
    remembered.wanted[1] = "Organ";
    // Both layers ask for slot 2; layer 0 gets it and layer 1 plays 3, so control 2 against
    // playing 3 reads as moved.
    auto moved = library (4, { 2, 2 }, { 2, 3 });
    auto wantedWhilePlaying = library (4, { 1, 2 }, { 1, 2 });
    wantedWhilePlaying.wanted[0] = "Gone";
    // Control 9 with slots 0 to 3 installed is missing, not moved, although the layer plays slot
    // 0.
    auto pastTheList = library (4, { 9, 1 }, { 0, 1 });
    // Layer 1 asks for 2 and plays 3, which alone would be moved; the failed status of slot 2 must
    // win.
    auto failed = library (4, { 0, 2 }, { 0, 3 });
    failed.status[2] = SlotState::failed;
    auto noPatch = library (4, { 1, 3 }, { 0, 3 });
    noPatch.status[1] = SlotState::noPatch;

    const Case cases[] {
        { "no patch installed", library (0, { 0, 1 }, { -1, -1 }), "silent", "silent" },
        { "a remembered name on a silent layer", remembered, "silent", "missing" },
        { "B asked for A's slot and plays the next", moved, "ok", "moved" },
        { "a wanted name while the layer plays another slot", wantedWhilePlaying, "missing", "ok" },
        { "a control past the installed patches", pastTheList, "missing", "ok" },
        { "a failed control slot", failed, "ok", "failed" },
        { "a control slot with no patch", noPatch, "missing", "ok" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto patches = velmo::window::patches (c.input);
        EXPECT_EQ (state (patches, 0), c.stateA);
        EXPECT_EQ (state (patches, 1), c.stateB);
        EXPECT_EQ (patches["items"].size(), c.input.names.size());
    }
}

TEST (WindowPayloadsTest, ItemsCarryOnlyTheirOwnFailure)
{
    auto input = library (10, { 0, 1 }, { 0, 1 });
    input.status[7] = SlotState::failed;
    input.reasons[7] = "the audio file is empty";
    input.reasons[3] = "an old failure"; // a slot that is usable again shows no reason
    input.overLimit = { "zz1", "zz2" };
    input.wanted[1] = "Organ";

    const auto patches = velmo::window::patches (input);
    // Points into the array owned by patches, which has to outlive it.
    const auto& items = *patches["items"].getArray();
    ASSERT_EQ (items.size(), 10);
    for (int slot = 0; slot < items.size(); ++slot)
    {
        SCOPED_TRACE (slot);
        EXPECT_EQ ((int) items[slot]["slot"], slot);
        EXPECT_EQ (items[slot]["name"].toString(), input.names[slot]);
        EXPECT_EQ ((bool) items[slot]["failed"], slot == 7);
        EXPECT_EQ (items[slot]["reason"].toString(), slot == 7 ? "the audio file is empty" : "");
    }

    // Keys in their order and types as the page reads them.
    EXPECT_EQ (juce::JSON::toString (patches["layers"], true),
               "[{\"control\": 0, \"playing\": 0, \"state\": \"ok\", \"wanted\": \"\"}, "
               "{\"control\": 1, \"playing\": 1, \"state\": \"missing\", \"wanted\": \"Organ\"}]");
    // The text also shows that failed is written as true, which the cast to bool above could not
    // tell from 1.
    EXPECT_EQ (juce::JSON::toString (items[7], true),
               "{\"slot\": 7, \"name\": \"patch 7\", \"failed\": true, \"reason\": \"the audio file is empty\"}");
    EXPECT_EQ (juce::JSON::toString (patches["overLimit"], true), "[\"zz1\", \"zz2\"]");
    EXPECT_EQ (patches.getDynamicObject()->getProperties().getName (2).toString(), "overLimit");
}

// Names from the patch folder are data: the JSON writer escapes them, and the one-line text the
// events are compared by reads back to the same names.
TEST (WindowPayloadsTest, NamesFromFilesSurviveTheJsonText)
{
    // Characters that JSON must escape, markup, and text outside ASCII. The latter goes through
    // CharPointer_UTF8 because juce::String takes a plain char pointer as ASCII.
    const juce::StringArray names { "say \"hi\"", "back\\slash", "new\nline", "</script>",
                                    "<img src=x onerror=\"window.pwned=1\">", juce::String (juce::CharPointer_UTF8 ("Fl\xc3\xb6te")),
                                    juce::String (juce::CharPointer_UTF8 ("line\xe2\x80\xa8separator")) };
    // Only names and overLimit matter here, so the slots' status stays at its default and the
    // layer states are not checked.
    auto input = library (0, { 0, 1 }, { 0, 1 });
    input.names = names;
    input.overLimit = names;

    const auto text = juce::JSON::toString (velmo::window::patches (input), true);
    // One name contains a line break, so this holds only if the writer escapes it.
    EXPECT_FALSE (text.containsChar ('\n'));
    const auto back = juce::JSON::parse (text);
    ASSERT_EQ (back["items"].size(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (back["items"][i]["name"].toString(), names[i]);
        EXPECT_EQ (back["overLimit"][i].toString(), names[i]);
    }
}

TEST (WindowPayloadsTest, OutlineKeepsItsWidthsAndOrder)
{
    velmo::PatchLoader::Outline copy;
    copy.slot = 3;
    copy.name = "Pad";
    // A 32-bit int ends at 2,147,483,647, so a narrowing cast on the way would turn this into
    // -1,294,967,296. Both loop points lie past that limit too.
    copy.frames = 3'000'000'000; // past 2^31
    copy.loopStart = 2'200'000'000;
    copy.loopEnd = 2'900'000'000;
    copy.crossfade = 4800;
    copy.fileRate = 44100.0;
    // Signs alternate and sizes repeat every 7 values, so entry 3 is about 0.3 and entry 8 about
    // -0.1. Swapped or shifted neighbours would show up.
    for (int i = 0; i < 2048; ++i)
        copy.peaks.push_back ((i % 2 == 0 ? -0.1f : 0.1f) * (float) (i % 7));
    copy.version = 5;

    const auto outline = velmo::window::outline (1, copy);
    const auto& properties = outline.getDynamicObject()->getProperties();
    const juce::StringArray keys { "layer", "slot", "name", "loopStart", "loopEnd", "crossfade", "frames", "fileRate", "peaks" };
    // Nine keys, and version is not among them: it is set to 5 above but must stay out of the
    // payload. The properties keep the order in which they were set, so they can be checked by
    // index.
    ASSERT_EQ (properties.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);

    EXPECT_EQ ((int) outline["layer"], 1);
    EXPECT_EQ ((int) outline["slot"], 3);
    // isInt64() is false for a var holding a plain int, so even the small crossfade of 4800 has to
    // be stored as 64 bits.
    for (const auto* key : { "loopStart", "loopEnd", "crossfade", "frames" })
        EXPECT_TRUE (outline[key].isInt64()) << key;
    EXPECT_EQ ((juce::int64) outline["frames"], 3'000'000'000);
    EXPECT_EQ ((juce::int64) outline["loopStart"], 2'200'000'000);
    EXPECT_TRUE (outline["fileRate"].isDouble());
    // The comma right after the digits rules out a decimal point or an exponent.
    EXPECT_TRUE (juce::JSON::toString (outline, true).contains ("\"frames\": 3000000000,"));

    // Every float converts to double without loss, so exact equality is right here. The ASSERTs
    // stop at the first bad entry instead of reporting up to 2048.
    const auto& peaks = *outline["peaks"].getArray();
    ASSERT_EQ (peaks.size(), 2048);
    for (int i = 0; i < peaks.size(); ++i)
    {
        ASSERT_TRUE (peaks[i].isDouble());
        ASSERT_EQ ((double) peaks[i], (double) copy.peaks[(size_t) i]);
    }

    // A layer with no patch: the loader's outline of the empty sample.
    const auto silent = velmo::window::outline (0, {});
    EXPECT_EQ ((int) silent["slot"], -1);
    EXPECT_EQ (silent["peaks"].size(), 0);
    // size() is also 0 for a var that is no array, so the type needs its own check.
    EXPECT_TRUE (silent["peaks"].isArray());
}

TEST (WindowPayloadsTest, MessagesKeepTheStoredNamesBesideTheWording)
{
    // For "moved", the first name is the patch asked for and the second the one the layer went to.
    // The wording is in lower case while names keeps the stored spelling, so "Pad" appears as
    // "pad" in the text only.
    const std::vector<velmo::patchNote::MessageParts> parts { { "moved", 1, { "Pad", "Bell" } }, { "unreadable", 0, { "Keys" } } };
    EXPECT_EQ (juce::JSON::toString (velmo::window::messages (4, parts), true),
               "{\"version\": 4, \"items\": ["
               "{\"kind\": \"moved\", \"layer\": 1, \"names\": [\"Pad\", \"Bell\"], "
               "\"text\": \"layer b: \\\"pad\\\" is on layer a. moved to \\\"bell\\\".\"}, "
               "{\"kind\": \"unreadable\", \"layer\": 0, \"names\": [\"Keys\"], "
               "\"text\": \"warning: layer a: patch unreadable. kept \\\"keys\\\".\"}]}");

    // With no messages, items is still there as an empty array.
    EXPECT_EQ (juce::JSON::toString (velmo::window::messages (0, {}), true), "{\"version\": 0, \"items\": []}");
}

TEST (WindowPayloadsTest, TextsAndErrorObjects)
{
    EXPECT_EQ (velmo::window::noSoundsText, "velmo24's sounds are missing. reinstall velmo24.");
    EXPECT_EQ (velmo::window::websiteUrl, VELMO_WEBSITE_URL);
    EXPECT_EQ (juce::JSON::toString (velmo::window::object ({ { "error", "the direction must be -1 or 1" } }), true),
               "{\"error\": \"the direction must be -1 or 1\"}");
    // The keys are out of alphabetical order on purpose: object() must keep the order given and
    // not sort.
    EXPECT_EQ (juce::JSON::toString (velmo::window::object ({ { "b", 1 }, { "a", 2 }, { "c", 3 } }), true),
               "{\"b\": 1, \"a\": 2, \"c\": 3}");
}
} // namespace
