/*
 * Holds the factory presets to tables written out here: their order, names, values, extras and the
 * exact text layout of their embedded resources. The expected values of a preset are the "Init"
 * values with that preset's differences laid over them. A fixture builds a real processor and a
 * preset manager, whose parsed factory lists are compared with the tables by index, so the table
 * rows must keep the resource order. Two further tests feed the manager's own builder and parser
 * with made-up resources and with presets rewritten in the form a save produces.
 */
#include "DemoPatches.h"
#include "kit/PresetManager.h"
#include "kit/XmlReading.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <QuvFactoryPresets.h>

#include <gtest/gtest.h>

namespace
{
using fixtures::TempFolder;

// Names the plug-in to the manager, and goes into the plugin and owner attributes of the rewritten
// presets.
const juce::String pluginId = "com.morvask.velmo24";

// "Init", in the parameter layout's order.
const std::pair<const char*, float> initValues[] = {
    { "patch_a", 0 },       { "patch_b", 1 },       { "balance", 0 },         { "b_pitch", 0 },
    { "start_a", 0 },       { "start_b", 0 },       { "loop_start_a", 20 },   { "loop_end_a", 95 },
    { "xfade_a", 10 },      { "loop_start_b", 20 }, { "loop_end_b", 95 },     { "xfade_b", 10 },
    { "output", 0 },        { "cutoff", 22000 },    { "resonance", 0 },       { "slope", 1 },
    { "drive", 0 },         { "keytrack", 100 },    { "filter_env", 0 },      { "filter_attack", 0 },
    { "filter_decay", 2000 }, { "lfo_rate", 0.25f }, { "lfo_sync", 0 },       { "lfo_div", 10 },
    { "lfo_depth", 0 },     { "lfo_shape", 0 },     { "attack", 1000 },       { "release", 5000 },
    { "delay_time", 375 },  { "delay_div", 6 },     { "delay_sync", 0 },      { "delay_feedback", 35 },
    { "delay_tone", 6000 }, { "delay_mix", 30 },    { "rev_size", 81.3f },    { "rev_decay", 8.6f },
    { "rev_damping", 0.7f }, { "rev_predelay", 10 }, { "rev_lowcut", 100 },   { "rev_mix", 50 },
};

// One row per factory preset, with the names it goes by as a resource, as a file and in the preset
// list. The three are checked separately because they can't be derived from each other: "Silk &
// Frost" lives in 14-Silk-and-Frost.quvpreset.
struct Factory
{
    const char* resource;
    const char* file;
    const char* name;
    // Both patch names are set or both are null; the code tests this one alone and then uses the
    // other.
    const char* patchA; // null: no extras
    const char* patchB;
    const char* differences; // from "Init": "id value, id value, ..."
};

// A new preset needs a row at its place in the resource order, and the counts of 16 in the tests
// below must follow.
const Factory factory[] = {
    { "_01Init_quvpreset", "01-Init.quvpreset", "Init", nullptr, nullptr, "" },
    { "_02Velmo_quvpreset", "02-Velmo.quvpreset", "Velmo", "dusk", "starlight",
      "patch_a 13, patch_b 39, cutoff 6000, lfo_rate 0.1, lfo_depth 0.8, attack 1500, release 8000, rev_decay 10, rev_mix 55" },
    { "_03SlowTide_quvpreset", "03-Slow-Tide.quvpreset", "Slow Tide", "tide", "undertow",
      "patch_a 42, patch_b 44, cutoff 800, filter_env 3, filter_attack 4000, filter_decay 8000, attack 3000, release 10000" },
    { "_04GlassChoir_quvpreset", "04-Glass-Choir.quvpreset", "Glass Choir", "glass", "vowel",
      "patch_a 21, patch_b 47, balance -20, loop_start_b 28, loop_end_b 81, xfade_b 44, cutoff 9000, lfo_rate 0.15, lfo_depth 0.6, "
      "lfo_shape 1, rev_decay 12, rev_mix 60" },
    { "_05NightOrgan_quvpreset", "05-Night-Organ.quvpreset", "Night Organ", "chapel", "steeple",
      "patch_a 7, patch_b 40, cutoff 5000, attack 30, release 1500, rev_decay 4, rev_mix 35" },
    { "_06DeepField_quvpreset", "06-Deep-Field.quvpreset", "Deep Field", "bedrock", "pillow",
      "patch_a 3, patch_b 34, cutoff 900, resonance 0.2, drive 6, attack 2000, release 9000, delay_mix 15" },
    { "_07FogBank_quvpreset", "07-Fog-Bank.quvpreset", "Fog Bank", "fog", "breath",
      "patch_a 18, patch_b 4, cutoff 3000, delay_mix 20, rev_decay 10, rev_predelay 80, rev_mix 40" },
    { "_08Starfield_quvpreset", "08-Starfield.quvpreset", "Starfield", "frost", "glimmer",
      "patch_a 19, patch_b 22, cutoff 4000, filter_env 4, filter_attack 2000, filter_decay 5000, delay_div 9, delay_sync 1, "
      "delay_feedback 55, delay_tone 9000, delay_mix 40, rev_mix 55" },
    { "_09PulseEngine_quvpreset", "09-Pulse-Engine.quvpreset", "Pulse Engine", "pulse", "beacon",
      "patch_a 35, patch_b 2, cutoff 1500, resonance 0.4, lfo_sync 1, lfo_div 2, lfo_depth 2.5, lfo_shape 1, attack 10, release 800, "
      "rev_mix 30" },
    { "_10EmberKeys_quvpreset", "10-Ember-Keys.quvpreset", "Ember Keys", "ember", "copper",
      "patch_a 14, patch_b 11, cutoff 1200, filter_env 2.5, filter_decay 600, attack 5, release 1200, rev_decay 3, rev_mix 30" },
    { "_11HollowReed_quvpreset", "11-Hollow-Reed.quvpreset", "Hollow Reed", "hollow", "clarion",
      "patch_a 24, patch_b 10, cutoff 4000, attack 80, release 2000, delay_mix 20, rev_mix 30" },
    { "_12BlackMonolith_quvpreset", "12-Black-Monolith.quvpreset", "Black Monolith", "monolith", "neon",
      "patch_a 28, patch_b 31, b_pitch -12, cutoff 2000, resonance 0.3, slope 0, drive 12, lfo_rate 0.05, lfo_depth 1.5" },
    { "_13GhostLight_quvpreset", "13-Ghost-Light.quvpreset", "Ghost Light", "ghost", "whisper",
      "patch_a 20, patch_b 48, b_pitch 12, start_a 40, start_b 60, attack 2500, release 15000, rev_decay 15, rev_predelay 120, rev_mix 80" },
    { "_14SilkandFrost_quvpreset", "14-Silk-and-Frost.quvpreset", "Silk & Frost", "silk", "frost",
      "patch_a 37, patch_b 19, balance -30, cutoff 5000, lfo_rate 0.3, lfo_depth 1" },
    { "_15FireflyEcho_quvpreset", "15-Firefly-Echo.quvpreset", "Firefly Echo", "firefly", "moonlight",
      "patch_a 16, patch_b 29, b_pitch 7, release 4000, delay_sync 1, delay_feedback 60, delay_mix 45" },
    { "_16NebulaDrift_quvpreset", "16-Nebula-Drift.quvpreset", "Nebula Drift", "nebula", "drift",
      "patch_a 30, patch_b 12, cutoff 2500, resonance 0.5, lfo_rate 0.03, lfo_depth 3, rev_mix 60" },
};

// Starts from a full copy of the "Init" values, so parameters that a preset doesn't list are still
// compared, at their "Init" setting.
quv::Snapshot expectedValues (const Factory& preset)
{
    quv::Snapshot values (std::begin (initValues), std::end (initValues));
    juce::StringArray pairs;
    pairs.addTokens (preset.differences, ",", {});

    for (const auto& pair : pairs)
    {
        // For "Velmo" the second token is " patch_b 39"; trimmed and split at the first space it
        // gives the id patch_b and the value 39, which replaces the 1 from "Init".
        const auto id = pair.trim().upToFirstOccurrenceOf (" ", false, false);
        // Checked before the assignment, because the subscript would insert a misspelt id as a new
        // entry.
        EXPECT_EQ (values.count (id), 1u) << id;
        values[id] = pair.trim().fromFirstOccurrenceOf (" ", false, false).getFloatValue();
    }

    return values;
}

juce::String expectedNote (const Factory& preset)
{
    if (preset.patchA == nullptr)
        return {};

    // The text is compared character for character, so key order and the lack of spaces matter.
    // "Velmo" gives {"format":1,"patchA":"dusk","patchB":"starlight"}.
    return juce::String ("{\"format\":1,\"patchA\":\"") + preset.patchA + "\",\"patchB\":\"" + preset.patchB + "\"}";
}

class FactoryPresets : public ::testing::Test
{
protected:
    juce::StringArray layoutOrder() const
    {
        juce::StringArray ids;
        // The cast is to a reference, so a parameter without an id of this kind throws instead of
        // being passed over and shifting the later ones.
        for (auto* parameter : processor.getParameters())
            ids.add (dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID());
        return ids;
    }

    // Members are built in this order and destroyed in reverse: the folders must exist before the
    // processor and the manager take their paths, and the manager refers to the processor, so it
    // has to go first.
    TempFolder patches, users;
    PluginProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", pluginId, users.get() };
};

TEST_F (FactoryPresets, SixteenInOrderWithTheirNames)
{
    // These are assertions, not expectations, because the loop below indexes the lists up to 16
    // and must not run past a shorter one.
    ASSERT_EQ (QuvFactoryPresets::namedResourceListSize, 16);
    ASSERT_EQ (manager.factoryInfos.size(), 16u);
    ASSERT_EQ (manager.factoryPresets.size(), 16u);

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (factory[i].name);
        EXPECT_STREQ (QuvFactoryPresets::namedResourceList[i], factory[i].resource);
        EXPECT_STREQ (QuvFactoryPresets::getNamedResourceOriginalFilename (factory[i].resource), factory[i].file);
        // The preset name is read as UTF-8, while the resource and file names above are compared
        // as raw C strings.
        EXPECT_EQ (manager.factoryInfos[(size_t) i].name, juce::String::fromUTF8 (factory[i].name));
        EXPECT_TRUE (manager.factoryInfos[(size_t) i].factory);
    }
}

TEST_F (FactoryPresets, ValuesAndNotesAreTheTables)
{
    const auto& demoNames = velmo::tools::demoPatchNames();

    for (size_t i = 0; i < manager.factoryPresets.size(); ++i)
    {
        const auto& preset = manager.factoryPresets[i];
        SCOPED_TRACE (factory[i].name);
        // Whole maps are compared, so an extra or absent id fails as well as a differing value.
        // The floats must be equal exactly, without a tolerance.
        EXPECT_EQ (preset.values, expectedValues (factory[i]));
        EXPECT_EQ (preset.extras, expectedNote (factory[i]));

        // The names in the extras must exist among the demo patches. "Init" has no extras and so
        // nothing to look up.
        if (factory[i].patchA != nullptr)
        {
            EXPECT_TRUE (demoNames.contains (factory[i].patchA)) << factory[i].patchA;
            EXPECT_TRUE (demoNames.contains (factory[i].patchB)) << factory[i].patchB;
        }
    }
}

TEST_F (FactoryPresets, FilesAreLaidOutAsPublished)
{
    const auto ids = layoutOrder();
    // Guards the loops below, which index both the ids and the "Init" table up to 40.
    ASSERT_EQ (ids.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (ids[i], initValues[i].first); // the table above is in layout order too

    for (const auto& preset : factory)
    {
        SCOPED_TRACE (preset.name);
        int size = 0;
        const auto* data = QuvFactoryPresets::getNamedResource (preset.resource, size);
        ASSERT_NE (data, nullptr);
        const auto text = juce::String::fromUTF8 (data, size);
        // The embedded presets use bare line feeds, unlike the saved form in the last test; a
        // carriage return would stay at the end of each split line and break the comparisons.
        EXPECT_FALSE (text.containsChar ('\r'));
        ASSERT_TRUE (text.endsWithChar ('\n'));

        juce::StringArray lines;
        // The final line feed is dropped first, since splitting after it would add an empty last
        // line and throw off the count.
        lines.addTokens (text.dropLastCharacters (1), "\n", {});
        const int extrasLines = preset.patchA != nullptr ? 1 : 0;
        // 43 is the XML declaration, the opening tag, 40 parameters and the closing tag. With
        // extras it is 44: they take index 42, right after the last parameter at index 41, and the
        // closing tag moves to 43.
        ASSERT_EQ (lines.size(), 43 + extrasLines);
        EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ (lines[1], "<QuvPreset name=\"" + juce::String::fromUTF8 (preset.name).replace ("&", "&amp;")
                                 + "\" plugin=\"com.morvask.velmo24\" formatVersion=\"1\">");

        // Only the indentation, the id and the attribute order are checked here; the numbers
        // themselves are covered by the comparison with the tables.
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE (lines[2 + i].startsWith ("  <Param id=\"" + ids[i] + "\" value=\"")) << lines[2 + i];

        if (extrasLines == 1)
        {
            EXPECT_EQ (lines[42], "  <QuvExtras owner=\"com.morvask.velmo24\">" + expectedNote (preset) + "</QuvExtras>");
        }

        EXPECT_EQ (lines[lines.size() - 1], "</QuvPreset>");
    }
}

TEST_F (FactoryPresets, BuilderSkipsWhatGivesNoPreset)
{
    // Forty opening tags with no closing ones, so the text is both deeply nested and malformed.
    const auto deep = "<QuvPreset name=\"Deep\">" + juce::String::repeatedString ("<a>", 40).toStdString() + "</QuvPreset>";
    // The resources are given out of order, with four that yield no preset: cut-off XML, a wrong
    // root element, the nested text and empty data. A root without a name or parameters is still a
    // preset, and takes its name from the file without the extension.
    const std::vector<quv::PresetManager::Resource> resources = {
        { "3-b.quvpreset", "<QuvPreset name=\"B\"><Param id=\"cutoff\" value=\"300\"/></QuvPreset>" },
        { "01-broken.quvpreset", "<QuvPreset name=\"Broken\"><Param" },
        { "02-other.quvpreset", "<Other name=\"Other\"/>" },
        { "04-deep.quvpreset", deep },
        { "05-empty.quvpreset", {} },
        { "10-c.quvpreset", "<QuvPreset/>" },
        { "2-a.quvpreset", "<QuvPreset name=\"A\"/>" },
    };

    const auto list = manager.buildFactoryList (resources);

    juce::StringArray names;
    for (const auto& info : list.infos)
        names.add (info.name);
    // Numbers in the file names compare as numbers, so 2-a and 3-b come before 10-c; comparing
    // character by character would put 10-c first.
    EXPECT_EQ (names, juce::StringArray ({ "A", "B", "10-c" })); // natural order of the file names
    ASSERT_EQ (list.presets.size(), 3u);
    // Index 1 is "B", which shows that the presets follow the same sorted order as the infos and
    // hold just the values their XML gives, not a full set.
    EXPECT_EQ (list.presets[1].values, (quv::Snapshot { { "cutoff", 300.0f } }));
}

TEST_F (FactoryPresets, TheSavedFormReadsTheSame)
{
    // As a save writes it: "Param" in id order, CRLF line ends, long lines wrapped.
    for (size_t i = 0; i < manager.factoryPresets.size(); ++i)
    {
        const auto& preset = manager.factoryPresets[i];
        SCOPED_TRACE (manager.factoryInfos[i].name);
        juce::ValueTree tree ("QuvPreset");
        // Iterating the map gives the parameters in id order, which differs from the layout order
        // of the embedded presets.
        for (const auto& [id, value] : preset.values)
            tree.appendChild (juce::ValueTree ("Param", { { "id", id }, { "value", (double) value } }), nullptr);
        tree.setProperty ("name", manager.factoryInfos[i].name, nullptr);
        tree.setProperty ("plugin", pluginId, nullptr);
        tree.setProperty ("formatVersion", 1, nullptr);

        auto xml = tree.createXml();
        if (preset.extras.isNotEmpty())
        {
            // Added after the conversion to XML because the extras are element text, which a value
            // tree can't hold. It also places them behind the parameters.
            auto* extras = xml->createNewChildElement ("QuvExtras");
            extras->setAttribute ("owner", pluginId);
            extras->addTextElement (preset.extras);
        }

        const auto saved = xml->toString();
        // Makes sure the text really has the saved form before it is read back, or the test would
        // prove nothing: CRLF line ends, and attack ahead of patch_a, though patch_a comes first
        // in the layout.
        ASSERT_TRUE (saved.contains ("\r\n<QuvPreset") && saved.contains ("\"attack\"") && saved.indexOf ("\"attack\"") < saved.indexOf ("\"patch_a\""));
        const auto bytes = saved.toStdString();
        // The length is passed along with the pointer, and the string that owns the bytes stays
        // alive throughout the read.
        const auto reread = quv::readXml (bytes.data(), bytes.size());
        ASSERT_NE (reread, nullptr);
        const auto parsed = manager.parse (*reread);
        ASSERT_TRUE (parsed.has_value());
        // Line ends, wrapping and parameter order must make no difference: the values and the
        // extras text have to equal what the embedded preset gave.
        EXPECT_EQ (parsed->values, preset.values);
        EXPECT_EQ (parsed->extras, preset.extras);
    }
}
} // namespace
