// The saved state on the real processor, with four patches installed and loaded, both A/B slots
// filled and a factory preset current. Saving under 1 ms, its block at most 16 KiB (the "bytes"
// counter); restoring that block, the patches already loaded, under 2 ms; refusing a 1 MiB block
// of nested elements under 5 ms; restoring or refusing each of the most costly 1 MiB blocks, and
// saving after one that restores, under 150 ms.
#include "kit/SoundFixtures.h"
#include "patches/PatchFixtures.h"
#include "plugin/PluginProcessor.h"
#include "support/StateBlocks.h"

#include <benchmark/benchmark.h>

#include <iterator>

namespace
{
struct StateRig
{
    StateRig()
    {
        for (const auto* name : { "Bell", "Choir", "Drone", "Echo" })
            fixtures::writeSimplePatch (patches / name);
        processor = std::make_unique<PluginProcessor> (patches.get());
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        processor->kit.loadPreset (processor->kit.manager.factoryInfos.back().name);
        processor->kit.toggleAb();
        kittest::scatterLegal (*processor, 1);
        processor->getParameters()[1]->setValueNotifyingHost (2.0f / 255.0f); // "patch_b" on "Drone"
        processor->kit.copyAb();
        processor->patchLoader.loadNow();
    }
    ~StateRig() { processor->releaseResources(); }

    fixtures::TempFolder patches;
    std::unique_ptr<PluginProcessor> processor;
};

void saveState (benchmark::State& state)
{
    StateRig rig;
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        rig.processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = (double) block.getSize();
}

void restoreState (benchmark::State& state)
{
    StateRig rig;
    juce::MemoryBlock block;
    rig.processor->getStateInformation (block);
    for (auto _ : state)
        rig.processor->setStateInformation (block.getData(), (int) block.getSize());
}

// The most costly blocks of the largest size, each restored over the rig's own state, and the
// save that follows one that restores.
void restoreWorstBlock (benchmark::State& state)
{
    StateRig rig;
    const auto& worst = stateblocks::worstBlocks[state.range (0)];
    juce::MemoryBlock own;
    rig.processor->getStateInformation (own);
    const auto block = stateblocks::block (worst.text (stateblocks::textOf (own)));
    for (auto _ : state)
        rig.processor->setStateInformation (block.getData(), (int) block.getSize());
    state.SetLabel (worst.what);
}

void saveAfterWorstBlock (benchmark::State& state)
{
    StateRig rig;
    const auto& worst = stateblocks::worstBlocks[state.range (0)];
    juce::MemoryBlock block;
    rig.processor->getStateInformation (block);
    block = stateblocks::block (worst.text (stateblocks::textOf (block)));
    rig.processor->setStateInformation (block.getData(), (int) block.getSize());
    for (auto _ : state)
    {
        rig.processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = (double) block.getSize();
    state.SetLabel (worst.what);
}

void refuseNestedBlock (benchmark::State& state)
{
    StateRig rig;
    const int levels = ((1 << 20) - 32) / 7; // "<a>" and "</a>" per level: 1 MiB in all
    const auto block = stateblocks::block ("<Parameters>" + stateblocks::nested ("<a>", "</a>", levels) + "</Parameters>");
    for (auto _ : state)
        rig.processor->setStateInformation (block.getData(), (int) block.getSize());
    state.counters["bytes"] = (double) block.getSize();
}
} // namespace

BENCHMARK (saveState)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreState)->Unit (benchmark::kMicrosecond);
BENCHMARK (refuseNestedBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreWorstBlock)->DenseRange (0, (int) std::size (stateblocks::worstBlocks) - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (saveAfterWorstBlock)->DenseRange (0, (int) std::size (stateblocks::worstBlocks) - 1)->Unit (benchmark::kMicrosecond);
