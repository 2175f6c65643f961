/*
 * Checks how preset documents turn into quv::PresetManager presets, first from text and then from
 * files on disk. The parse tests build XML with param, presetDocument and extrasElement and hand
 * it to manager.parse without touching a file. The later tests put files, links and folders into
 * the users folder that the manager was constructed with, then ask for them by name through
 * readPreset. The tables of cases keep two results apart: an empty optional means no preset at
 * all, an empty snapshot a preset that holds no values.
 */
#include "kit/PresetManager.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
using fixtures::operator/;
using fixtures::TempFolder;

const juce::String pluginId = "com.morvask.velmo24";

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<Param id=\"" + id + "\" value=\"" + value + "\"/>";
}

// The children go in as raw XML, so a case can pass elements that are misspelt, doubled or lacking
// attributes.
juce::String presetDocument (const juce::String& children)
{
    return "<QuvPreset name=\"x\" plugin=\"" + pluginId + "\" formatVersion=\"1\">" + children + "</QuvPreset>";
}

// The owner is passed as the whole attribute text, not just its value, so a case can leave the
// attribute out or change the letter case of its name.
juce::String extrasElement (const juce::String& json, const juce::String& ownerAttribute = "owner=\"" + pluginId + "\"",
                            const juce::String& tag = "QuvExtras")
{
    return "<" + tag + " " + ownerAttribute + ">" + json + "</" + tag + ">";
}

class PresetFiles : public ::testing::Test
{
protected:
    // Text that isn't well-formed XML gives no preset here, before the manager sees it; otherwise
    // the answer is the manager's own.
    std::optional<quv::PresetManager::Preset> parse (const juce::String& document) const
    {
        const auto xml = juce::parseXML (document);
        return xml != nullptr ? manager.parse (*xml) : std::nullopt;
    }

    // The order matters: members are built from top to bottom and destroyed in reverse, so the
    // folders and the processor exist before the manager that uses them and outlive it.
    TempFolder patches, users;
    PluginProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", pluginId, users.get() };
};

// Parsing keeps what the document says and doesn't check ids against the parameters, so "no_such"
// stays in the snapshot. The root's tag matches in any letter case, but "param" isn't taken for
// "Param". Text with no finite float value counts as 0; 1e300 is a valid double but overflows a
// float, so it falls under the same rule.
TEST_F (PresetFiles, ParseReadsValuesByTheFormatRules)
{
    using Values = std::optional<quv::Snapshot>;
    const struct
    {
        const char* what;
        juce::String document;
        Values values; // none: no preset
    } cases[] = {
        { "root in another letter case", "<quvpreset>" + param ("cutoff", "500") + "</quvpreset>", quv::Snapshot { { "cutoff", 500.0f } } },
        { "another root", "<Preset>" + param ("cutoff", "500") + "</Preset>", std::nullopt },
        { "\"param\" in another letter case", presetDocument ("<param id=\"cutoff\" value=\"500\"/>"), quv::Snapshot {} },
        { "a Param without id or without value", presetDocument ("<Param value=\"500\"/><Param id=\"cutoff\"/>"), quv::Snapshot {} },
        { "the later of two with one id", presetDocument (param ("cutoff", "500") + param ("cutoff", "700")), quv::Snapshot { { "cutoff", 700.0f } } },
        { "ids that name no parameter", presetDocument (param ("no_such", "3") + param ("attack", "0.25")),
          quv::Snapshot { { "no_such", 3.0f }, { "attack", 0.25f } } },
        { "text that reads as no finite float",
          presetDocument (param ("a", "abc") + param ("b", "nan") + param ("c", "inf") + param ("d", "-inf") + param ("e", "1e300")),
          quv::Snapshot { { "a", 0.0f }, { "b", 0.0f }, { "c", 0.0f }, { "d", 0.0f }, { "e", 0.0f } } },
        { "no Param at all", presetDocument ({}), quv::Snapshot {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto preset = parse (c.document);
        // Stops the test on a mismatch, so that below a parsed preset means the case has values to
        // dereference.
        ASSERT_EQ (preset.has_value(), c.values.has_value());
        if (preset)
        {
            EXPECT_EQ (preset->values, *c.values);
        }
    }
}

TEST_F (PresetFiles, ParseKeepsExtrasThatPassEveryRule)
{
    // Each of these characters takes two bytes in UTF-8. The wrapper {"a":""} adds 8, so 8188 of
    // them make 2 * 8188 + 8 = 16384 bytes, and one "x" more makes 16385. Counted in characters,
    // both texts would be far below the limit.
    const auto bytes = [] (int count) { return juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), count); };
    // The object is the first level and the arrays inside it are the rest: 32 levels are one brace
    // and 31 brackets.
    const auto nestedJson = [] (int levels)
    { return "{\"a\":" + juce::String::repeatedString ("[", levels - 1) + juce::String::repeatedString ("]", levels - 1) + "}"; };
    const juce::String note = "{\"format\":1,\"patchA\":\"dusk\",\"patchB\":\"starlight\"}";
    // Blanks, a line break, "z" before "a", the number 2.50 and escaped quotes: writing the parsed
    // JSON out again would be likely to change some of these, so the text has to be kept as it
    // came.
    const juce::String spaced = juce::String::fromUTF8 ("{ \"z\" : [1, 2.50],\n \"a\":\"\xc3\xa9 \\\"q\\\"\" }");

    // The two bracket cases hold 40 opening brackets, more than the 32 levels allowed, but inside
    // a string, where they don't count as nesting. In the second an escaped quote comes first,
    // which must not be taken for the end of the string.
    const struct
    {
        const char* what;
        juce::String children;
        juce::String extras; // empty: dropped
    } cases[] = {
        { "16384 bytes, most of them in 2-byte characters", extrasElement ("{\"a\":\"" + bytes (8188) + "\"}"), "{\"a\":\"" + bytes (8188) + "\"}" },
        { "16385 bytes", extrasElement ("{\"a\":\"x" + bytes (8188) + "\"}"), {} },
        { "32 levels", extrasElement (nestedJson (32)), nestedJson (32) },
        { "33 levels", extrasElement (nestedJson (33)), {} },
        { "brackets inside a string", extrasElement ("{\"a\":\"" + juce::String::repeatedString ("[", 40) + "\"}"),
          "{\"a\":\"" + juce::String::repeatedString ("[", 40) + "\"}" },
        { "brackets after an escaped quote", extrasElement ("{\"a\":\"\\\"" + juce::String::repeatedString ("{", 40) + "\"}"),
          "{\"a\":\"\\\"" + juce::String::repeatedString ("{", 40) + "\"}" },
        { "the element's tag in another letter case", extrasElement (note, "owner=\"" + pluginId + "\"", "quvextras"), note },
        { "an owner differing only in case", extrasElement (note, "owner=\"com.morvask.Velmo24\""), {} },
        { "no owner", extrasElement (note, {}), {} },
        { "the owner attribute's name in another case", extrasElement (note, "Owner=\"" + pluginId + "\""), {} },
        { "two extras elements", extrasElement (note) + extrasElement (note), {} },
        { "two extras elements, tags differing in case", extrasElement (note) + extrasElement (note, "owner=\"" + pluginId + "\"", "QUVEXTRAS"), {} },
        { "a JSON array", extrasElement ("[1,2]"), {} },
        { "a JSON number", extrasElement ("42"), {} },
        { "JSON that does not parse", extrasElement ("{\"a\":"), {} },
        { "blanks, key order and escapes kept as stored", extrasElement (spaced), spaced },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto preset = parse (presetDocument (param ("cutoff", "500") + c.children));
        ASSERT_TRUE (preset.has_value());
        EXPECT_EQ (preset->extras.toStdString(), c.extras.toStdString());
        // Extras that break a rule are dropped alone; the preset and its values survive.
        EXPECT_EQ (preset->values, (quv::Snapshot { { "cutoff", 500.0f } }));
    }
}

TEST_F (PresetFiles, UserPresetFolderAndFileNames)
{
    EXPECT_EQ (manager.userDirectory(), users.get());
    // The name is trimmed and loses the colon and the question mark before the extension is added.
    EXPECT_EQ (manager.userFile ("  Warm: Pad? "), users / "Warm Pad.quvpreset");

    // With an empty File as the user folder, the manager falls back to the preset folder below the
    // user's home.
    const quv::PresetManager plain { processor, "morvask", "velmo24", pluginId, {} };
    EXPECT_EQ (plain.userDirectory(), juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                          .getChildFile ("Library/Audio/Presets/morvask/velmo24"));
}

TEST_F (PresetFiles, ReadPresetPrefersAReadableUserFile)
{
    TempFolder elsewhere;
    ASSERT_TRUE ((users / "Velmo.quvpreset").replaceWithText (presetDocument (param ("cutoff", "1234"))));
    ASSERT_TRUE ((users / "Slow Tide.quvpreset").replaceWithText ("not XML"));
    ASSERT_TRUE ((users / "Fog Bank.quvpreset").replaceWithText ("<Other/>"));
    ASSERT_TRUE ((users / "Init.quvpreset").createDirectory());
    ASSERT_TRUE ((elsewhere / "good.quvpreset").replaceWithText (presetDocument (param ("cutoff", "777"))));
    ASSERT_TRUE (fixtures::makeLink (elsewhere / "good.quvpreset", users / "Linked.quvpreset"));

    // Relies on factoryInfos and factoryPresets sharing their indices: the name is looked up in
    // the first and the values are taken from the second.
    const auto factoryValues = [this] (const char* name)
    {
        for (size_t i = 0; i < manager.factoryInfos.size(); ++i)
            if (manager.factoryInfos[i].name == name)
                return std::optional (manager.factoryPresets[i].values);
        return std::optional<quv::Snapshot>();
    };

    // A user file that reads as a preset wins over the factory preset of its name; one that
    // doesn't read leaves the factory preset in force. Names are trimmed before the lookup, as "
    // Linked  " shows.
    const struct
    {
        const char* name;
        std::optional<quv::Snapshot> values; // none: no preset
    } cases[] = {
        { "Velmo", quv::Snapshot { { "cutoff", 1234.0f } } },  // in the factory preset's place
        { "Slow Tide", factoryValues ("Slow Tide") },          // not XML
        { "Fog Bank", factoryValues ("Fog Bank") },            // another root
        { "Init", factoryValues ("Init") },                    // a folder
        { "Linked", quv::Snapshot { { "cutoff", 777.0f } } },  // a symbolic link
        { " Linked  ", quv::Snapshot { { "cutoff", 777.0f } } },
        { "velmo", std::nullopt },                             // factory names match exactly
        { "Nothing", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A case that expects a preset must expect at least one value, or two empty snapshots
        // could match and prove nothing.
        ASSERT_TRUE (! c.values || ! c.values->empty());
        const auto preset = manager.readPreset (c.name);
        ASSERT_EQ (preset.has_value(), c.values.has_value());
        if (preset)
        {
            EXPECT_EQ (preset->values, *c.values);
        }
    }
}

TEST_F (PresetFiles, ReadPresetRefusesFilesBeforeParsingThem)
{
    const auto file = users / "x.quvpreset";
    const auto pipe = users / "pipe";
    ASSERT_TRUE (fixtures::makeFifo (pipe));

    // A valid preset padded with a comment to the given size in bytes.
    const auto presetOfSize = [] (int size)
    {
        // Cuts off the closing tag </QuvPreset>, which is 12 characters long, to open a comment in
        // its place; the tail closes both again. The text is plain ASCII, so its length in
        // characters is its size in bytes.
        const auto head = presetDocument (param ("cutoff", "1")).dropLastCharacters (12) + "<!--";
        const juce::String tail = "--></QuvPreset>";
        return head + juce::String::repeatedString (" ", size - head.length() - tail.length()) + tail;
    };
    const auto nested = [] (int levels)
    { return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels); };
    const auto write = [&] (const juce::String& text) { return file.replaceWithText (text); };

    // The size limit includes its bound: 1 << 20 bytes are read, one byte more is refused. The
    // other cases would exhaust memory or the stack, or block, if they were read or expanded
    // without a limit, so each must end with no preset.
    const struct
    {
        const char* what;
        std::function<bool()> make;
        bool read;
        juce::File fifo; // opened to end the read should it block there
    } cases[] = {
        { "1 MiB", [&] { return write (presetOfSize (1 << 20)); }, true, {} },
        { "1 MiB and one byte", [&] { return write (presetOfSize ((1 << 20) + 1)); }, false, {} },
        { "a sparse file of 4 GiB", [&] { return write (presetDocument ({})) && fixtures::makeSparse (file, 4LL << 30); }, false, {} },
        { "a FIFO", [&] { return fixtures::makeFifo (file); }, false, file },
        { "a link to a device that never ends", [&] { return fixtures::makeLink (juce::File ("/dev/zero"), file); }, false, {} },
        { "40,000 nested elements", [&] { return write (presetDocument (nested (40000))); }, false, {} },
        { "a self-referencing entity", [&] { return write ("<!DOCTYPE QuvPreset [<!ENTITY a \"&a;&a;\">]><QuvPreset>&a;</QuvPreset>"); }, false, {} },
        { "a document type naming another file",
          [&] { return write ("<!DOCTYPE QuvPreset SYSTEM \"" + pipe.getFullPathName() + "\"><QuvPreset>&e;</QuvPreset>"); }, false, pipe },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears away what the previous case left at this path, be it a file, a FIFO or a link,
        // before the next one is made there.
        ASSERT_TRUE (! file.existsAsFile() || file.deleteFile());
        ASSERT_TRUE (c.make());
        // Opening a FIFO for reading blocks until a writer comes. The FIFO to watch is x itself in
        // one case and the pipe named by the document type in another, which would be opened only
        // if the parser followed that reference.
        const auto preset = fixtures::runBesideFifo ([&] { return manager.readPreset ("x"); }, c.fifo);
        EXPECT_EQ (preset.has_value(), c.read);
    }
}
} // namespace
