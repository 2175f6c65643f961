/*
 * Checks the plug-in's parameter definitions against fixed tables: conversion between plain and
 * normalised values, rounding, skews, display texts, text parsing, and the order, kinds and
 * defaults of the layout. The fixture gives a test a fresh processor; the test then looks
 * parameters up by id and runs its local table through them, with a trace naming the failing row.
 * Expected values are written out, not calculated, so a changed range shows up as a mismatch. One
 * test builds the layout without that processor, to reach the behaviour with no text functions
 * supplied.
 */
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
juce::RangedAudioParameter& parameter (PluginProcessor& p, const char* id)
{
    auto* result = p.parameters.getParameter (id);
    EXPECT_NE (result, nullptr) << id;
    return *result;
}

// Going through the range itself leaves out the extra snapping that JUCE's parameter-level
// convertTo0to1 and convertFrom0to1 add, so rounding and clamping seen here are the range's own.
// The reference points into the parameter and is valid only while the processor lives.
const juce::NormalisableRange<float>& rangeOf (PluginProcessor& p, const char* id)
{
    return parameter (p, id).getNormalisableRange();
}

class ParametersTest : public ::testing::Test
{
protected:
    // Declared before the processor, so it is destroyed after it. It only names a temporary path
    // and creates nothing there, which leaves the processor without patches to find.
    juce::TemporaryFile noPatches;
    PluginProcessor processor { noPatches.getFile() };
};

TEST_F (ParametersTest, FromNormalised)
{
    struct Case { const char* id; float normalised; float expected; float tolerance; };
    // A tolerance of 0 demands the exact float, rounding included. For cutoff the centre 2345 lies
    // 2095 above the minimum of 250 in a span of 21750; a quarter squares that fraction, giving
    // 250 + 2095 * 2095 / 21750 = 451.794, rounded to 451.79. Normalised inputs outside 0 to 1
    // land on the ends of the range, -30 and 6 for the output.
    const Case cases[] = {
        { "cutoff", 0.5f, 2345.0f, 0.0f },        { "cutoff", 0.25f, 451.79f, 0.0f },
        { "filter_attack", 0.25f, 100.0f, 0.0f }, { "rev_predelay", 0.25f, 10.0f, 0.0f },
        { "rev_size", 0.5f, 81.3f, 0.0f },        { "output", -0.2f, -30.0f, 0.0f },
        { "output", 1.5f, 6.0f, 0.0f },           { "balance", 0.5f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.normalised));
        EXPECT_NEAR (rangeOf (processor, c.id).convertFrom0to1 (c.normalised), c.expected, c.tolerance);
    }
}

TEST_F (ParametersTest, ToNormalisedRoundTripsAndClamps)
{
    struct Case { const char* id; float value; float expected; };
    // The inverse of the table in FromNormalised. Values beyond the range clamp first: -40 dB
    // gives 0 and 9 dB gives 1, never a position outside 0 to 1.
    const Case cases[] = {
        { "cutoff", 2345.0f, 0.5f }, { "rev_size", 81.3f, 0.5f },   { "output", -40.0f, 0.0f },
        { "output", 9.0f, 1.0f },    { "balance", 0.0f, 0.5f },     { "filter_attack", 100.0f, 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        EXPECT_NEAR (rangeOf (processor, c.id).convertTo0to1 (c.value), c.expected, 1e-6f);
    }
}

TEST_F (ParametersTest, Snapping)
{
    struct Case { const char* id; float value; float expected; };
    // Zero has no leading digit to count significant digits from, so it has a row of its own and
    // must come back unchanged.
    const Case cases[] = {
        { "cutoff", 2345.678f, 2345.7f },          // five significant digits
        { "filter_attack", 0.0123456f, 0.012346f }, // five significant digits of a small value
        { "filter_attack", 0.0f, 0.0f },
        { "start_a", 12.34567f, 12.346f },         // step 0.001
        { "output", 9.0f, 6.0f },                  // clamped
        { "cutoff", 10.0f, 250.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " at " + juce::String (c.value));
        EXPECT_FLOAT_EQ (rangeOf (processor, c.id).snapToLegalValue (c.value), c.expected);
    }
}

// A skew follows from the value wanted at the middle of the control: log (0.5) / log ((centre -
// min) / (max - min)). For cutoff that is log (0.5) / log (2095 / 21750), about 0.2962.
TEST_F (ParametersTest, SkewsFromTheirCentres)
{
    struct Case { const char* id; double skew; };
    const Case cases[] = {
        { "cutoff", 0.29620913 },       { "filter_attack", 0.30102998 }, { "filter_decay", 0.30044124 },
        { "lfo_rate", 0.21993820 },     { "attack", 0.23108447 },        { "release", 0.30044124 },
        { "delay_time", 0.35988784 },   { "delay_tone", 0.34808135 },    { "rev_size", 0.32502142 },
        { "rev_decay", 0.44996554 },    { "rev_predelay", 0.43067655 },  { "rev_lowcut", 0.33137000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& range = rangeOf (processor, c.id);
        // The table holds eight decimals, so 5e-9 is just their rounding error. Neighbouring
        // floats of this size are at least 1.4e-8 apart, so only one float value can pass.
        EXPECT_NEAR (range.skew, c.skew, 5e-9);
        EXPECT_EQ (range.interval, 0.0f);
    }
    // Exactly 1 means linear, which is what puts a balance of 0 at the middle.
    EXPECT_EQ (rangeOf (processor, "balance").skew, 1.0f);
}

TEST_F (ParametersTest, ValueTexts)
{
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "output", 0.0f, "0.0" },         { "cutoff", 22000.0f, "22000" },  { "lfo_rate", 0.25f, "0.250" },
        { "loop_start_a", 20.0f, "20.0" }, { "rev_size", 81.3f, "81.3" },    { "resonance", 0.0f, "0.000" },
        { "balance", -33.333f, "-33.333" }, { "delay_feedback", 35.0f, "35.0" }, { "cutoff", 447.0f, "447" },
        { "slope", 0.0f, "2-pole" },       { "lfo_div", 13.0f, "8/1" },      { "delay_div", 6.0f, "1/8D" },
        { "b_pitch", -12.0f, "-12" },
    };
    // A host may set a global locale whose decimal mark is a comma; the texts keep their point.
    struct CommaDecimals : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet and deletes it with its last copy. The rest of it
    // stays classic, so the decimal mark is the only difference between the two passes.
    const std::locale hostLocale (std::locale::classic(), new CommaDecimals);
    const std::locale before = std::locale::global (hostLocale);

    for (const auto& locale : { std::locale::classic(), hostLocale })
    {
        std::locale::global (locale);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " with a " + std::use_facet<std::numpunct<char>> (locale).decimal_point());
            auto& p = parameter (processor, c.id);
            // The 2 is the maximum length a host may pass. Texts such as "-33.333" are longer and
            // still expected whole, so the parameters must not cut to it.
            EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 2), c.text);
        }
    }
    // The global locale is shared by the whole test program. The checks above are EXPECTs, which
    // do not leave the test, so a mismatch still reaches this restore.
    std::locale::global (before);
}

// With empty text functions the patch parameters have no names to show or look up and must fall
// back to the number itself, in both directions.
TEST (PatchTexts, WithoutTextFunctionsArePlainNumbers)
{
    auto layout = params::createLayout ({});
    juce::AudioProcessorGraph owner; // any processor can own the parameters
    // Declared after its owner, because it keeps a reference to it and has to be destroyed first.
    juce::AudioProcessorValueTreeState state (owner, nullptr, "Parameters", std::move (layout));
    auto* patchB = state.getParameter ("patch_b");
    EXPECT_EQ (patchB->getText (patchB->convertTo0to1 (7.0f), 10), "7");
    EXPECT_EQ (patchB->convertFrom0to1 (patchB->getValueForText ("12")), 12.0f);
    // Twenty digits do not fit a 64-bit integer; the result must saturate at the top slot instead
    // of wrapping round.
    EXPECT_EQ (patchB->convertFrom0to1 (patchB->getValueForText ("99999999999999999999")), 255.0f);
}

TEST_F (ParametersTest, PatchTextToValue)
{
    struct Case { const char* text; float value; };
    // Text that is no number gives 0, and numbers outside 0 to 255 clamp. The last row is 2^32 +
    // 1: cut to 32 bits it would become 1 and pass for a valid slot, so it has to clamp before any
    // narrowing.
    const Case cases[] = { { "007", 7.0f },   { "300", 255.0f }, { "-5", 0.0f },
                           { "pad", 0.0f },   { " 12", 12.0f },  { "99999999999999999999", 255.0f },
                           { "-99999999999999999999", 0.0f },    { " +4294967297", 255.0f } };
    auto& patchA = parameter (processor, "patch_a");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (patchA.convertFrom0to1 (patchA.getValueForText (c.text)), c.value);
    }
}

TEST_F (ParametersTest, LayoutOrderKindsAndDefaults)
{
    enum Kind { intKind, floatKind, choiceKind, boolKind };
    struct Case { const char* id; Kind kind; float defaultValue; const char* label; };
    // Rows stand in the order in which the processor must list its parameters, since they are
    // compared by index. Defaults are plain values; for a choice that is the item's index, so
    // delay_div's 6 is the "1/8D" seen in ValueTexts.
    const Case layout[] = {
        { "patch_a", intKind, 0, "" },          { "patch_b", intKind, 1, "" },
        { "balance", floatKind, 0, "%" },       { "b_pitch", intKind, 0, "st" },
        { "start_a", floatKind, 0, "%" },       { "start_b", floatKind, 0, "%" },
        { "loop_start_a", floatKind, 20, "%" }, { "loop_end_a", floatKind, 95, "%" },
        { "xfade_a", floatKind, 10, "%" },      { "loop_start_b", floatKind, 20, "%" },
        { "loop_end_b", floatKind, 95, "%" },   { "xfade_b", floatKind, 10, "%" },
        { "output", floatKind, 0, "dB" },       { "cutoff", floatKind, 22000, "Hz" },
        { "resonance", floatKind, 0, "" },      { "slope", choiceKind, 1, "" },
        { "drive", floatKind, 0, "dB" },        { "keytrack", floatKind, 100, "%" },
        { "filter_env", floatKind, 0, "oct" },  { "filter_attack", floatKind, 0, "ms" },
        { "filter_decay", floatKind, 2000, "ms" }, { "lfo_rate", floatKind, 0.25f, "Hz" },
        { "lfo_sync", boolKind, 0, "" },        { "lfo_div", choiceKind, 10, "" },
        { "lfo_depth", floatKind, 0, "oct" },   { "lfo_shape", choiceKind, 0, "" },
        { "attack", floatKind, 1000, "ms" },    { "release", floatKind, 5000, "ms" },
        { "delay_time", floatKind, 375, "ms" }, { "delay_div", choiceKind, 6, "" },
        { "delay_sync", boolKind, 0, "" },      { "delay_feedback", floatKind, 35, "%" },
        { "delay_tone", floatKind, 6000, "Hz" }, { "delay_mix", floatKind, 30, "%" },
        { "rev_size", floatKind, 81.3f, "" },   { "rev_decay", floatKind, 8.6f, "s" },
        { "rev_damping", floatKind, 0.7f, "" }, { "rev_predelay", floatKind, 10, "ms" },
        { "rev_lowcut", floatKind, 100, "Hz" }, { "rev_mix", floatKind, 50, "%" },
    };

    const auto& all = processor.getParameters();
    // Fatal on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ (all.size(), (int) std::size (layout));
    for (size_t i = 0; i < std::size (layout); ++i)
    {
        const auto& expected = layout[i];
        SCOPED_TRACE (expected.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected.id);
        // JUCE uses the hint for Audio Units, where parameters added in a later release need a
        // higher one.
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), expected.label);
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue);

        // Only the cast belonging to the expected kind can make this true; the four JUCE classes
        // do not derive from one another.
        const bool kindMatches = (expected.kind == intKind && dynamic_cast<juce::AudioParameterInt*> (p))
                              || (expected.kind == floatKind && dynamic_cast<juce::AudioParameterFloat*> (p))
                              || (expected.kind == choiceKind && dynamic_cast<juce::AudioParameterChoice*> (p))
                              || (expected.kind == boolKind && dynamic_cast<juce::AudioParameterBool*> (p));
        EXPECT_TRUE (kindMatches);
    }
}

// The raw values have an order separate from the layout's: attack is at index 0 here but at 26
// there. Code that reads raw (i) depends on rawValueIds, so ids and pointers must stay in step.
TEST_F (ParametersTest, RawValuesFollowTheirOwnOrder)
{
    for (size_t i = 0; i < PluginProcessor::rawValueIds.size(); ++i)
    {
        SCOPED_TRACE (PluginProcessor::rawValueIds[i]);
        // Compares pointers, not values: each entry must be the very atomic that the parameter
        // state updates.
        EXPECT_EQ (processor.rawValues[i], processor.parameters.getRawParameterValue (PluginProcessor::rawValueIds[i]));
    }
    EXPECT_EQ (processor.raw (0), 1000.0f); // "attack" comes first
}
} // namespace
