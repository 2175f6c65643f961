/*
 * Checks the patch list from the folder on disk to the page's object: the fixture writes patches,
 * start() builds a processor on them, getWindowPatches() takes the state and
 * velmo::window::patches() converts it. Changes to the folder come before start(), changes of slot
 * or remembered name after it.
 */
#include "editor/WindowPayloads.h"
#include "window/WindowFixture.h"

#include <gtest/gtest.h>

namespace
{
using fixtures::operator/;

TEST (WindowPatchesTest, AFailedSlotCarriesItsReasonAndItsLayerSaysFailed)
{
    WindowFixture fixture (10);
    ASSERT_TRUE (fixture.written);
    const auto audio = fixture.folder / "p007" / "audio.wav";
    // Leaves a file of zero bytes. The patch folder itself stays, so the patch keeps its slot and
    // all 10 names are still listed.
    ASSERT_TRUE (audio.deleteFile() && audio.create());
    auto& processor = fixture.start();
    fixture.setPatch (0, 7);

    const auto input = processor.getWindowPatches();
    EXPECT_EQ (input.names.size(), 10);
    EXPECT_EQ (input.status[7], velmo::SlotState::failed);
    EXPECT_EQ (input.reasons[7], "the audio file is empty");
    EXPECT_EQ (input.control, (std::array<int, 2> { 7, 1 }));
    // Layer 0 asks for slot 7, which failed, and plays the next one, 8. Its control stays 7, so
    // the page can show both.
    EXPECT_EQ (input.playing, (std::array<int, 2> { 8, 1 }));

    const auto patches = velmo::window::patches (input);
    EXPECT_EQ (patches["layers"][0]["state"].toString(), "failed");
    EXPECT_EQ (patches["layers"][1]["state"].toString(), "ok");
    EXPECT_TRUE ((bool) patches["items"][7]["failed"]);
    EXPECT_EQ (patches["items"][7]["reason"].toString(), "the audio file is empty");
    EXPECT_FALSE ((bool) patches["items"][6]["failed"]);
}

TEST (WindowPatchesTest, PatchesPastTheLastSlotAreListedApart)
{
    WindowFixture fixture (300);
    ASSERT_TRUE (fixture.written);
    auto& processor = fixture.start();

    const auto patches = velmo::window::patches (processor.getWindowPatches());
    // 300 patches fill slots 0 to 255 and leave 300 - 256 = 44 over, p256 to p299. The zero-padded
    // names make name order equal number order, so slot 255 is p255.
    ASSERT_EQ (patches["items"].size(), 256);
    EXPECT_EQ (patches["items"][255]["name"].toString(), "p255");
    ASSERT_EQ (patches["overLimit"].size(), 44);
    EXPECT_EQ (patches["overLimit"][0].toString(), "p256");
    EXPECT_EQ (patches["overLimit"][43].toString(), "p299");
}

TEST (WindowPatchesTest, ARememberedNameMakesItsLayerMissing)
{
    WindowFixture fixture (3);
    ASSERT_TRUE (fixture.written);
    auto& processor = fixture.start();
    // Stores the name together with the slot the layer asks for now, 1. The later move to slot 2
    // no longer matches that pair, which is how the name is dropped.
    fixture.remember (1, "Organ");

    auto input = processor.getWindowPatches();
    EXPECT_EQ (input.wanted, (std::array<juce::String, 2> { "", "Organ" }));
    // A missing name does not silence the layer; it goes on playing slot 1.
    EXPECT_EQ (input.playing, (std::array<int, 2> { 0, 1 }));
    auto patches = velmo::window::patches (input);
    EXPECT_EQ (patches["layers"][0]["state"].toString(), "ok");
    EXPECT_EQ (patches["layers"][1]["state"].toString(), "missing");
    EXPECT_EQ (patches["layers"][1]["wanted"].toString(), "Organ");

    // Moving the layer to another slot forgets the name.
    fixture.setPatch (1, 2);
    EXPECT_EQ (velmo::window::patches (processor.getWindowPatches())["layers"][1]["state"].toString(), "ok");
}

TEST (WindowPatchesTest, AnEmptyFolderGivesSilentLayersAndNoItems)
{
    // Zero patches means nothing is written, so the written flag would say nothing here.
    WindowFixture fixture (0);
    auto& processor = fixture.start();
    const auto patches = velmo::window::patches (processor.getWindowPatches());
    EXPECT_EQ (patches["items"].size(), 0);
    EXPECT_EQ (patches["layers"][0]["state"].toString(), "silent");
    EXPECT_EQ (patches["layers"][1]["state"].toString(), "silent");
}
} // namespace
