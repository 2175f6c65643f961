/*
 * Checks that exact parameter values, each a stored float with its position, survive the trip into
 * a value tree, through XML text and back, and pins down how hand-written trees are read. The
 * tests share a fixture whose real processor supplies the known ids and ranges. Its read helper
 * turns XML into exact values, and its plain helper computes what a child with just a value should
 * give.
 */
#include "kit/Snapshot.h"
#include "kit/SoundFixtures.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ExactTree : ::testing::Test
{
    // XML that does not parse becomes an invalid tree, which reads as no values, so a case that
    // expects nothing must still be well formed to prove its point.
    quv::ExactValues read (const juce::String& xml)
    {
        return quv::exactFromTree (processor, juce::ValueTree::fromXml (xml));
    }

    // What a plain "value" gives: the value, and the position the parameter's range finds for it.
    quv::ExactValue plain (const char* id, float value)
    {
        // Only the position comes from the range; the value is kept as given. The id must be one
        // the processor knows, because the looked-up parameter is used without a null check.
        return { value, processor.parameters.getParameter (id)->convertTo0to1 (value) };
    }

    PluginProcessor processor { juce::File() };
};

TEST_F (ExactTree, ThroughXmlEveryFloatComesBackToTheBit)
{
    for (juce::int64 seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE (seed);
        kittest::scatterParameters (processor, seed);
        auto values = quv::captureExact (processor);
        // Floats that a decimal text must carry in full: the smallest subnormal, the largest float.
        values["cutoff"] = { std::numeric_limits<float>::denorm_min(), 0.1f };
        // Value and position are set independently of each other and of the parameter's range, so
        // the round trip passes only if both are carried as they are, with neither clamped nor
        // recomputed.
        values["drive"] = { std::numeric_limits<float>::max(), 1.0f };

        const auto tree = quv::exactToTree (values, "SlotA");
        EXPECT_EQ (tree.getType().toString(), "SlotA");
        EXPECT_EQ (tree.getNumChildren(), (int) values.size());
        EXPECT_TRUE (kittest::sameBits (read (tree.toXmlString()), values));
    }
}

TEST_F (ExactTree, ChildrenFollowIdOrderWithTheirPropertiesInOrder)
{
    // The input names balance first, yet b_pitch is expected first: the underscore (code 95) sorts
    // before the letter a (code 97).
    const auto tree = quv::exactToTree ({ { "balance", { -2.5f, 0.25f } }, { "b_pitch", { 3.0f, 0.5625f } } }, "SlotB");
    ASSERT_EQ (tree.getNumChildren(), 2);
    const auto first = tree.getChild (0);
    EXPECT_EQ (first.getType().toString(), "Param");
    EXPECT_EQ (first["id"].toString(), "b_pitch");
    EXPECT_EQ (tree.getChild (1)["id"].toString(), "balance");

    const juce::Identifier order[] = { "id", "value", "stored", "position" };
    ASSERT_EQ (first.getNumProperties(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (first.getPropertyName (i), order[i]);
    // The numbers are held as doubles, which represent every finite float exactly. 3.0 and 0.5625
    // (9/16) have exact binary forms too, so plain equality is enough below.
    EXPECT_TRUE (first["value"].isDouble());
    EXPECT_EQ ((double) first["stored"], 3.0);
    EXPECT_EQ ((double) first["position"], 0.5625);
}

TEST_F (ExactTree, ReadsExactAndPlainForms)
{
    struct Case { const char* what; const char* children; quv::ExactValues expected; };
    // The exact form needs both stored and position. Inside one child it beats value, but between
    // children of the same id a plain child wins in either order: value 2 followed by stored 1 at
    // position 0.1 still gives plain 2. Between two children of the same form the later one wins.
    const Case cases[] = {
        { "plain form", R"(<Param id="cutoff" value="1000"/>)", { { "cutoff", plain ("cutoff", 1000.0f) } } },
        { "plain form of an unknown id is dropped", R"(<Param id="nope" value="1"/>)", {} },
        { "exact form of an unknown id is dropped", R"(<Param id="nope" stored="1" position="0.5"/>)", {} },
        { "exact form wins over value in one child", R"(<Param id="cutoff" value="1000" stored="500" position="0.25"/>)",
          { { "cutoff", { 500.0f, 0.25f } } } },
        { "a later exact child replaces an earlier one",
          R"(<Param id="drive" stored="1" position="0.1"/><Param id="drive" stored="2" position="0.2"/>)",
          { { "drive", { 2.0f, 0.2f } } } },
        { "a later plain child replaces an earlier one", R"(<Param id="drive" value="1"/><Param id="drive" value="2"/>)",
          { { "drive", plain ("drive", 2.0f) } } },
        { "plain replaces an earlier exact child",
          R"(<Param id="drive" stored="1" position="0.1"/><Param id="drive" value="2"/>)",
          { { "drive", plain ("drive", 2.0f) } } },
        { "plain replaces a later exact child",
          R"(<Param id="drive" value="2"/><Param id="drive" stored="1" position="0.1"/>)",
          { { "drive", plain ("drive", 2.0f) } } },
        { "stored without position reads as plain",
          R"(<Param id="drive" value="2" stored="1"/>)", { { "drive", plain ("drive", 2.0f) } } },
        { "other types, no id, or neither form are skipped",
          R"(<param id="drive" value="1"/><Other id="drive" value="1"/><Param value="1"/><Param id="drive"/>)", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (kittest::sameBits (read (juce::String ("<SlotA>") + c.children + "</SlotA>"), c.expected));
    }
}

TEST_F (ExactTree, NumbersOutOfAnyRangeAreSkipped)
{
    // Stands for a good child read before the bad one; its value and position must come through
    // unchanged.
    const quv::ExactValues earlier { { "drive", { 6.0f, 0.25f } } };
    // 1e300 is a finite double but exceeds the largest float, about 3.4e38, so it counts as out of
    // range like the infinities. Positions must lie within 0 to 1, which rules out 2 and -0.1.
    const char* children[] = {
        R"(<Param id="drive" value="nan"/>)",
        R"(<Param id="drive" value="inf"/>)",
        R"(<Param id="drive" value="-inf"/>)",
        R"(<Param id="drive" value="1e300"/>)",
        R"(<Param id="drive" stored="nan" position="0.5"/>)",
        R"(<Param id="drive" stored="inf" position="0.5"/>)",
        R"(<Param id="drive" stored="1" position="nan"/>)",
        R"(<Param id="drive" stored="1" position="2"/>)",
        R"(<Param id="drive" stored="1" position="-0.1"/>)",
        // A skipped exact child does not fall back on its plain value.
        R"(<Param id="drive" value="1" stored="nan" position="0.5"/>)",
    };
    for (const char* child : children)
    {
        SCOPED_TRACE (child);
        EXPECT_TRUE (read (juce::String ("<SlotA>") + child + "</SlotA>").empty());
        // Nor does it replace an earlier good child of the same id.
        EXPECT_TRUE (kittest::sameBits (
            read (juce::String (R"(<SlotA><Param id="drive" stored="6" position="0.25"/>)") + child + "</SlotA>"), earlier));
    }
}

TEST_F (ExactTree, InvalidOrEmptyTreeGivesNothing)
{
    // The first tree is invalid, the second is valid but has no children; both must give an empty
    // result.
    EXPECT_TRUE (quv::exactFromTree (processor, {}).empty());
    EXPECT_TRUE (read ("<SlotA/>").empty());
}
} // namespace
