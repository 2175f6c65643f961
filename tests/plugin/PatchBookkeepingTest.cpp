/*
 * Checks how the processor keeps track of which patch each of the two layers uses while presets
 * are saved and loaded. A preset carries a text note with two patch names. Loading takes two calls
 * in order: adjustPresetValues turns the names into slots in the preset's values and holds a
 * result, then presetExtrasLoaded, given the same note, publishes the notices and updates the
 * remembered names. Saving goes the other way, from slots to names. The tests drive these hooks
 * directly or through a preset manager, on a processor with the demo patches installed.
 */
#include "DemoPatches.h"
#include "kit/PresetManager.h"
#include "patches/PatchNote.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

namespace
{
using velmo::patchNote::makeNote;

// One notice as "kind layer name|name; ".
std::string describe (const std::vector<velmo::patchNote::MessageParts>& parts)
{
    // No notices give an empty string, which the tests compare against.
    std::string text;
    for (const auto& part : parts)
        text += (part.kind + " " + juce::String (part.layer) + " " + part.names.joinIntoString ("|") + "; ").toStdString();
    return text;
}

// Counts the host notifications and gestures of one parameter.
struct HostCounter : juce::AudioProcessorListener
{
    explicit HostCounter (int index) : watched (index) {}
    // The comparison adds 1 or 0, so callbacks for other parameters leave the count alone.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes += index == watched; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures += index == watched; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int watched, changes = 0, gestures = 0;
};

// The demo patches installed, a processor on them and a preset manager with its own user folder.
struct PatchBookkeeping : ::testing::Test
{
    // The installation has to run among the member initialisers, ahead of the processor, where no
    // assertion can stop the test; its result is checked here.
    void SetUp() override { ASSERT_TRUE (installed); }

    // Plants a name and slot pair directly, without moving the parameter, so a test can make the
    // two disagree. Call it after setPatchControl, which forgets the layer's name.
    void remember (int layer, const juce::String& name, int slot)
    {
        const juce::ScopedLock lock (processor.noticeLock);
        processor.rememberedNames[(size_t) layer] = { name, slot };
    }

    juce::String rememberedName (int layer)
    {
        const juce::ScopedLock lock (processor.noticeLock);
        // The string is copied into the return value before the lock is released.
        return processor.rememberedNames[(size_t) layer].name;
    }

    int slot (int layer) const { return processor.requestedSlot (layer); }

    fixtures::TempFolder patches, users;
    const bool installed = velmo::tools::installDemoPatches (patches.get()); // before the processor scans
    PluginProcessor processor { patches.get() };
    // Refers to the processor, so it comes after it and is destroyed before it.
    quv::PresetManager manager { processor, "morvask", "velmo24", "com.morvask.velmo24", users.get() };
    const juce::StringArray names = processor.patchLoader.getPatchNames();
};

TEST_F (PatchBookkeeping, FactoryNotesMoveBothPatchesToTheirNames)
{
    int withNote = 0;

    for (const auto& preset : manager.factoryPresets)
    {
        const auto note = velmo::patchNote::readNote (preset.extras);
        if (note.state == 0)
            continue;

        SCOPED_TRACE (preset.extras);
        ++withNote;
        // Parks both layers on other slots, so that a preset cannot pass on what the previous load
        // left behind.
        processor.setPatchControl (0, 200);
        processor.setPatchControl (1, 201);
        // Read after the two moves, so that the difference below counts the load alone.
        const auto version = processor.messagesVersion.load();

        // The address difference is the preset's index, which picks its entry in the parallel list
        // of infos. This needs the loop variable to be a reference into the array, not a copy.
        ASSERT_TRUE (manager.load (manager.factoryInfos[(size_t) (&preset - manager.factoryPresets.data())].name));
        EXPECT_EQ (slot (0), names.indexOf (note.patchA));
        EXPECT_EQ (slot (1), names.indexOf (note.patchB));
        EXPECT_EQ (describe (processor.getMessageParts()), "");
        // A load counts as one new version even when it has no notices to show.
        EXPECT_EQ (processor.messagesVersion.load(), version + 1);
    }

    // Guards the skip above: without a fixed count, notes that stopped being readable would let
    // the test pass with nothing checked.
    EXPECT_EQ (withNote, 15);
}

TEST_F (PatchBookkeeping, SavingNamesThePlayingPatchesUnlessARememberedOneStillHoldsItsSlot)
{
    processor.setPatchControl (0, 3);
    processor.setPatchControl (1, 3); // plays the next slot: layer A holds 3
    remember (0, "W", 3);
    // "W" was remembered for slot 3 and layer A is still there, so it wins over the patch's own
    // name. Layer B asks for 3 too but plays 4, and the playing patch is what gets saved.
    EXPECT_EQ (processor.savePresetExtras(), makeNote ("W", names[4]));

    processor.setPatchControl (0, 5);
    // A stale pair: the name belongs to slot 3 while the layer is on 5, so it is ignored. With A
    // gone from slot 3, B now plays the slot it asks for.
    remember (0, "W", 3);
    EXPECT_EQ (processor.savePresetExtras(), makeNote (names[5], names[3]));

    fixtures::TempFolder empty;
    PluginProcessor bare { empty.get() };
    EXPECT_EQ (bare.savePresetExtras(), makeNote ("", ""));
}

TEST_F (PatchBookkeeping, LoadsReplaceTheNoticesAndKeepMissingLayersRemembered)
{
    processor.setPatchControl (0, 2);
    processor.setPatchControl (1, 5);
    remember (0, "X", 2);
    remember (1, "W", 5);

    // Layer A found, layer B missing: B keeps its slot and its remembered name.
    const auto note = makeNote (names[7], "organ");
    quv::Snapshot values { { "patch_a", 0.0f }, { "patch_b", 0.0f } };
    // Changes only the snapshot. The parameters stay on 2 and 5, which the last part of this test
    // relies on.
    processor.adjustPresetValues (note, values);
    EXPECT_EQ (values["patch_a"], 7.0f);
    EXPECT_EQ (values["patch_b"], 5.0f);
    processor.presetExtrasLoaded (note);
    // The notice gives the missing name first, then the patch that the layer keeps instead.
    EXPECT_EQ (describe (processor.getMessageParts()), "missing 1 organ|" + names[5].toStdString() + "; ");
    EXPECT_EQ (processor.messagesVersion.load(), 1);
    EXPECT_EQ (rememberedName (0), "");
    EXPECT_EQ (processor.getRememberedPatchNames()[1], "W");

    // Another preset's text: no notices, the remembered names stay.
    remember (0, "X", 2);
    processor.adjustPresetValues (note, values);
    // The text differs from the one just adjusted, so the held result does not apply; the old
    // notices still go and the version still rises.
    processor.presetExtrasLoaded (makeNote (names[7], "flute"));
    EXPECT_EQ (describe (processor.getMessageParts()), "");
    EXPECT_EQ (processor.messagesVersion.load(), 2);
    EXPECT_EQ (rememberedName (0), "X");
    EXPECT_EQ (rememberedName (1), "W");

    // No extras: the slots requested now, whatever the preset stored, and no notices.
    processor.adjustPresetValues (note, values);
    processor.presetExtrasLoaded (note);
    ASSERT_NE (describe (processor.getMessageParts()), "");
    quv::Snapshot stored { { "patch_a", 40.0f }, { "patch_b", 41.0f } };
    processor.adjustPresetValues ({}, stored);
    EXPECT_EQ (stored["patch_a"], 2.0f);
    EXPECT_EQ (stored["patch_b"], 5.0f);
    processor.presetExtrasLoaded ({});
    EXPECT_EQ (describe (processor.getMessageParts()), "");
    EXPECT_EQ (processor.messagesVersion.load(), 4);
}

TEST_F (PatchBookkeeping, SetPatchControlIsOneGestureEvenOntoTheHeldSlot)
{
    processor.setPatchControl (1, 3);
    // Drops the undo step of the move to slot 3, leaving only the moves under test.
    processor.kit.history.clear();
    remember (1, "W", 3);

    HostCounter counter (processor.parameters.getParameter ("patch_b")->getParameterIndex());
    processor.addListener (&counter);
    processor.setPatchControl (1, 7);
    processor.setPatchControl (1, 7);
    // The counter is local and the processor outlives it, so it must be detached. Doing so before
    // the undo also keeps that change out of the counts.
    processor.removeListener (&counter);

    EXPECT_EQ (counter.gestures, 2);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (slot (1), 7);
    EXPECT_EQ (rememberedName (1), "");

    ASSERT_TRUE (processor.kit.history.canUndo());
    processor.kit.history.undo();
    EXPECT_EQ (slot (1), 3);
    // Two gestures reached the host, but the second changed no value, and one undo takes back
    // everything.
    EXPECT_FALSE (processor.kit.history.canUndo());
}

TEST_F (PatchBookkeeping, WithoutTheLoaderTheHooksChangeNothing)
{
    processor.setPatchControl (0, 2);
    remember (1, "W", 1);
    const auto note = makeNote (names[7], names[8]);
    quv::Snapshot values { { "patch_a", 0.0f }, { "patch_b", 0.0f } };
    processor.adjustPresetValues (note, values);

    // As during construction and destruction.
    processor.loaderForText.store (nullptr);
    EXPECT_EQ (processor.savePresetExtras(), "");
    quv::Snapshot other { { "patch_a", 9.0f } };
    // Must neither touch the values nor replace the result held for the first note.
    processor.adjustPresetValues (makeNote ("a", "b"), other);
    EXPECT_EQ (other, (quv::Snapshot { { "patch_a", 9.0f } }));
    // The note matches the held result, so only the absent loader can keep the version at 0.
    processor.presetExtrasLoaded (note);
    EXPECT_EQ (processor.messagesVersion.load(), 0);
    processor.loaderForText.store (&processor.patchLoader);

    // The pending result is still the one made with the loader.
    processor.presetExtrasLoaded (note);
    EXPECT_EQ (processor.messagesVersion.load(), 1);
    // Layer B's name, names[8], was found when the note was adjusted, so finishing the load clears
    // "W".
    EXPECT_EQ (rememberedName (1), "");
}
} // namespace
