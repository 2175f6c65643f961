#include "DemoPatches.h"
#include "kit/PresetManager.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Peak of a buffer, or NaN as soon as a sample is not finite.
float peakOrNaN (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (c, i);
            if (! std::isfinite (x))
                return std::numeric_limits<float>::quiet_NaN();
            peak = std::max (peak, std::abs (x));
        }
    return peak;
}

// Each factory preset on a real processor with the demo patches installed: it loads by name,
// plays usable patches and sounds for a note (the patch slots are the presets' own numbers).
TEST (FactoryPresetPlayback, EveryFactoryPresetLoadsAndPlays)
{
    fixtures::TempFolder patches, users;
    ASSERT_TRUE (velmo::tools::installDemoPatches (patches.get()));
    PluginProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", "com.morvask.velmo24", users.get() };
    ASSERT_EQ (manager.factoryInfos.size(), 16u);

    constexpr int blockSize = 512;
    constexpr int blocks = 48; // half a second at 48 kHz
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (const auto& info : manager.factoryInfos)
    {
        SCOPED_TRACE (info.name);
        ASSERT_TRUE (manager.load (info.name));
        EXPECT_EQ (manager.currentName, info.name);
        ASSERT_TRUE (manager.loadedSnapshot.has_value());
        EXPECT_TRUE (quv::snapshotsMatch (*manager.loadedSnapshot, quv::captureSnapshot (processor)));

        processor.prepareToPlay (48000.0, blockSize); // loads the layers' patches at once
        for (int layer = 0; layer < 2; ++layer)
        {
            const auto slot = processor.patchLoader.getOutline (layer).slot;
            ASSERT_GE (slot, 0) << "layer " << layer;
            EXPECT_EQ (processor.patchLoader.slotStates[(size_t) slot].load(), velmo::SlotState::usable);
            const juce::SpinLock::ScopedLockType lock (processor.patchLoader.namesLock);
            EXPECT_EQ (processor.patchLoader.reasons[(size_t) slot], "");
        }

        float peak = 0.0f;
        for (int block = 0; block < blocks && ! std::isnan (peak); ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
            const auto blockPeak = peakOrNaN (buffer);
            peak = std::isnan (blockPeak) ? blockPeak : std::max (peak, blockPeak);
        }

        EXPECT_FALSE (std::isnan (peak));
        EXPECT_GT (peak, 1.0e-3f);
        processor.releaseResources();
    }
}
} // namespace
