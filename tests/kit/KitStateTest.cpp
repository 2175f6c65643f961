/*
 * Takes the kit's state through the processor's own save and restore calls, as blocks of bytes
 * holding XML. Tests save a block, alter it or the processor, restore it, and then look at
 * parameters, current preset, slots, zoom and history. Blocks that can't be accepted must leave
 * all of these as they were.
 */
#include "KitFixture.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

namespace
{
using kittest::KitFixture;

using ProcessorKitState = KitFixture;

juce::MemoryBlock saved (PluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

using stateblocks::block;
using stateblocks::textOf;

void restore (PluginProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

TEST_F (ProcessorKitState, AFreshInstanceSavesTheKitLastWithInitCurrent)
{
    const auto xml = juce::parseXML (juce::String (textOf (saved (processor))));
    ASSERT_NE (xml, nullptr);
    // The kit's child has to come after the parameter children, so it is looked up by position and
    // not by name.
    auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_NE (last, nullptr);
    EXPECT_TRUE (last->hasTagName ("QuvKit"));
    EXPECT_EQ (last->getStringAttribute ("preset"), "Init");
    EXPECT_NE (xml->getChildByName ("PARAM"), nullptr);
}

TEST_F (ProcessorKitState, ARoundTripKeepsParametersPresetSlotsAndZoomAndEmptiesTheHistory)
{
    const auto factory = kit.manager.factoryInfos.back().name;
    kit.loadPreset (factory);
    // The first toggle fills both slots and makes B active. The scatter after it changes the sound
    // but not the slots, so the state carries a sound that differs from both.
    kit.toggleAb();
    kittest::scatterLegal (processor, 8);
    kit.zoom = 200;
    const auto sound = quv::captureExact (processor);
    const auto written = slots();
    const auto state = saved (processor);

    fixtures::TempFolder otherPatches;
    PluginProcessor other { otherPatches.get() };
    other.kit.loadPreset (kit.manager.factoryInfos.front().name == factory ? "Init" : factory);
    kittest::scatterLegal (other, 9);
    // A step recorded and then undone leaves a redo entry, so the restore has something to empty.
    other.kit.history.record (quv::captureExact (other), {});
    other.kit.history.undo();
    ASSERT_TRUE (other.kit.history.canRedo());

    restore (other, state);
    // Parameter positions need only agree within 1e-6 after the trip, whereas the slots below are
    // compared bit for bit.
    for (const auto& [id, value] : sound)
        EXPECT_NEAR (other.parameters.getParameter (id)->getValue(), value.position, 1e-6) << id;
    {
        const juce::ScopedLock scope (other.kit.manager.lock);
        EXPECT_EQ (other.kit.manager.currentName, factory);
    }
    {
        const juce::ScopedLock scope (other.kit.abLock);
        EXPECT_TRUE (kittest::sameSlots (other.kit.slots, written));
    }
    EXPECT_TRUE (other.kit.isB());
    EXPECT_EQ (other.kit.zoom.load(), 200);
    EXPECT_FALSE (other.kit.history.canUndo() || other.kit.history.canRedo());

    // The kit's child left no copy in the parameter state: the next save has one.
    const auto again = juce::parseXML (juce::String (textOf (saved (other))));
    ASSERT_NE (again, nullptr);
    int kits = 0;
    for (auto* child : again->getChildIterator())
        kits += child->hasTagName ("QuvKit") ? 1 : 0;
    EXPECT_EQ (kits, 1);
}

TEST_F (ProcessorKitState, AStateWithoutTheKitsChildEmptiesTheHistoryAndMatchesFactoryPresets)
{
    const auto factory = kit.manager.factoryInfos.back().name;
    kit.loadPreset (factory);
    auto text = juce::String (textOf (saved (processor)));
    auto xml = juce::parseXML (text);
    // The second argument deletes the removed element too. What remains is a state that holds
    // parameters but names no preset.
    xml->removeChildElement (xml->getChildByName ("QuvKit"), true);
    // Moves the name and the sound away from the saved ones and puts a step in the history, so the
    // restore has to change all three.
    kit.loadPreset ("Init");
    kit.zoom = 150;
    ASSERT_TRUE (kit.history.canUndo());

    restore (processor, block (xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString()));
    // The state holds no name, so this one was found by comparing the restored sound with the
    // factory presets. Zoom stays at 150 because nothing in the state speaks of it.
    EXPECT_EQ (current(), factory);
    EXPECT_FALSE (kit.history.canUndo());
    EXPECT_EQ (kit.zoom.load(), 150);
}

TEST_F (ProcessorKitState, ABlockFailingTheChecksChangesNothing)
{
    kittest::scatterParameters (processor, 10);
    kit.toggleAb();
    // Gives the history a step to lose. The empty first side differs from the captured values, so
    // the step is recorded.
    kit.history.record ({}, quv::captureExact (processor));
    const auto good = textOf (saved (processor));
    // From here on the sound, slots and zoom are moved away from those in the good text, so a
    // block wrongly accepted would show.
    kittest::scatterParameters (processor, 11);
    kit.copyAb();
    kit.zoom = 150;

    const auto deep = "<Parameters>" + stateblocks::nested ("<a>", "</a>", 40000) + "</Parameters>";
    auto otherRoot = good;
    // Eleven characters replace eleven, so the text keeps its length and only the name in the
    // root's opening tag differs.
    otherRoot.replace (otherRoot.find ("<Parameters"), 11, "<Parameterz");

    const struct
    {
        const char* what;
        juce::MemoryBlock state;
    } cases[] = {
        { "wrong magic", block (good, {}, 0x21324357) },
        { "length 0", block (good, 0) },
        { "another root", block (otherRoot) },
        { "a self-referencing entity",
          block ("<!DOCTYPE Parameters [<!ENTITY e \"&e;\">]><Parameters>&e;<QuvKit preset=\"\"/></Parameters>") },
        { "40,000 nested elements", block (deep) },
        { "no bytes", {} },
    };

    // Taken once, before the loop, so a change made by one case would also show in those after it.
    const auto sound = quv::captureExact (processor);
    const auto kept = slots();
    const auto name = current();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (processor, c.state);
        EXPECT_TRUE (kittest::sameBits (quv::captureExact (processor), sound));
        EXPECT_TRUE (kittest::sameSlots (slots(), kept));
        EXPECT_TRUE (kit.history.canUndo());
        EXPECT_EQ (kit.zoom.load(), 150);
        EXPECT_EQ (current(), name);
    }

    // The same block with its checks passed does restore.
    restore (processor, block (good));
    // This shows that the blocks above were refused for their own defects. Zoom returns to 100,
    // its value when the good text was saved.
    EXPECT_FALSE (kit.history.canUndo());
    EXPECT_EQ (kit.zoom.load(), 100);
}

TEST_F (ProcessorKitState, TextRunningPastTheBlockIsCutAtItsEnd)
{
    kit.zoom = 150;
    // Bytes 4 to 7 of the block hold the text length, lowest byte first. Setting byte 7 to 0x7f
    // makes the length at least 0x7f000000, over two billion, yet still positive as a signed int.
    auto state = saved (processor);
    // Moves zoom off the saved value, so the 150 expected at the end can come only from the
    // restored text.
    kit.zoom = 100;
    // A length beyond the block still reads the text the block holds.
    static_cast<char*> (state.getData())[7] = 0x7f;
    restore (processor, state);
    EXPECT_EQ (kit.zoom.load(), 150);
}
} // namespace
