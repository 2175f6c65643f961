/*
 * Pins the sounds that velmo::randomizeControls draws from a seed, the generator beneath it and
 * the rounding of velmo::floatWithin. A call takes a seed, a map of current values and a list of
 * slot states, and returns a map of new values that the tests look up by parameter id. Exact
 * figures for chosen seeds, rules checked over many seeds and totals over a sweep complement one
 * another. The exact figures rest on the order of the draws, so an added or moved draw shifts the
 * values taken after it.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/Randomizer.h"
#include "plugin/Xoshiro256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace
{
using Values = std::map<juce::String, float>;
using velmo::SlotState;

constexpr uint64_t lastSeed = ~uint64_t { 0 };

// The slots given must lie below size, since the index is not checked. An empty list leaves no
// slot usable.
std::vector<SlotState> statesWith (size_t size, std::initializer_list<int> usable)
{
    std::vector<SlotState> states (size, SlotState::noPatch);
    for (int slot : usable)
        states[(size_t) slot] = SlotState::usable;
    return states;
}

// Slots 0 to 28 usable, as with a patch folder of 29 patches.
std::vector<SlotState> installedStates()
{
    std::vector<SlotState> states (256, SlotState::noPatch);
    std::fill_n (states.begin(), 29, SlotState::usable);
    return states;
}

// Layers A and B start on slots 0 and 1, which a new sound must then avoid, and both sync switches
// share one setting.
Values startingPoint (float sync)
{
    return { { "patch_a", 0.0f }, { "patch_b", 1.0f }, { "delay_sync", sync }, { "lfo_sync", sync } };
}

// An absent id gives nullopt, so a test can tell "no patch was set" from a patch at slot 0.
std::optional<float> find (const Values& values, const char* id)
{
    const auto found = values.find (id);
    return found != values.end() ? std::optional<float> (found->second) : std::nullopt;
}

// Works on its own copy, so the caller's map keeps its patches. Erasing an id the map lacks does
// nothing.
Values withoutPatches (Values values)
{
    values.erase ("patch_a");
    values.erase ("patch_b");
    return values;
}

// The 29 draws that are taken for every seed, in their order.
std::array<double, 29> drawsOf (uint64_t seed)
{
    velmo::Xoshiro256 generator (seed);
    std::array<double, 29> draws {};
    for (auto& draw : draws)
        draw = generator.uniform();
    return draws;
}

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal. Both ends are passed for
// both maps, so maps of different sizes compare as unequal instead of being read past their end.
bool bitIdentical (const Values& a, const Values& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y) {
        return x.first == y.first && std::bit_cast<uint32_t> (x.second) == std::bit_cast<uint32_t> (y.second);
    });
}

TEST (RandomizerTest, GeneratorFollowsThePublishedSequence)
{
    struct Case { uint64_t seed; std::array<uint64_t, 3> outputs; std::array<double, 3> draws; };
    const Case cases[] = {
        { 0, { 0x99ec5f36cb75f2b4, 0xbf6e1f784956452a, 0x1a5f849d4933e6e0 },
          { 0.6012629994179048, 0.7477740925472398, 0.10301998939503632 } },
        { lastSeed, { 0x8f5520d52a7ead08, 0xc476a018caa1802d, 0x81de31c0d260469e },
          { 0.5598927040505212, 0.7674350796247662, 0.5072966666942884 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.seed));
        // Two generators with one seed, because next() and uniform() each take a step: draw i then
        // belongs to output i. For seed 0 the first output, 0x99ec..., divided by 2^64 is about
        // 0.6013, the first draw.
        velmo::Xoshiro256 outputs (c.seed), draws (c.seed);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (outputs.next(), c.outputs[i]);
            EXPECT_EQ (draws.uniform(), c.draws[i]);
        }
    }
}

// Figures from an independent implementation. With a sync switch on, the free time or rate keeps
// its value; with it off, the division does.
TEST (RandomizerTest, SeedsGiveTheirPinnedSounds)
{
    struct Case { uint64_t seed; float sync; std::vector<std::pair<const char*, float>> expected; };
    // The first figures can be followed by hand. For seed 0 the draw 0.6013 over the 28 slots
    // other than 0 gives index 16, slot 17. The draw 0.7478 over the 27 slots other than 1 and 17
    // gives index 20, slot 22. The draw 0.10302 over -70 to 70 gives -55.5772.
    const Case cases[] = {
        { 0, 0.0f, { { "patch_a", 17.0f }, { "patch_b", 22.0f }, { "balance", -55.5772f }, { "b_pitch", 12.0f },
                     { "cutoff", 10740.103f }, { "filter_env", 0.0f }, { "resonance", 0.1874792f },
                     { "attack", 73.75665f }, { "delay_time", 264.0048f }, { "lfo_depth", 1.4840976f },
                     { "filter_attack", 2666.565f }, { "delay_div", 2.0f }, { "lfo_div", 3.0f } } },
        { lastSeed, 0.0f, { { "patch_a", 16.0f }, { "patch_b", 22.0f }, { "balance", 1.0215334f }, { "b_pitch", -12.0f },
                            { "cutoff", 6881.1685f }, { "filter_env", 0.0f }, { "resonance", 0.3838442f },
                            { "filter_attack", 0.0f }, { "lfo_depth", 0.0f } } },
        { 0, 1.0f, { { "delay_div", 9.0f }, { "lfo_div", 11.0f }, { "delay_time", 432.0f }, { "lfo_rate", 0.5f } } },
        { lastSeed, 1.0f, { { "delay_div", 8.0f }, { "lfo_div", 8.0f }, { "delay_time", 432.0f }, { "lfo_rate", 0.5f } } },
    };
    for (const auto& c : cases)
    {
        auto current = startingPoint (c.sync);
        // These are the values that must survive: 432 and 0.5 return in the rows with sync on, 2
        // and 3 in the first row with sync off.
        current.insert ({ { "delay_time", 432.0f }, { "lfo_rate", 0.5f }, { "delay_div", 2.0f }, { "lfo_div", 3.0f } });
        const auto result = velmo::randomizeControls (c.seed, current, installedStates());
        for (const auto& [id, value] : c.expected)
        {
            SCOPED_TRACE (juce::String (c.seed) + " sync " + juce::String (c.sync) + " " + id);
            EXPECT_EQ (find (result, id), value);
        }
    }
}

// Every case runs over many seeds: the patches follow the slots, and every other value is the one
// the same seed gives with 29 installed patches, since both patch draws are always taken.
TEST (RandomizerTest, PatchesMoveAwayFromWhatPlays)
{
    struct Case
    {
        const char* name;
        std::vector<SlotState> states;
        // An empty playing value leaves the id out of the input, and an empty new value demands
        // that the result lacks it too.
        std::optional<float> playingA, playingB, newA, newB;
    };
    // Slot 1 lies between two usable slots but has failed. Layer A must leave slot 0 and can take
    // just 2, which leaves 0 for layer B.
    auto failedBetween = statesWith (3, { 0, 2 });
    failedBetween[1] = SlotState::failed;
    const Case cases[] = {
        { "two usable slots swap", statesWith (256, { 3, 7 }), 3.0f, 7.0f, 7.0f, 3.0f },
        { "one usable slot sets only layer A", statesWith (256, { 4 }), 4.0f, std::nullopt, 4.0f, std::nullopt },
        { "no usable slot sets no patch", statesWith (256, {}), std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "an empty state list sets no patch", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "slots past 255 are never usable", statesWith (300, { 280 }), std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "a failed slot is never picked", failedBetween, 0.0f, 1.0f, 2.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto current = withoutPatches (startingPoint (0.0f));
        if (c.playingA) current["patch_a"] = *c.playingA;
        if (c.playingB) current["patch_b"] = *c.playingB;

        for (uint64_t seed = 0; seed < 100; ++seed)
        {
            SCOPED_TRACE (juce::String (c.name) + ", seed " + juce::String (seed));
            const auto result = velmo::randomizeControls (seed, current, c.states);
            EXPECT_EQ (find (result, "patch_a"), c.newA);
            EXPECT_EQ (find (result, "patch_b"), c.newB);
            // The reference run starts from slots 0 and 1 with 29 patches. If a case with too few
            // slots skipped a patch draw, the later values would shift and this comparison would
            // fail.
            const auto ordinary = velmo::randomizeControls (seed, startingPoint (0.0f), installedStates());
            EXPECT_TRUE (bitIdentical (withoutPatches (result), withoutPatches (ordinary)));
        }
    }
}

// Seeds 78 and 1574 are picked because they reach the two rules. The ASSERT lines check that they
// still do, so a changed draw order stops the test there instead of letting it pass without
// testing the rule.
TEST (RandomizerTest, CutoffDecidesFilterEnvelopeAndResonanceCeiling)
{
    const auto states = installedStates();
    {
        SCOPED_TRACE ("a cutoff near 7000 has no envelope though its chance passed");
        const auto draws = drawsOf (78);
        const auto result = velmo::randomizeControls (78, startingPoint (0.0f), states);
        ASSERT_GT (result.at ("cutoff"), 6000.0f);
        ASSERT_LT (result.at ("cutoff"), 8000.0f);
        // Draw 5 decides whether there is an envelope, with a chance of 0.6. It passes here, so
        // the zero below must come from the cutoff.
        ASSERT_LT (draws[5], 0.6);
        EXPECT_EQ (result.at ("filter_env"), 0.0f);
    }
    {
        SCOPED_TRACE ("a cutoff near 2500 caps the resonance at 0.3 where 0.5 would be allowed");
        const auto draws = drawsOf (1574);
        const auto result = velmo::randomizeControls (1574, startingPoint (0.0f), states);
        ASSERT_LT (result.at ("cutoff"), 3000.0f);
        ASSERT_EQ (result.at ("filter_env"), 0.0f);
        ASSERT_EQ (result.at ("lfo_depth"), 0.0f);
        ASSERT_GT (0.5 * draws[7], 0.3);
        // The ceiling scales the draw and does not clip it: a draw of 0.8 would give 0.24, not
        // 0.3.
        EXPECT_EQ (result.at ("resonance"), (float) (0.3 * draws[7]));
    }
}

// Narrowing a double to float rounds to the nearest float, which can land just outside the bound.
// The result must then be the neighbouring float on the inner side.
TEST (RandomizerTest, FloatWithinStepsIntoBoundsFloatsCannotHold)
{
    struct Case { double value, low, high; float expected; };
    const Case cases[] = {
        { 0.9, 0.4, 0.9, 0.9f }, // 0.9f lies just below 0.9
        { 1.7, 0.4, 0.9, 0.9f },
        { 0.3, 0.0, 0.3, std::nextafterf (0.3f, 0.0f) }, // 0.3f lies just above 0.3
        { 0.30000001, 0.0, 0.3, std::nextafterf (0.3f, 0.0f) },
        { 0.35, 0.35, 1.0, std::nextafterf (0.35f, 1.0f) }, // 0.35f lies just below 0.35
        { 0.5, 0.4, 0.9, 0.5f },
        { -3.0, 0.0, 40.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " in " + juce::String (c.low) + ".." + juce::String (c.high));
        const float stored = velmo::floatWithin (c.value, c.low, c.high);
        EXPECT_EQ (stored, c.expected);
        // Compared as doubles on purpose: as floats, 0.3f and 0.3 would be the same number and the
        // overshoot would not show.
        EXPECT_GE ((double) stored, c.low);
        EXPECT_LE ((double) stored, c.high);
    }
}

bool within (const Values& values, const char* id, double low, double high)
{
    const double value = values.at (id);
    return value >= low && value <= high;
}

// For controls that may be off: zero lies outside the range they take when on, so it needs its own
// test.
bool zeroOrWithin (const Values& values, const char* id, double low, double high)
{
    return juce::exactlyEqual (values.at (id), 0.0f) || within (values, id, low, high);
}

// The cast to int drops the fraction, so 12.4 would pass as 12 without the second condition, which
// demands a whole number.
template <typename List>
bool oneOf (const Values& values, const char* id, const List& allowed)
{
    return std::find (std::begin (allowed), std::end (allowed), (int) values.at (id)) != std::end (allowed)
           && juce::exactlyEqual (values.at (id), std::round (values.at (id)));
}

// Seeds 0 to 9999 from every parameter at a value of its own, the sync switches alternating.
TEST (RandomizerTest, SweepStaysInRangeAndRepeatsBitForBit)
{
    const auto states = installedStates();
    Values current;
    // Distinct starting values make a control that took another's value show up. The added 0.25
    // also keeps them from being whole, so a pitch or switch left unset fails oneOf.
    for (size_t i = 0; i < PluginProcessor::rawValueIds.size(); ++i)
        current[PluginProcessor::rawValueIds[i]] = 0.25f + (float) i;
    current["patch_a"] = 0.0f;
    current["patch_b"] = 1.0f;

    const std::pair<const char*, std::pair<double, double>> ranges[] = {
        { "balance", { -70, 70 } },       { "cutoff", { 1500, 22000 } },      { "drive", { 0, 6 } },
        { "attack", { 50, 1500 } },       { "release", { 3000, 12000 } },     { "delay_feedback", { 10, 55 } },
        { "delay_tone", { 2000, 10000 } }, { "rev_size", { 50, 200 } },       { "rev_decay", { 3, 12 } },
        { "rev_damping", { 0.4, 0.9 } },  { "rev_predelay", { 0, 40 } },      { "filter_decay", { 300, 6000 } },
    };
    // These come out the same for each seed, whatever was set before.
    const std::pair<const char*, float> loops[] = { { "loop_start_a", 20.0f }, { "loop_start_b", 20.0f },
                                                    { "loop_end_a", 95.0f },   { "loop_end_b", 95.0f },
                                                    { "xfade_a", 10.0f },      { "xfade_b", 10.0f } };
    const int pitches[] = { 0, 12, 7, -12, 19, 24 };
    const int offOn[] = { 0, 1 };

    int noFilterAttack = 0, cutoffOutside = 0, withFilterEnv = 0;
    for (uint64_t seed = 0; seed < 10000; ++seed)
    {
        SCOPED_TRACE (juce::String (seed));
        const float sync = (float) (seed % 2);
        current["delay_sync"] = current["lfo_sync"] = sync;
        const auto r = velmo::randomizeControls (seed, current, states);
        // A second call with the same arguments must match, so a result can't depend on anything
        // kept from an earlier call.
        ASSERT_TRUE (bitIdentical (r, velmo::randomizeControls (seed, current, states)));

        for (const auto& [id, range] : ranges)
            EXPECT_TRUE (within (r, id, range.first, range.second)) << id << " " << r.at (id);
        // Strong feedback lowers the ceiling of the mix: at 50 the mix may reach 35, at exactly 45
        // still 50. A reverb decay above 9 limits its mix in the same way.
        EXPECT_TRUE (within (r, "delay_mix", 15, r.at ("delay_feedback") > 45.0f ? 35 : 50));
        EXPECT_TRUE (within (r, "rev_mix", 30, r.at ("rev_decay") > 9.0f ? 65 : 80));
        EXPECT_TRUE (zeroOrWithin (r, "lfo_depth", 0.3, 1.5));
        EXPECT_TRUE (zeroOrWithin (r, "filter_attack", 100, 4000));
        EXPECT_TRUE (oneOf (r, "b_pitch", pitches));
        EXPECT_TRUE (oneOf (r, "slope", offOn));
        EXPECT_TRUE (oneOf (r, "lfo_shape", offOn));

        const float cutoff = r.at ("cutoff");
        const bool sweeps = ! juce::exactlyEqual (r.at ("filter_env"), 0.0f) || r.at ("lfo_depth") > 0.0f;
        // The low cutoff is asked first, so below 3000 the ceiling is 0.3 even when something
        // sweeps the filter. Seed 0 in the pinned sounds has cutoff 10740 and an LFO depth of
        // 1.48, so its ceiling is 0.35.
        EXPECT_TRUE (within (r, "resonance", 0, cutoff < 3000.0f ? 0.3 : sweeps ? 0.35 : 0.5));
        // The envelope opens a low cutoff and closes a high one. The limits 6000 and 8000 belong
        // to the outer ranges; strictly between them the amount must be 0.
        if (cutoff <= 6000.0f)
            EXPECT_TRUE (zeroOrWithin (r, "filter_env", 0.5, 2.5));
        else if (cutoff >= 8000.0f)
            EXPECT_TRUE (zeroOrWithin (r, "filter_env", -2, -0.5));
        else
            EXPECT_EQ (r.at ("filter_env"), 0.0f);

        // Layer A can't stay on slot 0, so its range begins at 1. Layer B may take 0 but neither
        // its own slot 1 nor A's new one.
        const float newA = r.at ("patch_a"), newB = r.at ("patch_b");
        EXPECT_TRUE (newA >= 1.0f && newA <= 28.0f && newB >= 0.0f && newB <= 28.0f) << newA << " " << newB;
        EXPECT_NE (newA, newB);
        EXPECT_NE (newB, 1.0f);

        for (const auto& [id, value] : loops)
            EXPECT_EQ (r.at (id), value) << id;
        // The result is a full set of values, with the untouched ones copied over, not just the
        // changes.
        EXPECT_EQ (r.size(), current.size());
        const char* untouched[] = { "start_a", "start_b", "output", "keytrack", "rev_lowcut", "lfo_sync", "delay_sync",
                                    sync > 0.5f ? "delay_time" : "delay_div", sync > 0.5f ? "lfo_rate" : "lfo_div" };
        for (const char* id : untouched)
            EXPECT_EQ (r.at (id), current.at (id)) << id;
        if (sync > 0.5f)
        {
            EXPECT_TRUE (oneOf (r, "delay_div", velmo::randomDivisions));
            EXPECT_TRUE (oneOf (r, "lfo_div", velmo::randomLfoDivisions));
        }
        else
        {
            EXPECT_TRUE (within (r, "delay_time", 200, 800));
            EXPECT_TRUE (within (r, "lfo_rate", 0.05, 1));
        }

        // The range checks would also pass if a control were off far too often, so the totals pin
        // the chances.
        noFilterAttack += juce::exactlyEqual (r.at ("filter_attack"), 0.0f) ? 1 : 0;
        if (cutoff <= 6000.0f || cutoff >= 8000.0f)
        {
            ++cutoffOutside;
            withFilterEnv += juce::exactlyEqual (r.at ("filter_env"), 0.0f) ? 0 : 1;
        }
    }
    // The independent implementation's counts over the same seeds.
    EXPECT_EQ (noFilterAttack, 5979);
    EXPECT_EQ (cutoffOutside, 8934);
    // 5282 of 8934 is about 59 percent, close to the envelope's chance of 0.6. Seeds with a cutoff
    // between the limits are left out, as they can't have one.
    EXPECT_EQ (withFilterEnv, 5282);
}
} // namespace
