/*
 * Drives WindowEvents by hand, one send() call per simulated 10 Hz run, and compares what it emits
 * with the state of a real processor. The object remembers an outline version for each of the two
 * layers, the patch list as text and the messages version; a run emits the parts that differ from
 * these. Because the loader thread is stopped, a picked patch is loaded when the test calls
 * loadNow(), so the result of each run can be predicted.
 */
#include "editor/WindowEvents.h"
#include "editor/WindowPayloads.h"
#include "patches/PatchNote.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>

namespace
{
struct Sent
{
    juce::String id;
    juce::var payload;
};

// Three installed patches, a processor on them and one editor's window events.
class WindowEventsTest : public ::testing::Test, public WindowFixture
{
protected:
    WindowEventsTest() : WindowFixture (3) {}

    void SetUp() override
    {
        // The fixture's constructor can only collect this flag, since ASSERT macros need a
        // function returning void. A fatal failure here makes gtest skip the test body, which
        // would otherwise use a processor that was never started.
        ASSERT_TRUE (written);
        start();
    }

    // One 10 Hz run of the given events; what it emitted, in order.
    std::vector<Sent> run (velmo::window::WindowEvents& target, bool visible = true)
    {
        std::vector<Sent> sent;
        // The callback holds sent by reference, so it must not be called after send() has
        // returned.
        target.send (*processor, visible, [&] (const juce::Identifier& id, const juce::var& payload) {
            sent.push_back ({ id.toString(), payload });
        });
        return sent;
    }

    std::vector<Sent> run (bool visible = true) { return run (events, visible); }

    static juce::StringArray ids (const std::vector<Sent>& sent)
    {
        juce::StringArray list;
        for (const auto& s : sent)
            list.add (s.id);
        return list;
    }

    // Read from the loader instead of written as a number: the constructor's pass may or may not
    // have loaded a patch before start() does.
    int outlineVersion (int layer) const { return processor->patchLoader.getOutline (layer).version; }

    // New for each test, so the first visible run sends everything. Tests that look at a single
    // change call run() once beforehand to get that out of the way.
    velmo::window::WindowEvents events;
};

TEST_F (WindowEventsTest, AFreshEditorSendsAllFourThenNothingWhileNothingChanges)
{
    const juce::StringArray all { "velmo_outline", "velmo_outline", "velmo_patches", "velmo_messages" };
    const auto first = run();
    ASSERT_EQ (ids (first), all);
    EXPECT_EQ ((int) first[0].payload["layer"], 0);
    EXPECT_EQ ((int) first[1].payload["layer"], 1);
    EXPECT_EQ ((int) first[1].payload["slot"], 1);
    EXPECT_EQ (first[1].payload["peaks"].size(), 2048);
    // Version 0 is sent as well, so "nothing sent yet" must stay distinct from version 0.
    EXPECT_EQ ((int) first[3].payload["version"], 0);

    EXPECT_EQ (events.lastOutlineVersion, (std::array<int, 2> { outlineVersion (0), outlineVersion (1) }));
    // The list has no version and is compared as text, so this must use the same one-line format
    // as the stored string.
    EXPECT_EQ (events.lastPatchesJson, juce::JSON::toString (velmo::window::patches (processor->getWindowPatches()), true));
    EXPECT_EQ (events.lastMessagesVersion, 0);

    // One second at 10 Hz without a change; the list is rebuilt every time but not resent.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (run().empty()) << "run " << i;

    // A second editor on the same processor starts afresh.
    velmo::window::WindowEvents second;
    EXPECT_EQ (ids (run (second)), all);
}

TEST_F (WindowEventsTest, APickSendsTheListAndThenTheNewOutline)
{
    run();
    const int before = outlineVersion (0);

    // The parameter changes the list at once, but the outline waits for loadNow(). The run after
    // the load holds no second list, so for a usable slot nothing in the list may change when its
    // load finishes.
    setPlain (processor->parameters, "patch_a", 2.0f);
    const auto picked = run();
    ASSERT_EQ (ids (picked), juce::StringArray { "velmo_patches" });
    EXPECT_EQ ((int) picked[0].payload["layers"][0]["control"], 2);

    processor->patchLoader.loadNow();
    const auto loaded = run();
    ASSERT_EQ (ids (loaded), juce::StringArray { "velmo_outline" });
    EXPECT_EQ ((int) loaded[0].payload["layer"], 0);
    EXPECT_EQ ((int) loaded[0].payload["slot"], 2);
    EXPECT_GT (events.lastOutlineVersion[0], before);
}

TEST_F (WindowEventsTest, APresetNamingAMissingPatchSendsTheWordedNotice)
{
    run();
    const auto note = velmo::patchNote::makeNote ("Organ", "p001");
    // Only layer a gets a notice: "Organ" is not installed, so it keeps slot 0, p000, while layer
    // b's "p001" is installed as slot 1.
    quv::Snapshot values { { "patch_a", 0.0f }, { "patch_b", 1.0f } };
    processor->adjustPresetValues (note, values);
    processor->presetExtrasLoaded (note);

    const auto sent = run();
    ASSERT_EQ (ids (sent), juce::StringArray { "velmo_messages" });
    EXPECT_EQ ((int) sent[0].payload["version"], 1);
    ASSERT_EQ (sent[0].payload["items"].size(), 1);
    EXPECT_EQ (sent[0].payload["items"][0]["text"].toString(), "warning: layer a: \"organ\" not installed. kept \"p000\".");

    // Every preset load resends the messages, also with no notice left.
    processor->presetExtrasLoaded ({});
    const auto next = run();
    ASSERT_EQ (ids (next), juce::StringArray { "velmo_messages" });
    EXPECT_EQ (next[0].payload["items"].size(), 0);
}

TEST_F (WindowEventsTest, HiddenRunsEmitNothingButMoveTheLastSentValues)
{
    EXPECT_TRUE (run (false).empty());
    EXPECT_EQ (events.lastOutlineVersion, (std::array<int, 2> { outlineVersion (0), outlineVersion (1) }));
    EXPECT_EQ (events.lastMessagesVersion, 0);
    EXPECT_TRUE (events.lastPatchesJson.isNotEmpty());

    // Changes all three kinds of state before one hidden run: the list and layer 1's outline
    // through patch_b, the messages through the preset load. The empty visible run at the end
    // therefore covers every stored value.
    setPlain (processor->parameters, "patch_b", 2.0f);
    processor->patchLoader.loadNow();
    processor->presetExtrasLoaded ({});
    EXPECT_TRUE (run (false).empty());
    EXPECT_EQ (events.lastOutlineVersion[1], outlineVersion (1));
    EXPECT_EQ (events.lastMessagesVersion, 1);

    // Shown again: what changed while hidden waits for its next change.
    EXPECT_TRUE (run().empty());
}
} // namespace
