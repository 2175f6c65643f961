#include "patches/PatchFixtures.h"
#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"
#include "support/AllocationGuard.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <thread>
#include <vector>

using fixtures::operator/;

namespace
{
constexpr double rate = 48000.0;

// A processor on a temporary patch folder of looped sine patches, 440 Hz at root 69.
class PatchPlaybackTest : public ::testing::Test
{
protected:
    void install (std::initializer_list<const char*> names, int frames = 24000, double fileRate = rate)
    {
        for (const auto* name : names)
        {
            velmo::PatchInfo info;
            info.rootNote = 69;
            ASSERT_TRUE (velmo::tools::writePatch (folder / name, fixtures::tone (2, frames, fileRate), info));
        }
    }

    PluginProcessor& start()
    {
        processor = std::make_unique<PluginProcessor> (folder.get());
        prepareLikeAHost (*processor, rate, 512);
        return *processor;
    }

    void set (const char* id, float plainValue) { setPlain (processor->parameters, id, plainValue); }

    juce::AudioBuffer<float> render (int numSamples, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    // Renders blocks until the layer's current sample comes from slot; false after the bound
    // for a lost event, which only a broken hand-off reaches.
    bool playsSlot (int layer, int slot)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (juce::Time::getMillisecondCounterHiRes() - start < waits::eventMs)
        {
            render (64);
            const auto* sample = (layer == 0 ? processor->liveSamplesA : processor->liveSamplesB).getCurrent();
            if (sample != nullptr && sample->slot == slot)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return false;
    }

    juce::String text (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        return parameter->getText (parameter->convertTo0to1 (value), 100);
    }

    fixtures::TempFolder folder;
    std::unique_ptr<PluginProcessor> processor;
};

TEST_F (PatchPlaybackTest, APatchChosenByParameterPlays)
{
    install ({ "alpha", "beta", "gamma" });
    start();
    // prepareToPlay loads the current patches at once, so the first block plays them.
    ASSERT_NE (processor->liveSamplesA.getCurrent(), nullptr);
    EXPECT_EQ (processor->liveSamplesA.getCurrent()->name, "alpha");
    EXPECT_EQ (processor->liveSamplesB.getCurrent()->name, "beta");

    set ("attack", 1.0f);
    set ("patch_a", 2.0f);
    ASSERT_TRUE (playsSlot (0, 2));
    EXPECT_EQ (processor->liveSamplesA.getCurrent()->name, "gamma");

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    render (512, midi);
    EXPECT_GT (render (4096).getMagnitude (0, 4096), 0.01f);
}

TEST_F (PatchPlaybackTest, PatchTextsAreTheNamesTheLayersWouldPlay)
{
    install ({ "alpha", "beta", "gamma" });
    start();
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] = {
        { "patch_a", 0.0f, "alpha" }, { "patch_a", 12.0f, "alpha" }, // wraps to the first patch
        { "patch_b", 0.0f, "beta" },                                  // passes over layer A's slot
        { "patch_b", 2.0f, "gamma" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        EXPECT_EQ (text (c.id, c.value), c.text);
    }

    auto* patchA = processor->parameters.getParameter ("patch_a");
    EXPECT_EQ (patchA->convertFrom0to1 (patchA->getValueForText ("  GAMMA ")), 2.0f);
    EXPECT_EQ (patchA->convertFrom0to1 (patchA->getValueForText ("007")), 7.0f);
}

TEST_F (PatchPlaybackTest, WithNoPatchesEveryTextIsNone)
{
    start();
    EXPECT_EQ (text ("patch_a", 7.0f), "(none)");
    EXPECT_EQ (text ("patch_b", 0.0f), "(none)");
}

TEST_F (PatchPlaybackTest, FastPatchChangesWhileNotesPlayFreeNothingInUse)
{
    install ({ "a", "b", "c", "d", "e", "f" }, 9600);
    start();
    set ("release", 2000.0f);

    // Notes keep starting on every new sample while the patches change under them; the sanitizer
    // build turns any read of a freed sample into a failure.
    for (int round = 0; round < 60; ++round)
    {
        set ("patch_a", (float) (round % 6));
        set ("patch_b", (float) ((round * 5) % 6));
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + round % 40, 1.0f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (round + 30) % 40), 100);
        for (int block = 0; block < 4; ++block)
        {
            render (256, midi);
            midi.clear();
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    }
    EXPECT_LE (processor->liveSamplesA.size(), velmo::LiveSamples::capacity);
}

TEST_F (PatchPlaybackTest, TheAudioThreadAllocatesNothingWhileSamplesArriveAndLeave)
{
    install ({ "a", "b", "c", "d" }, 9600);
    start();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    render (256, midi);

    // Each patch change is rendered through, block by block, until the audio thread has taken
    // the new sample (and handed older ones back).
    size_t allocations = 0, frees = 0;
    int taken = 0;
    for (int change = 1; change <= 12; ++change)
    {
        set ("patch_a", (float) (change % 4));
        const auto* before = processor->liveSamplesA.getCurrent();
        const auto changed = juce::Time::getMillisecondCounterHiRes();
        for (int block = 0; processor->liveSamplesA.getCurrent() == before
                            && juce::Time::getMillisecondCounterHiRes() - changed < waits::eventMs;
             ++block)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer notes;
            notes.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 12, 1.0f), 10);
            {
                AllocationGuard guard;
                processor->processBlock (buffer, notes);
                allocations += guard.allocations();
                frees += guard.frees();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
        taken += processor->liveSamplesA.getCurrent() != before ? 1 : 0;
    }
    EXPECT_EQ (taken, 12);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
}

// Blocks at 44.1 and 48 kHz (normal ones, empty ones and bypassed ones, with notes, pedals and
// a long system-exclusive event) while the loader thread loads patches recorded at either rate
// and rebuilds both layers' loops: the audio thread allocates and frees nothing, whenever the
// new samples arrive and the old ones go back.
TEST_F (PatchPlaybackTest, TheAudioThreadAllocatesNothingWhilePatchesLoadAndLoopsRebuild)
{
    install ({ "a", "b" }, 9600, 44100.0);
    install ({ "c", "d" }, 9600, 48000.0);
    start();

    std::vector<juce::uint8> sysex (16344, 0x11);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;

    // Each change moves a patch or a loop point, to one value at the first rate and another at
    // the second, and is rendered through, block by block, until the audio thread has taken the
    // layer's new sample. Layer B is never sent to the slot layer A plays.
    struct Change { const char* id; std::array<float, 2> values; int layer; };
    const Change changes[] = { { "patch_a", { 2, 3 }, 0 },     { "loop_start_a", { 30, 40 }, 0 }, { "patch_b", { 3, 2 }, 1 },
                               { "loop_end_b", { 80, 90 }, 1 }, { "patch_a", { 1, 0 }, 0 },        { "xfade_a", { 40, 50 }, 0 },
                               { "patch_b", { 0, 1 }, 1 },      { "loop_start_b", { 5, 15 }, 1 } };
    for (const int round : { 0, 1 })
    {
        const double blockRate = round == 0 ? 44100.0 : 48000.0;
        SCOPED_TRACE (blockRate);
        prepareLikeAHost (*processor, blockRate, 512);
        size_t allocations = 0, frees = 0;
        int taken = 0, block = 0;
        for (const auto& c : changes)
        {
            auto& live = c.layer == 0 ? processor->liveSamplesA : processor->liveSamplesB;
            const auto* before = live.getCurrent();
            set (c.id, c.values[(size_t) round]);
            const auto changed = juce::Time::getMillisecondCounterHiRes();
            while (live.getCurrent() == before && juce::Time::getMillisecondCounterHiRes() - changed < waits::eventMs)
            {
                juce::AudioBuffer<float> buffer (2, block % 7 == 6 ? 0 : 512);
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, 1.0f), 10);
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 12) % 24), 20);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 2 == 0 ? 127 : 0), 30);
                midi.addEvent (sysex.data(), (int) sysex.size(), 40);
                {
                    AllocationGuard guard;
                    if (block % 5 == 4)
                        processor->processBlockBypassed (buffer, midi);
                    else
                        processor->processBlock (buffer, midi);
                    allocations += guard.allocations();
                    frees += guard.frees();
                }
                ++block;
                std::this_thread::sleep_for (std::chrono::milliseconds (4));
            }
            taken += live.getCurrent() != before ? 1 : 0;
        }
        EXPECT_EQ (taken, (int) std::size (changes));
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (frees, 0u);
    }
}

TEST_F (PatchPlaybackTest, DestroyingWhileALargePatchLoadsStopsTheLoad)
{
    // Layer A's short patch comes first; layer B's two minutes of stereo audio are loaded right
    // after it. How long that load takes on its own is the yardstick.
    install ({ "a" });
    ASSERT_TRUE (velmo::tools::writePatch (folder / "b long", fixtures::tone (2, 48000 * 120), juce::String ("{}")));
    velmo::PatchLibrary library (folder.get());
    library.scan();
    const auto loadStart = juce::Time::getMillisecondCounterHiRes();
    const auto source = library.loadSource (1, nullptr);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (velmo::buildSample (source->name, source->info, source->audio, { 0, 48000, 0 }, nullptr, nullptr), nullptr);
    const auto wholeLoadMs = juce::Time::getMillisecondCounterHiRes() - loadStart;

    processor = std::make_unique<PluginProcessor> (folder.get());
    const auto waitStart = juce::Time::getMillisecondCounterHiRes();
    while (processor->patchLoader.getOutline (0).version == 0 && juce::Time::getMillisecondCounterHiRes() - waitStart < waits::eventMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (processor->patchLoader.getOutline (0).version, 1);

    const auto before = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, wholeLoadMs / 3.0);
}
} // namespace
