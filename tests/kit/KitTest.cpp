/*
 * Tests the kit object directly, without the processor's byte blocks: writing and restoring its
 * state tree, switching and copying the A/B slots, and loading presets with undo. Most tests bring
 * the processor to a known sound, call the kit, and compare exact captures. The slots, current
 * preset and baseline are shared state behind locks, which the fixture's helpers take for each
 * look. A restore sets the slots, the preset name and its baseline, but does not itself change the
 * sound.
 */
#include "KitFixture.h"

#include <gtest/gtest.h>

namespace
{
using kittest::KitFixture;

using Kit = KitFixture;

// The kit's child as writeState makes it.
juce::ValueTree writtenKit (const quv::Kit& kit)
{
    // The parent tree is gone once this returns. The child lives on because a ValueTree is a
    // counted reference to its data.
    juce::ValueTree state ("Parameters");
    kit.writeState (state);
    return state.getChildWithName (quv::ids::kit);
}

TEST_F (Kit, FreshInstanceHasInitCurrentNoHistorySlotAAt100Percent)
{
    EXPECT_EQ (current(), "Init");
    EXPECT_FALSE (modified());
    EXPECT_FALSE (kit.history.canUndo());
    EXPECT_FALSE (kit.history.canRedo());
    EXPECT_FALSE (kit.isB());
    EXPECT_FALSE (slots()[0].has_value() || slots()[1].has_value());
    EXPECT_EQ (kit.zoom.load(), 100);
}

TEST_F (Kit, WriteStateGivesThePropertiesInOrderAndTheSizesOfTheMode)
{
    kit.zoom = 150;
    // Makes B active and fills both slots, without which there would be no slot children to check
    // below.
    kit.toggleAb();
    const auto child = writtenKit (kit);

    const char* names[] = { "preset", "editorWidth", "editorHeight", "zoom", "abActive" };
    ASSERT_EQ (child.getNumProperties(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (child.getPropertyName (i).toString(), names[i]);
    EXPECT_EQ (child[quv::ids::preset].toString(), "Init");
    // In zoom mode the size written is the base size times the zoom: 936 * 1.5 = 1404 and 560 *
    // 1.5 = 840.
    EXPECT_EQ ((int) child[quv::ids::editorWidth], 1404);
    EXPECT_EQ ((int) child[quv::ids::editorHeight], 840);
    EXPECT_EQ ((int) child[quv::ids::zoom], 150);
    EXPECT_EQ ((int) child[quv::ids::activeSlot], 1);
    ASSERT_EQ (child.getNumChildren(), 2);
    EXPECT_EQ (child.getChild (0).getType(), quv::ids::slotA);
    EXPECT_EQ (child.getChild (1).getType(), quv::ids::slotB);
    EXPECT_EQ (child.getChild (0).getNumChildren(), PluginProcessor::numParameters);

    // Zoom is still 150 here, yet the fixed mode writes the plain 936 and leaves the zoom property
    // out.
    kit.windowMode = quv::WindowMode::fixed;
    auto fixed = writtenKit (kit);
    EXPECT_EQ ((int) fixed[quv::ids::editorWidth], 936);
    EXPECT_FALSE (fixed.hasProperty (quv::ids::zoom));

    kit.windowMode = quv::WindowMode::resizable;
    kit.editorWidth = 1200;
    kit.editorHeight = 700;
    auto resizable = writtenKit (kit);
    EXPECT_EQ ((int) resizable[quv::ids::editorWidth], 1200);
    EXPECT_EQ ((int) resizable[quv::ids::editorHeight], 700);
    EXPECT_FALSE (resizable.hasProperty (quv::ids::zoom));
}

TEST_F (Kit, RestoreTakesSizeAndZoomByTheWindowMode)
{
    // Only the properties the mode uses may take effect. Zoom 125 is not accepted and becomes 100.
    // In the resizable mode a width of 3000 is cut to 1600 and a height of 100 is raised to 340.
    const struct
    {
        const char* what;
        quv::WindowMode mode;
        juce::NamedValueSet properties;
        int zoom, width, height;
    } cases[] = {
        { "zoom 200", quv::WindowMode::zoom, { { "zoom", 200 } }, 200, 936, 560 },
        { "zoom 150", quv::WindowMode::zoom, { { "zoom", 150 } }, 150, 936, 560 },
        { "zoom 125", quv::WindowMode::zoom, { { "zoom", 125 } }, 100, 936, 560 },
        { "no zoom", quv::WindowMode::zoom, {}, 100, 936, 560 },
        { "zoom mode ignores a stored size", quv::WindowMode::zoom, { { "editorWidth", 1200 }, { "editorHeight", 700 }, { "zoom", 200 } }, 200, 936, 560 },
        { "resizable clamps", quv::WindowMode::resizable, { { "editorWidth", 3000 }, { "editorHeight", 100 }, { "zoom", 200 } }, 175, 1600, 340 },
        { "resizable without a size", quv::WindowMode::resizable, {}, 175, 936, 560 },
        { "fixed ignores both", quv::WindowMode::fixed, { { "editorWidth", 1200 }, { "zoom", 200 } }, 175, 936, 560 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kit.windowMode = c.mode;
        kit.zoom = 175; // a value no restore gives, to see which modes leave it
        kit.editorWidth = 936;
        kit.editorHeight = 560;
        juce::ValueTree child (quv::ids::kit);
        for (const auto& property : c.properties)
            child.setProperty (property.name, property.value, nullptr);
        // Starting from 150, a zoom that a restore accepts, shows that a missing property resets
        // it to 100 and does not keep the current value. Only a state without any kit child keeps
        // the zoom.
        if (c.mode == quv::WindowMode::zoom && ! child.hasProperty ("zoom"))
            kit.zoom = 150;

        kit.restoreState (child);
        EXPECT_EQ (kit.zoom.load(), c.zoom);
        EXPECT_EQ (kit.editorWidth.load(), c.width);
        EXPECT_EQ (kit.editorHeight.load(), c.height);
    }
}

TEST_F (Kit, SlotsPassThroughStateTextBitIdenticalAndAreNotApplied)
{
    // After the first toggle both slots hold sound 1. The second toggle stores sound 2 in B before
    // going back to A, so the slots differ and a mix-up between them would show.
    kittest::scatterParameters (processor, 1);
    kit.toggleAb();
    kittest::scatterParameters (processor, 2);
    kit.toggleAb(); // A sounding, B holds the second sound
    const auto written = slots();
    const auto xml = writtenKit (kit).toXmlString();

    fixtures::TempFolder otherPatches;
    PluginProcessor other { otherPatches.get() };
    // The other processor's own sound must survive the restore, since filling the slots is not the
    // same as switching to one.
    const auto sound = quv::captureExact (other);
    other.kit.restoreState (juce::ValueTree::fromXml (xml));

    const juce::ScopedLock scope (other.kit.abLock);
    EXPECT_TRUE (kittest::sameSlots (other.kit.slots, written));
    EXPECT_FALSE (other.kit.isB());
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (other), sound));
}

TEST_F (Kit, RestoreReadsAbActiveAndEmptiesSlotsTheStateLacks)
{
    kit.toggleAb();
    ASSERT_TRUE (slots()[1].has_value());

    auto child = writtenKit (kit);
    child.removeChild (child.getChildWithName (quv::ids::slotB), nullptr);
    // The 3 still counts as B, so a value other than 0 and 1 is accepted. With the property
    // removed further down, A becomes active.
    child.setProperty (quv::ids::activeSlot, 3, nullptr);
    kit.restoreState (child);
    EXPECT_TRUE (slots()[0].has_value());
    EXPECT_FALSE (slots()[1].has_value());
    EXPECT_TRUE (kit.isB());

    child.removeProperty (quv::ids::activeSlot, nullptr);
    kit.restoreState (child);
    EXPECT_FALSE (kit.isB());
}

TEST_F (Kit, RestoreMakesANamedPresetCurrentWithItsLoadedValuesAsBaseline)
{
    const auto factory = kit.manager.factoryInfos.back().name;
    ASSERT_TRUE (kit.manager.load (factory));
    // The plain value of the preset's cutoff, from which the cases step away. For a cutoff of 1000
    // they would give 1000, about 1000.002 and 1010.
    const auto cutoff = parameter ("cutoff").convertFrom0to1 (parameter ("cutoff").getValue());
    juce::ValueTree child (quv::ids::kit);
    child.setProperty (quv::ids::preset, factory, nullptr);

    const struct
    {
        const char* what;
        float cutoff;
        bool modified;
    } cases[] = {
        { "the preset's values", cutoff, false },
        { "within the tolerance", cutoff * (1.0f + 2e-6f), false },
        { "beyond the tolerance", cutoff * 1.01f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The sound is set before the restore, as the parameters are restored before the kit. The
        // baseline must come from the preset's values: one taken from the current sound would make
        // the last case look unmodified.
        set ("cutoff", c.cutoff);
        {
            const juce::ScopedLock scope (kit.manager.lock);
            // Wipes what the earlier load or round left, so the name and baseline checked below
            // can come only from restoreState.
            kit.manager.currentName = "Init";
            kit.manager.loadedSnapshot.reset();
        }
        kit.restoreState (child);
        EXPECT_EQ (current(), factory);
        EXPECT_EQ (modified(), c.modified);
    }
}

TEST_F (Kit, RestoreNamingAMissingPresetLeavesNoneCurrentAndNothingModified)
{
    ASSERT_TRUE (kit.manager.save ("Mine").wasOk());
    auto child = writtenKit (kit);
    ASSERT_EQ (child[quv::ids::preset].toString(), "Mine");
    // The state still names the preset, but its file is gone by the time of the restore.
    kit.manager.userFile ("Mine").deleteFile();
    set ("cutoff", 321.0f);

    for (const juce::String name : { "Mine", "", "no such preset" })
    {
        SCOPED_TRACE (name);
        child.setProperty (quv::ids::preset, name, nullptr);
        kit.restoreState (child);
        EXPECT_EQ (current(), "");
        // Without a baseline modified() is false whatever the sound, even though cutoff has moved
        // since the save.
        EXPECT_FALSE (modified());
    }
}

TEST_F (Kit, RestoreWithoutTheChildKeepsTheKitButEmptiesHistoryAndMatchesFactoryPresets)
{
    kit.zoom = 150;
    kit.toggleAb();
    set ("cutoff", 321.0f);
    kit.loadPreset (kit.manager.factoryInfos.back().name);
    ASSERT_TRUE (kit.history.canUndo());
    // Undoing the load fills the redo list and brings back the sound with cutoff at 321. Saving
    // that sound makes "Mine" current, with values that match no factory preset.
    kit.history.undo();
    ASSERT_TRUE (kit.history.canRedo());
    ASSERT_TRUE (kit.manager.save ("Mine").wasOk());
    const auto kept = slots();

    // An empty braces argument is an invalid ValueTree, which stands for a state that has no kit
    // child.
    kit.restoreState ({});
    EXPECT_FALSE (kit.history.canUndo() || kit.history.canRedo());
    EXPECT_EQ (current(), "Mine"); // no factory preset sounds like it
    EXPECT_EQ (kit.zoom.load(), 150);
    EXPECT_EQ (kit.editorWidth.load(), 936);
    EXPECT_TRUE (kittest::sameSlots (slots(), kept));
    EXPECT_TRUE (kit.isB());

    const auto factory = kit.manager.factoryInfos.back().name;
    ASSERT_TRUE (kit.manager.load (factory));
    // "Mine" now holds exactly the factory sound and is current. The restore matches by sound, so
    // the name goes over to the factory preset.
    ASSERT_TRUE (kit.manager.save ("Mine").wasOk());
    kit.restoreState ({});
    EXPECT_EQ (current(), factory);
    EXPECT_FALSE (modified());
}

TEST_F (Kit, FirstTogglesChangeNothingAndNotifyTheHostOfNothing)
{
    kittest::scatterParameters (processor, 3);
    const auto sound = quv::captureExact (processor);
    kittest::HostNotifications notifications (processor);

    kit.toggleAb();
    EXPECT_TRUE (kit.isB());
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), sound));
    // Both slots were empty, so the first toggle fills both with the current sound. The second
    // then switches between equal sounds and has no parameter to set, hence no notifications.
    EXPECT_TRUE (kittest::sameSlots (slots(), { sound, sound }));
    kit.toggleAb();
    EXPECT_FALSE (kit.isB());
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), sound));
    EXPECT_EQ (notifications.count, 0);
    EXPECT_FALSE (kit.history.canUndo());
}

TEST_F (Kit, TogglingSwapsTwoSoundsExactlyAndCopyChangesNoParameter)
{
    kittest::scatterParameters (processor, 4);
    const auto a = quv::captureExact (processor);
    kit.toggleAb();
    kittest::scatterParameters (processor, 5);
    const auto b = quv::captureExact (processor);

    // A toggle stores the current sound in the slot it leaves before applying the other one. That
    // is why b, made after the first toggle, comes back exactly on the next switch to B.
    kit.toggleAb();
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), a));
    kit.toggleAb();
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), b));
    EXPECT_FALSE (kit.history.canUndo());

    kittest::HostNotifications notifications (processor);
    kit.copyAb(); // B sounding: A becomes B's sound
    EXPECT_EQ (notifications.count, 0);
    EXPECT_TRUE (kittest::sameSlots (slots(), { b, b }));
    EXPECT_TRUE (kit.isB());
}

TEST_F (Kit, LoadsUndoAndRedoLeaveTheSlotsAlone)
{
    kittest::scatterParameters (processor, 6);
    kit.toggleAb();
    kittest::scatterParameters (processor, 7);
    // Copying brings both slots to the second sound. From here they change only by a toggle, a
    // copy or a restore, so the load, undo and redo below move the sound while the active slot
    // stays as it is.
    kit.copyAb();
    const auto kept = slots();

    kit.loadPreset (kit.manager.factoryInfos.back().name);
    kit.history.undo();
    kit.history.redo();
    EXPECT_TRUE (kittest::sameSlots (slots(), kept));
    EXPECT_TRUE (kit.isB());
}

TEST_F (Kit, LoadPresetRecordsOneStepOnlyWhenTheLoadChangesTheSound)
{
    // An unknown name changes nothing, and loading Init over the fresh sound gives the same
    // values, so neither leaves a step to undo.
    kit.loadPreset ("no such preset");
    kit.loadPreset ("Init"); // the fresh sound already
    EXPECT_FALSE (kit.history.canUndo());

    const auto before = quv::captureExact (processor);
    const auto factory = kit.manager.factoryInfos.back().name;
    kit.loadPreset (factory);
    const auto after = quv::captureExact (processor);
    EXPECT_EQ (current(), factory);
    ASSERT_TRUE (kit.history.canUndo());
    kit.history.undo();
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), before));
    // The whole load was one step, however many parameters it changed, so a single undo uses up
    // the history.
    EXPECT_FALSE (kit.history.canUndo());
    kit.history.redo();
    EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), after));
}
} // namespace
