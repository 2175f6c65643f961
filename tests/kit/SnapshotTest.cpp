/*
 * Tests two ways of capturing a processor's parameters by id. A snapshot holds one float per id
 * and is compared within a tolerance, while an exact capture holds a value and a position per id
 * and must come back bit for bit. The round trips scatter the parameters with one seed, capture,
 * scatter again with another seed, apply the capture and compare. The Landing tests use a
 * processor with a single skewed knob, where converting between position and value can miss, so
 * that value and position disagree.
 */
#include "kit/Snapshot.h"
#include "kit/SoundFixtures.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kittest::bitsOf;

// The allowed difference grows with the size of the value: about 0.00001 around zero, but about
// 0.2 at 20000. A fixed tolerance would fail one end of the table, since 20000.19 has to match
// 20000 while 1.00002 must not match 1.
TEST (SnapshotMatch, ToleranceComesFromTheReference)
{
    struct Case { float reference, other; bool match; };
    const Case cases[] = {
        { 0.0f, 0.00001f, true },      { 0.0f, 0.00002f, false },     { 0.00001f, 0.0f, true },
        { 20000.0f, 20000.19f, true }, { 20000.0f, 20000.3f, false }, { -20000.0f, -19999.81f, true },
        { 1.0f, 1.00002f, false },
    };
    for (const auto& c : cases)
    {
        // Six decimals keep 0.00001 and 0.00002 apart in a failure message.
        SCOPED_TRACE (juce::String (c.reference) + " against " + juce::String (c.other, 6));
        EXPECT_EQ (quv::snapshotsMatch ({ { "cutoff", c.reference } }, { { "cutoff", c.other } }), c.match);
    }
}

TEST (SnapshotMatch, IdsMustBeTheSame)
{
    const quv::Snapshot two { { "attack", 1.0f }, { "cutoff", 2.0f } };
    struct Case { const char* what; quv::Snapshot reference, other; bool match; };
    // The size mismatches run in both directions, so a comparison that walks only one side's ids
    // would fail. The last case has equal sizes and equal values, so only the ids can tell the two
    // apart.
    const Case cases[] = {
        { "same ids and values", two, two, true },
        { "both empty", {}, {}, true },
        { "other has more", { { "attack", 1.0f } }, two, false },
        { "other has fewer", two, { { "attack", 1.0f } }, false },
        { "other empty", two, {}, false },
        { "same size, other ids", two, { { "attack", 1.0f }, { "release", 2.0f } }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (quv::snapshotsMatch (c.reference, c.other), c.match);
    }
}

// GoogleTest builds a new fixture for each test, so each one starts with its own processor and no
// parameter changes carry over.
struct ExactOnProcessor : ::testing::Test
{
    // The id must name an existing parameter, because the pointer is dereferenced at once.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    PluginProcessor processor { juce::File() };
};

TEST_F (ExactOnProcessor, CapturesCoverEveryParameterByItsId)
{
    // Random positions move the parameters off their defaults, so a capture that reported defaults
    // would not pass.
    kittest::scatterParameters (processor, 7);
    const auto snapshot = quv::captureSnapshot (processor);
    const auto exact = quv::captureExact (processor);
    ASSERT_EQ (snapshot.size(), (size_t) PluginProcessor::numParameters);
    ASSERT_EQ (exact.size(), (size_t) PluginProcessor::numParameters);
    // The first entry has to be the id that sorts first, not the one that was added first.
    EXPECT_EQ (snapshot.begin()->first, "attack");

    for (const char* id : PluginProcessor::rawValueIds)
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        const float fromPosition = p.convertFrom0to1 (p.getValue());
        // A float parameter's value is the float it holds, which its position may not give back.
        const auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (&p);
        // The snapshot takes the value converted from the position even for a float parameter,
        // whereas the exact capture takes the float the parameter itself holds. The two can differ
        // in the last bits, hence the separate expectations.
        EXPECT_EQ (bitsOf (snapshot.at (id)), bitsOf (fromPosition));
        EXPECT_EQ (bitsOf (exact.at (id).position), bitsOf (p.getValue()));
        EXPECT_EQ (bitsOf (exact.at (id).value), bitsOf (floatParameter != nullptr ? floatParameter->get() : fromPosition));
    }
}

TEST_F (ExactOnProcessor, ApplyingAFreshCaptureNotifiesNothing)
{
    kittest::scatterParameters (processor, 11);
    const auto exact = quv::captureExact (processor);
    // The listener is attached after the scatter and the capture, so the count covers only what
    // applyExact sends.
    kittest::HostNotifications notifications { processor };
    quv::applyExact (processor, exact);
    EXPECT_EQ (notifications.count, 0);
    // Rules out a change that was made without telling the host, which the count alone would not
    // show.
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), exact));
}

TEST_F (ExactOnProcessor, EveryParameterComesBackToTheBit)
{
    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE (seed);
        kittest::scatterParameters (processor, seed);
        const auto exact = quv::captureExact (processor);
        // Seeds 1001 to 1020 never coincide with the captured seeds 1 to 20, so applyExact has
        // real differences to undo.
        kittest::scatterParameters (processor, seed + 1000);
        quv::applyExact (processor, exact);
        EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), exact));
    }
}

TEST_F (ExactOnProcessor, MissingIdsGoToTheirDefaults)
{
    struct Case { const char* what; std::vector<juce::String> missing; };
    // Erasing every id leaves an empty map, and applying that must put the whole processor on its
    // defaults.
    std::vector<juce::String> all (PluginProcessor::rawValueIds.begin(), PluginProcessor::rawValueIds.end());
    const Case cases[] = {
        { "some ids", { "cutoff", "patch_b", "slope", "lfo_sync" } },
        { "an empty map", all },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kittest::scatterParameters (processor, 3);
        auto exact = quv::captureExact (processor);
        for (const auto& id : c.missing)
            exact.erase (id);
        // A second scatter leaves the parameters at positions unrelated to the capture. One that
        // applyExact skipped would keep its seed 4 position and show up below, whether its id was
        // kept or erased.
        kittest::scatterParameters (processor, 4);
        quv::applyExact (processor, exact);

        for (const char* id : PluginProcessor::rawValueIds)
        {
            SCOPED_TRACE (id);
            // An id still in the map must land on its stored position, and an erased one on the
            // parameter's default.
            const auto kept = exact.find (id);
            EXPECT_EQ (bitsOf (parameter (id).getValue()),
                       bitsOf (kept == exact.end() ? parameter (id).getDefaultValue() : kept->second.position));
        }
    }
}

TEST_F (ExactOnProcessor, DiscreteParametersTakeTheStoredPosition)
{
    // Each value disagrees with its position, so only the position can have set the parameter.
    const quv::ExactValues stored {
        { "b_pitch", { -24.0f, 36.0f / 48.0f } },   // int: 12 semitones
        { "lfo_div", { 0.0f, 3.0f / 13.0f } },      // choice: "1/8D"
        { "delay_sync", { 0.0f, 1.0f } },           // bool: on
        { "slope", { 1.0f, 0.0f } },                // choice: "2-pole"
    };
    // Starting from a full capture keeps the other ids present, as missing ones would be reset to
    // their defaults. Only the four entries above are replaced.
    auto exact = quv::captureExact (processor);
    for (const auto& [id, value] : stored)
        exact[id] = value;
    quv::applyExact (processor, exact);
    // For b_pitch the stored value -24 belongs to position 0, while the stored position 36/48 =
    // 0.75 gives -24 + 0.75 * 48 = 12. Reading back 0.75 therefore shows that the value was
    // ignored.
    for (const auto& [id, value] : stored)
        EXPECT_EQ (bitsOf (parameter (id.toRawUTF8()).getValue()), bitsOf (value.position)) << id;
}

// A parameter on JUCE's own single-precision skewed range, whose conversions do not invert each
// other exactly.
struct SkewedProcessor : juce::AudioProcessor
{
    SkewedProcessor()
    {
        // The processor takes ownership of the parameter. With skew 0.25 the value is 20 + 19980 *
        // position^4, so position 0.5 gives 20 + 19980 * 0.0625 = 1268.75. Interval 0 means values
        // are not snapped to steps.
        addParameter (knob = new juce::AudioParameterFloat (juce::ParameterID { "freq", 1 }, "Freq",
                                                            juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.25f),
                                                            1000.0f));
    }

    const juce::String getName() const override { return "skewed"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Not owned here: the base class deletes it with the other parameters, so it is valid as long
    // as the processor is.
    juce::AudioParameterFloat* knob = nullptr;
    // getValue() is private in AudioParameterFloat and public through its base.
    juce::RangedAudioParameter& ranged() { return *knob; }
};

// The knob keeps the converted value and derives its position from that. Converting this position
// once more can give a different float, so restoring from the position alone would lose the held
// value.
TEST (Landing, HeldValuesThatThePositionMissesComeBackExactly)
{
    SkewedProcessor processor;
    auto& knob = *processor.knob;
    std::vector<quv::ExactValue> misses;
    // Positions k / 4096 are exact in a float, so the sweep itself adds no rounding. Only the held
    // values that their own position fails to reproduce are collected.
    for (int k = 0; k <= 4096; ++k)
    {
        knob.setValueNotifyingHost ((float) k / 4096.0f);
        if (! juce::exactlyEqual (knob.convertFrom0to1 (processor.ranged().getValue()), knob.get()))
            misses.push_back ({ knob.get(), processor.ranged().getValue() });
    }
    // Without enough misses the loop below would pass while testing little or nothing.
    ASSERT_GT (misses.size(), 20u);

    for (const auto& held : misses)
    {
        SCOPED_TRACE (juce::String (held.value, 9));
        // Moves the knob away first, so that the held value can only come back through applyExact.
        knob.setValueNotifyingHost (0.0f);
        quv::applyExact (processor, { { "freq", held } });
        EXPECT_EQ (bitsOf (knob.get()), bitsOf (held.value));
    }
}

// Here the stored value cannot be produced by any position, so applyExact has to fall back on the
// stored position.
TEST (Landing, UnreachableValueTakesThePositionThatReadsBack)
{
    SkewedProcessor processor;
    auto& knob = *processor.knob;
    // The position the knob reports after being set to x, as it goes through the value and back.
    const auto readBack = [&] (float x) { return knob.convertTo0to1 (knob.convertFrom0to1 (x)); };
    // Looks up to 64 float steps to either side of x for a position that reads back as x. The
    // limits 2 and -1 given to nextafter only set the direction of each step.
    const auto readsBackNearby = [&] (float x) {
        float up = x, down = x;
        for (int step = 0; step < 64; ++step)
        {
            up = std::nextafter (up, 2.0f);
            down = std::nextafter (down, -1.0f);
            if (juce::exactlyEqual (readBack (up), x) || juce::exactlyEqual (readBack (down), x))
                return true;
        }
        return false;
    };

    // Where one float step of the position moves the value by more than one float step, the
    // float just above a reachable value is reached by no position at all (the range is
    // monotonic). Positions that do not read back as themselves give the search work to do.
    juce::Random random (5);
    // Counts the two outcomes separately and runs until both have come up 20 times, so neither
    // branch of the expectation goes untested. The fixed seed repeats the same positions on each
    // run.
    int landed = 0, kept = 0;
    while (landed < 20 || kept < 20)
    {
        const float x = random.nextFloat();
        const float unreachable = std::nextafter (knob.convertFrom0to1 (x), 1.0e9f);
        // Keeps x only if the next position's value already lies beyond the chosen float. Near the
        // top the value climbs about 79920 per unit of position, so a step of 2^-24 moves it by
        // about 0.0048, while neighbouring floats there are only about 0.002 apart.
        if (! (knob.convertFrom0to1 (std::nextafter (x, 2.0f)) > unreachable) || juce::exactlyEqual (readBack (x), x))
            continue;

        SCOPED_TRACE (juce::String (x, 9));
        knob.setValueNotifyingHost (0.0f);
        quv::applyExact (processor, { { "freq", { unreachable, x } } });
        EXPECT_NE (bitsOf (knob.get()), bitsOf (unreachable));
        // A neighbour that reads back as the stored position is taken; without one, the position.
        const bool nearby = readsBackNearby (x);
        // Setting a neighbour that reads back as x makes the knob report x exactly. If there is
        // none, x itself is set and the knob reports readBack (x), which differs from x because of
        // the filter above.
        EXPECT_EQ (bitsOf (processor.ranged().getValue()), bitsOf (nearby ? x : readBack (x)));
        ++(nearby ? landed : kept);
    }
}
} // namespace
