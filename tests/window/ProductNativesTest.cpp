/*
 * Runs the functions the window's page calls against a real processor, checking each answer along
 * with its side effects: parameter values, change gestures, undo steps and launched addresses. The
 * main fixture installs twelve patches with slot 5 broken, and its call() maps a page-side name to
 * the native function. Much depends on the difference between the slot a layer's parameter asks
 * for and the slot it plays: when both layers ask for the same patch, A gets it and B plays the
 * next usable one. Setup clears the undo history, so canUndo() tells only what the test did since.
 */
#include "editor/ProductNatives.h"
#include "editor/WindowPayloads.h"
#include "editor/WindowTexts.h"
#include "kit/Launcher.h"
#include "kit/Snapshot.h"
#include "plugin/Randomizer.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace
{
namespace natives = velmo::natives;
using fixtures::operator/;
using Args = juce::Array<juce::var>;

// The change gestures the processor reports, in order: +index for a begin, -1 - index for an end.
struct GestureLog : juce::AudioProcessorListener
{
    // Registered for exactly its own lifetime, so it must be destroyed before the processor; a
    // local in the test body satisfies that.
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back (index); }
    // The -1 keeps the end of index 0 apart from its begin, which negation alone couldn't: index 0
    // ends as -1, index 7 as -8.
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back (-1 - index); }

    juce::AudioProcessor& processor;
    std::vector<int> events;
};

// Twelve installed patches p000 .. p011, slot 5 failed ("the audio file is empty").
class ProductNativesTest : public ::testing::Test, public WindowFixture
{
protected:
    ProductNativesTest() : WindowFixture (12) {}

    void SetUp() override
    {
        ASSERT_TRUE (written);
        // The audio is replaced by an empty file before start(), so that loading slot 5 fails.
        const auto audio = folder / "p005" / "audio.wav";
        ASSERT_TRUE (audio.deleteFile() && audio.create());
        start();
        // Selecting slot 5 makes the loader try it, so its failed state is settled before the
        // tests pick it or step over it.
        setPatch (0, 5);
        ASSERT_EQ (processor->patchLoader.slotStates[5].load(), velmo::SlotState::failed);
        setPatch (0, 0);
        processor->kit.history.clear();
    }

    // Both patch parameters, then the loader's pass that follows them.
    void setPatches (int a, int b)
    {
        setPlain (processor->parameters, "patch_a", (float) a);
        setPatch (1, b);
        // These changes only prepare a test, so they mustn't be left behind as undo steps.
        processor->kit.history.clear();
    }

    juce::var call (const juce::String& name, const Args& args)
    {
        // The lambdas hold references to args and the processor, both of which outlive the map
        // built anew for each call. A name not listed makes at() throw, which fails the test.
        auto& p = *processor;
        const std::map<juce::String, std::function<juce::var()>> functions {
            { "velmo_get_patches", [&] { return natives::getPatches (p, args); } },
            { "velmo_get_messages", [&] { return natives::getMessages (p, args); } },
            { "velmo_get_outline", [&] { return natives::getOutline ([&] (int layer) { return velmo::window::outline (p, layer); }, args); } },
            { "velmo_pick_patch", [&] { return natives::pickPatch (p, args); } },
            { "velmo_step_patch", [&] { return natives::stepPatch (p, args); } },
            { "velmo_randomize", [&] { return natives::randomize (p, args); } },
            { "velmo_open_website", [&] { return natives::openWebsite (args); } },
        };
        return functions.at (name)();
    }

    // The slot the parameter asks for, which may differ from the one the layer plays.
    int control (int layer) const { return processor->requestedSlot (layer); }
    quv::Snapshot sound() const { return quv::captureSnapshot (*processor); }
};

// The page's values as juce::var arrives them: a double, a 64-bit int and the rest.
const juce::var nan { std::numeric_limits<double>::quiet_NaN() };
// Non-finite and oversized numbers have to be refused before any conversion to int, which C++
// leaves undefined for them.
const juce::var infinity { std::numeric_limits<double>::infinity() };
const juce::var minusInfinity { -std::numeric_limits<double>::infinity() };
const juce::var huge { 1e300 };
const juce::var wide { (juce::int64) 4294967297LL }; // 2^32 + 1: 1 once cut to 32 bits

TEST_F (ProductNativesTest, AWrongCallAnswersItsErrorAndChangesNothing)
{
    setPatches (3, 3); // layer B asks for 3, which A plays, so it plays 4
    const juce::String layer = "the layer must be 0 (a) or 1 (b)";
    const juce::String slot = "the slot must be a whole number from 0 to 11";
    const juce::String direction = "the direction must be -1 or 1";
    const juce::String takesNothing = "this action takes nothing";
    const juce::String takesLayer = "this action takes a layer (0 or 1)";
    const juce::String takesSlot = "this action takes a layer (0 or 1) and a patch slot";
    const juce::String takesDirection = "this action takes a layer (0 or 1) and a direction (-1 or 1)";

    // Slot 4 is refused for A and slot 3 for B because those are what the other layer plays,
    // whatever its parameter asks for. Numeric strings and booleans are refused as well, although
    // juce::var would readily turn "6" into 6 and true into 1.
    const struct
    {
        const char* name;
        Args args;
        juce::String error;
    } cases[] {
        { "velmo_get_patches", { 0 }, takesNothing },
        { "velmo_get_messages", { "" }, takesNothing },
        { "velmo_randomize", { juce::var() }, takesNothing },
        { "velmo_open_website", { "https://example.com/" }, takesNothing },
        { "velmo_get_outline", {}, takesLayer },
        { "velmo_get_outline", { 0, 0 }, takesLayer },
        { "velmo_get_outline", { "1" }, layer },
        { "velmo_get_outline", { true }, layer },
        { "velmo_get_outline", { 0.5 }, layer },
        { "velmo_get_outline", { -1 }, layer },
        { "velmo_get_outline", { nan }, layer },
        { "velmo_get_outline", { infinity }, layer },
        { "velmo_get_outline", { minusInfinity }, layer },
        { "velmo_get_outline", { huge }, layer },
        { "velmo_get_outline", { wide }, layer },
        { "velmo_get_outline", { juce::var (Args { 1 }) }, layer },
        // The count before any value, the layer before the slot.
        { "velmo_pick_patch", { 0 }, takesSlot },
        { "velmo_pick_patch", { 9, 9, 9 }, takesSlot },
        { "velmo_pick_patch", { 2, 99 }, layer },
        { "velmo_pick_patch", { 0, 12 }, slot },
        { "velmo_pick_patch", { 0, -1 }, slot },
        { "velmo_pick_patch", { 0, 1.5 }, slot },
        { "velmo_pick_patch", { 0, "6" }, slot },
        { "velmo_pick_patch", { 0, false }, slot },
        { "velmo_pick_patch", { 0, nan }, slot },
        { "velmo_pick_patch", { 0, infinity }, slot },
        { "velmo_pick_patch", { 0, huge }, slot },
        { "velmo_pick_patch", { 0, (juce::int64) 4294967302LL }, slot }, // 6 once cut to 32 bits
        { "velmo_pick_patch", { 0, 5 }, "that patch couldn't be loaded" },
        { "velmo_pick_patch", { 0, 4 }, "that patch is on the other layer" },
        { "velmo_pick_patch", { 1, 3 }, "that patch is on the other layer" },
        { "velmo_step_patch", {}, takesDirection },
        { "velmo_step_patch", { 1 }, takesDirection },
        { "velmo_step_patch", { juce::var ("b"), 0 }, layer },
        { "velmo_step_patch", { 1, 0 }, direction },
        { "velmo_step_patch", { 1, 2 }, direction },
        { "velmo_step_patch", { 1, -0.5 }, direction },
        { "velmo_step_patch", { 1, "1" }, direction },
        { "velmo_step_patch", { 1, true }, direction },
        { "velmo_step_patch", { 1, minusInfinity }, direction },
        { "velmo_step_patch", { 1, (juce::int64) -4294967297LL }, direction }, // -1 once cut
    };

    juce::StringArray launched;
    // While launcher lives, opened addresses land in the list, so a refused call that still opened
    // one would show at the end.
    const quv::Launcher::Replacement launcher ([&] (const juce::String& target) { launched.add (target); });
    GestureLog gestures (*processor);
    const auto before = sound();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::JSON::toString (c.args, true));
        const auto answer = call (c.name, c.args);
        ASSERT_NE (answer.getDynamicObject(), nullptr);
        EXPECT_EQ (answer.getDynamicObject()->getProperties().size(), 1);
        EXPECT_EQ (answer["error"].toString(), c.error);
    }

    EXPECT_TRUE (gestures.events.empty());
    EXPECT_EQ (sound(), before);
    EXPECT_FALSE (processor->kit.history.canUndo());
    EXPECT_TRUE (launched.isEmpty());
}

TEST_F (ProductNativesTest, ReadingFunctionsAnswerThePayloads)
{
    // Compared as text, since two juce::var objects are equal only when they share the same
    // object.
    EXPECT_EQ (juce::JSON::toString (call ("velmo_get_patches", {})),
               juce::JSON::toString (velmo::window::patches (processor->getWindowPatches())));
    EXPECT_EQ (juce::JSON::toString (call ("velmo_get_messages", {}), true), R"({"version": 0, "items": []})");

    // A whole number may arrive as a double or as a 64-bit int, so both 1.0 and a 64-bit 0 must
    // pass as a layer.
    const auto outline = call ("velmo_get_outline", { 1.0 });
    EXPECT_EQ ((int) outline["layer"], 1);
    EXPECT_EQ ((int) outline["slot"], 1);
    EXPECT_EQ (outline["peaks"].size(), 2048);
    EXPECT_EQ ((int) call ("velmo_get_outline", { (juce::int64) 0 })["layer"], 0);
}

TEST_F (ProductNativesTest, APickIsOneGestureAndAnUndoStepUnlessTheLayerHadTheSlot)
{
    setPatches (3, 3); // B asks for 3 but plays 4
    GestureLog gestures (*processor);
    const int patchA = processor->parameters.getParameter ("patch_a")->getParameterIndex();
    const int patchB = processor->parameters.getParameter ("patch_b")->getParameterIndex();
    remember (0, "Organ");

    // Slot 3 is what B's parameter names, but A plays it: A may have it.
    const auto same = call ("velmo_pick_patch", { 0, 3 });
    // Setting the value it already has still reports one begin and one end, but it leaves no undo
    // step, and the name remembered for the layer is dropped.
    EXPECT_EQ (gestures.events, (std::vector<int> { patchA, -1 - patchA }));
    EXPECT_FALSE (processor->kit.history.canUndo());
    EXPECT_EQ (processor->getRememberedPatchNames()[0], "");
    EXPECT_EQ (same["layers"][0]["state"].toString(), "ok");

    gestures.events.clear();
    const auto moved = call ("velmo_pick_patch", { 1, 11.0 });
    EXPECT_EQ (gestures.events, (std::vector<int> { patchB, -1 - patchB }));
    EXPECT_EQ (control (1), 11);
    EXPECT_EQ ((int) moved["layers"][1]["control"], 11);
    EXPECT_EQ (juce::JSON::toString (moved), juce::JSON::toString (velmo::window::patches (processor->getWindowPatches())));
    ASSERT_TRUE (processor->kit.history.canUndo());
    processor->kit.history.undo();
    // Undo brings back what B asked for, 3, not the 4 it was playing.
    EXPECT_EQ (control (1), 3);
}

TEST_F (ProductNativesTest, AStepMovesFromTheSoundingSlotPastFailedSlotsAndTheOtherLayer)
{
    // The search starts at the slot the layer plays, moves one slot at a time, wraps between 0 and
    // 11, and skips failed slots and the one the other layer plays. In the third row A steps down
    // from 0 to 11, which B has, and lands on 10.
    const struct
    {
        int a, b, layer, direction, expected;
    } cases[] {
        { 4, 3, 1, 1, 6 },    // 4 is A's, 5 failed
        { 11, 0, 1, -1, 10 }, // wraps down past A's 11
        { 0, 11, 0, -1, 10 },
        { 4, 4, 1, -1, 3 },   // B plays 6 (asks for 4, which A has, 5 failed): down from 6
        { 4, 4, 1, 1, 7 },
        { 10, 11, 1, 1, 0 },  // wraps up
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "A " << c.a << ", B " << c.b << ", layer " << c.layer << ", " << c.direction);
        setPatches (c.a, c.b);
        const auto answer = call ("velmo_step_patch", { c.layer, c.direction });
        EXPECT_EQ (control (c.layer), c.expected);
        EXPECT_EQ ((int) answer["layers"][c.layer]["control"], c.expected);
        EXPECT_EQ (control (1 - c.layer), c.layer == 0 ? c.b : c.a);
        EXPECT_TRUE (processor->kit.history.canUndo());
    }
}

TEST (ProductNativesLibraryTest, WithNothingElseUsableAStepPullsTheParameterOntoTheSoundingSlot)
{
    WindowFixture fixture (2);
    ASSERT_TRUE (fixture.written);
    auto& processor = fixture.start();
    fixture.setPatch (1, 0); // B asks for A's slot 0 and plays 1

    // The step up from 1 wraps to 0, which A plays, and so comes back to 1. The sound stays the
    // same, yet B's parameter moves from 0 to 1, and that change is the undo step.
    natives::stepPatch (processor, { 1, 1 });
    EXPECT_EQ (processor.requestedSlot (1), 1);
    EXPECT_TRUE (processor.kit.history.canUndo());

    // Already there: nothing to set, so no step.
    processor.kit.history.clear();
    natives::stepPatch (processor, { 1, -1 });
    EXPECT_EQ (processor.requestedSlot (1), 1);
    EXPECT_FALSE (processor.kit.history.canUndo());
}

TEST (ProductNativesLibraryTest, WithoutPatchesAPickChecksTheLayerFirstThenSaysTheSoundsAreMissing)
{
    WindowFixture fixture (0);
    auto& processor = fixture.start();
    EXPECT_EQ (natives::pickPatch (processor, { 2, 0 })["error"].toString(), "the layer must be 0 (a) or 1 (b)");
    // Slot 0 doesn't exist here either, but the answer names the missing sounds rather than a slot
    // range that would be empty.
    EXPECT_EQ (natives::pickPatch (processor, { 0, 0 })["error"].toString(), velmo::window::noSoundsText);
}

TEST_F (ProductNativesTest, RandomizeSetsWhatItsSeedDrawsAsOneUndoStep)
{
    const auto before = sound();
    // The draw takes the slot states as well as the seed and the old values, so the states are
    // copied before the call to let the same draw be repeated below.
    std::vector<velmo::SlotState> states;
    for (const auto& state : processor->patchLoader.slotStates)
        states.push_back (state.load());
    GestureLog gestures (*processor);

    const auto answer = call ("velmo_randomize", {});
    const auto seedText = answer["seed"].toString();
    ASSERT_TRUE (seedText.containsOnly ("0123456789") && seedText.isNotEmpty());
    // The seed travels as decimal text because a JavaScript number holds whole numbers exactly
    // only up to 2^53. On overflow strtoull gives the largest value, so the round trip on the next
    // line also catches a seed beyond 64 bits.
    const auto seed = (juce::uint64) std::strtoull (seedText.toRawUTF8(), nullptr, 10);
    EXPECT_EQ (juce::String (seed), seedText);

    const auto drawn = velmo::randomizeControls (seed, { before.begin(), before.end() }, states);
    std::set<int> changed;
    for (const auto& [id, value] : drawn)
    {
        SCOPED_TRACE (id);
        auto& parameter = *processor->parameters.getParameter (id);
        EXPECT_FLOAT_EQ (parameter.getValue(), parameter.convertTo0to1 (value));
        // Only a parameter whose value really differs from before may report a gesture, hence the
        // exact comparison.
        if (! juce::exactlyEqual (before.at (id), value))
            changed.insert (parameter.getParameterIndex());
    }
    // A draw that changed almost nothing would leave the gesture checks below with little to
    // prove.
    ASSERT_GT (changed.size(), 10u);
    EXPECT_NE (control (0), (int) before.at ("patch_a"));

    // Every begin before the first end, one of each per changed parameter.
    const auto half = gestures.events.begin() + (std::ptrdiff_t) changed.size();
    ASSERT_EQ (gestures.events.size(), 2 * changed.size());
    // Duplicates would collapse in the set, so equality with a half of the same size means that
    // each changed index began exactly once.
    EXPECT_EQ (std::set<int> (gestures.events.begin(), half), changed);
    for (auto e = half; e != gestures.events.end(); ++e)
        EXPECT_TRUE (*e < 0 && changed.count (-1 - *e) == 1);

    ASSERT_TRUE (processor->kit.history.canUndo());
    processor->kit.history.undo();
    EXPECT_EQ (sound(), before);
    // No second step is left, so all the parameters moved as one.
    EXPECT_FALSE (processor->kit.history.canUndo());
}

TEST_F (ProductNativesTest, ARandomizeThatDrawsTheCurrentSoundChangesNothingButForgetsAStaleName)
{
    remember (0, "Organ");
    remember (1, "Bell");
    {
        const juce::ScopedLock lock (processor->noticeLock);
        processor->rememberedNames[0].slot = 7; // patch_a has moved off the name's slot since
    }
    GestureLog gestures (*processor);
    const auto before = sound();

    // Called directly with the current values as the draw, as a random seed couldn't be relied on
    // to draw exactly the current sound.
    natives::applyDrawnSound (*processor, before, { before.begin(), before.end() });

    EXPECT_EQ (sound(), before);
    EXPECT_TRUE (gestures.events.empty());
    EXPECT_FALSE (processor->kit.history.canUndo());
    // A name is forgotten once its slot no longer matches the layer's patch, here 7 against 0 for
    // A. Name and slot are cleared together, with -1 for no slot; B's name, whose slot was left
    // alone, stays.
    EXPECT_EQ (processor->rememberedNames[0].name, "");
    EXPECT_EQ (processor->rememberedNames[0].slot, -1);
    EXPECT_EQ (processor->rememberedNames[1].name, "Bell");
}

TEST (ProductNativesLibraryTest, TheWebsiteButtonOpensTheFixedAddressAndAnswersTrue)
{
    juce::StringArray launched;
    const quv::Launcher::Replacement launcher ([&] (const juce::String& target) { launched.add (target); });

    EXPECT_EQ (natives::openWebsite ({}), juce::var (true));
    EXPECT_EQ (launched, juce::StringArray { velmo::window::websiteUrl });
    EXPECT_TRUE (velmo::window::websiteUrl.startsWith ("https://"));
}
} // namespace
