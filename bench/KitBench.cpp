// The kit's sound captures on the real processor's 40 parameters. Budgets: an exact capture under
// 15 us; a snapshot capture plus match (the page asks at 10 Hz) under 25 us; an undo that changes
// all 40 parameters under 50 us.
#include "kit/History.h"
#include "kit/SoundFixtures.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

static void CaptureExact (benchmark::State& state)
{
    PluginProcessor processor { juce::File() };
    kittest::scatterParameters (processor, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize (quv::captureExact (processor));
}

static void SnapshotMatch (benchmark::State& state)
{
    PluginProcessor processor { juce::File() };
    kittest::scatterParameters (processor, 1);
    const auto reference = quv::captureSnapshot (processor);
    for (auto _ : state)
        benchmark::DoNotOptimize (quv::snapshotsMatch (reference, quv::captureSnapshot (processor)));
}

// Undo and redo in turn, each applying one step in which every parameter differs.
static void Undo40 (benchmark::State& state)
{
    PluginProcessor processor { juce::File() };
    quv::History history { processor };
    kittest::scatterParameters (processor, 1);
    auto before = quv::captureExact (processor);
    // Each parameter to the end of its range farther from where it stands.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    auto after = quv::captureExact (processor);
    history.record (std::move (before), std::move (after));

    bool undone = false;
    for (auto _ : state)
    {
        undone ? history.redo() : history.undo();
        undone = ! undone;
    }
}

BENCHMARK (CaptureExact)->Unit (benchmark::kMicrosecond);
BENCHMARK (SnapshotMatch)->Unit (benchmark::kMicrosecond);
BENCHMARK (Undo40)->Unit (benchmark::kMicrosecond);
