#include "DemoPatches.h"
#include "kit/SoundFixtures.h"
#include "plugin/PluginProcessor.h"
#include "support/FactoryPresetNames.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
using kittest::sameBits;
using quv::captureExact;

// A processor on the demo patches, run by the test's message thread. Its kit keeps user presets
// under the test run's own home folder; the files a test writes there go with the test.
struct Programs : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (installed); }

    void TearDown() override
    {
        for (const auto& file : written)
            file.deleteFile();
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }
    float plain (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    void set (const char* id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    juce::String current()
    {
        const juce::ScopedLock scope (kit.manager.lock);
        return kit.manager.currentName;
    }

    // A user preset of that name, as saved: the sound as it stands with the cutoff given. Written
    // by hand, since saving refuses the factory names.
    void writeUserPreset (const juce::String& name, float cutoff)
    {
        auto values = quv::captureSnapshot (processor);
        values["cutoff"] = cutoff;
        const auto file = kit.manager.userFile (name);
        written.push_back (file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (kit.manager.createDocument (values, name, {})->writeTo (file));
    }

    fixtures::TempFolder patches;
    const bool installed = velmo::tools::installDemoPatches (patches.get()); // before the processor scans
    PluginProcessor processor { patches.get() };
    quv::Kit& kit = processor.kit;
    std::vector<juce::File> written;
};

TEST_F (Programs, TheProgramsAreTheFactoryPresetsInOrderAndInitOutsideThem)
{
    ASSERT_EQ (processor.getNumPrograms(), (int) factoryPresetNames.size());
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), factoryPresetNames[(size_t) i]);
        // The LV2 manifest carries the names as literals without escaping.
        EXPECT_FALSE (processor.getProgramName (i).containsAnyOf ("\"\\")) << i;
    }

    for (int index : { -1, 16, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_EQ (processor.getProgramName (index), "Init") << index;
}

TEST_F (Programs, AChoiceOutsideTheListChangesNothing)
{
    processor.setCurrentProgram (2);
    set ("cutoff", 432.0f);
    const auto before = captureExact (processor);

    for (int index : { 16, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (index);
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_TRUE (sameBits (captureExact (processor), before));
        EXPECT_EQ (current(), "Slow Tide");
    }

    // Program 2's step is still the only one.
    kit.history.undo();
    EXPECT_FALSE (kit.history.canUndo());
}

TEST_F (Programs, TheCurrentProgramIsTheFactoryPresetNamedExactlyLikeTheCurrentPreset)
{
    processor.setCurrentProgram (3);
    set ("cutoff", 432.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 3); // modified, but still that preset

    const struct
    {
        const char* name;
        bool userFile;
        int program;
    } cases[] = {
        { "My Pad", true, 0 },
        { "Ghost Light", true, 12 }, // a user preset bearing a factory preset's name
        { "ghost light", true, 0 },  // letter case counts
        { "Silk & Frost", false, 13 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.userFile)
            writeUserPreset (c.name, 1234.0f);
        ASSERT_TRUE (kit.manager.load (c.name));
        EXPECT_EQ (processor.getCurrentProgram(), c.program);
    }

    {
        const juce::ScopedLock scope (kit.manager.lock);
        kit.manager.currentName = {};
    }
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (Programs, AReadableUserInitIsWhatProgramZeroLoads)
{
    writeUserPreset ("Init", 777.0f);
    processor.setCurrentProgram (1);
    ASSERT_EQ (plain ("cutoff"), 6000.0f);

    processor.setCurrentProgram (0);
    EXPECT_EQ (plain ("cutoff"), 777.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 16); // user presets are never programs
}

TEST_F (Programs, AChangeOnTheMessageThreadIsUndoneInOneStep)
{
    const auto before = captureExact (processor);
    processor.setCurrentProgram (1);
    ASSERT_FALSE (sameBits (captureExact (processor), before));
    EXPECT_EQ (processor.getCurrentProgram(), 1);

    ASSERT_TRUE (kit.history.canUndo());
    kit.history.undo();
    EXPECT_TRUE (sameBits (captureExact (processor), before));
    EXPECT_FALSE (kit.history.canUndo());
}

TEST_F (Programs, AChangeFromAnotherThreadLoadsThePresetAndItsPatchNoteWithoutAnUndoStep)
{
    const auto names = processor.patchLoader.getPatchNames();
    const auto version = processor.messagesVersion.load();

    std::thread host ([this] { processor.setCurrentProgram (1); });
    host.join();

    EXPECT_FALSE (kit.history.canUndo());
    EXPECT_EQ (current(), "Velmo");
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (plain ("cutoff"), 6000.0f);
    EXPECT_EQ (processor.requestedSlot (0), names.indexOf ("dusk"));
    EXPECT_EQ (processor.requestedSlot (1), names.indexOf ("starlight"));
    EXPECT_EQ (processor.messagesVersion.load(), version + 1);
    EXPECT_TRUE (processor.getMessageParts().empty());
}

// The factory list is fixed at construction; emptied here to show what a host would see of a
// kit that embeds no presets.
TEST_F (Programs, WithoutFactoryPresetsTheOneProgramIsInitAndChoosingItDoesNothing)
{
    kit.manager.factoryInfos.clear();
    kit.manager.factoryPresets.clear();
    writeUserPreset ("Init", 777.0f);
    set ("cutoff", 432.0f);
    const auto before = captureExact (processor);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    processor.setCurrentProgram (0);
    EXPECT_TRUE (sameBits (captureExact (processor), before));
    EXPECT_FALSE (kit.history.canUndo());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}
} // namespace
