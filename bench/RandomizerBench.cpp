// The randomize button: the pure function alone (budget 50 us), and the button's whole job on a
// real processor (budget 1 ms), through the page's own native function: reading the current
// values and slot states, drawing the sound and setting every changed parameter inside change
// gestures.
#include "PatchWriter.h"
#include "editor/ProductNatives.h"
#include "kit/Snapshot.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Randomizer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The current sound as the kit captures it, in the map the randomizer takes.
std::map<juce::String, float> plainValues (const PluginProcessor& processor)
{
    const auto snapshot = quv::captureSnapshot (processor);
    return { snapshot.begin(), snapshot.end() };
}

void randomizeControls (benchmark::State& state)
{
    const PluginProcessor processor { juce::File() };
    const auto current = plainValues (processor);
    std::vector<velmo::SlotState> states (velmo::numSlots, velmo::SlotState::noPatch);
    std::fill_n (states.begin(), 29, velmo::SlotState::usable);

    juce::uint64 seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (velmo::randomizeControls (seed++, current, states));
}

void randomizeClick (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmo-bench-" + juce::Uuid().toString());
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (1, 12000);
    for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        audio.samples.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));
    for (int i = 0; i < 29; ++i)
        velmo::tools::writePatch (folder.getChildFile ("patch " + juce::String (i)), audio, velmo::PatchInfo {});

    {
        PluginProcessor processor (folder);
        for (auto _ : state)
            benchmark::DoNotOptimize (velmo::natives::randomize (processor, {}));
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (randomizeControls)->Unit (benchmark::kMicrosecond);
BENCHMARK (randomizeClick)->Unit (benchmark::kMicrosecond);
