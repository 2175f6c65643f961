// The preset work of the kit: building the factory list, which every new plug-in instance does,
// and reading a user preset by name (file checks, a bounded read, the nesting scan and the parse).
#include "kit/PresetManager.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <QuvFactoryPresets.h>

namespace
{
// A processor without patches and a preset manager whose user folder is a fresh temporary one.
struct KitRig
{
    KitRig() { users.createDirectory(); }
    ~KitRig()
    {
        users.deleteRecursively();
        patches.deleteRecursively();
    }

    const juce::File temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const juce::File users = temp.getChildFile ("velmo-bench-presets-" + juce::Uuid().toString());
    const juce::File patches = temp.getChildFile ("velmo-bench-patches-" + juce::Uuid().toString());
    PluginProcessor processor { patches };
    quv::PresetManager manager { processor, "morvask", "velmo24", "com.morvask.velmo24", users };
};

void FactoryList (benchmark::State& state)
{
    KitRig rig;

    for (auto _ : state)
    {
        auto list = rig.manager.buildFactoryList (quv::PresetManager::embeddedFactoryPresets());
        benchmark::DoNotOptimize (list);
    }

    state.counters["presets"] = (double) rig.manager.factoryInfos.size();
}

// A user file holding "Velmo": 40 values and the patch note.
void ReadUserPreset (benchmark::State& state)
{
    KitRig rig;
    int size = 0;
    const auto* data = QuvFactoryPresets::getNamedResource ("_02Velmo_quvpreset", size);
    rig.users.getChildFile ("Bench.quvpreset").replaceWithData (data, (size_t) size);

    for (auto _ : state)
    {
        auto preset = rig.manager.readPreset ("Bench");
        if (! preset || preset->extras.isEmpty())
            state.SkipWithError ("the user preset was not read");
        benchmark::DoNotOptimize (preset);
    }
}
} // namespace

BENCHMARK (FactoryList)->Unit (benchmark::kMicrosecond);
BENCHMARK (ReadUserPreset)->Unit (benchmark::kMicrosecond);
