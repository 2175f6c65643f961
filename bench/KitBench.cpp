// The kit's benchmarks on the real processor's 40 parameters.
// Sound captures: an exact capture under 15 us; a snapshot capture plus match (the page asks at
// 10 Hz) under 25 us; an undo that changes all 40 parameters under 50 us.
// Presets: building the factory list, which every new plug-in instance does, under 1.5 ms; reading
// a user preset by name (file checks, a bounded read, the nesting scan and the parse) under 150 us;
// listing the 16 factory and 1,000 user presets under 10 ms; loading a user preset (the read,
// the parse, all 40 parameters set and the capture of the new baseline) under 300 us. A save is
// reported only: the disk's sync decides its time.
#include "kit/History.h"
#include "kit/PresetManager.h"
#include "kit/SoundFixtures.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <QuvFactoryPresets.h>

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

// Each parameter to the end of its range farther from where it stands, so that all 40 differ.
static void moveEveryParameter (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
}

// Undo and redo in turn, each applying one step in which every parameter differs.
static void Undo40 (benchmark::State& state)
{
    PluginProcessor processor { juce::File() };
    quv::History history { processor };
    kittest::scatterParameters (processor, 1);
    auto before = quv::captureExact (processor);
    moveEveryParameter (processor);
    auto after = quv::captureExact (processor);
    history.record (std::move (before), std::move (after));

    bool undone = false;
    for (auto _ : state)
    {
        undone ? history.redo() : history.undo();
        undone = ! undone;
    }
}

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

void ListUserPresets (benchmark::State& state)
{
    KitRig rig;
    for (int i = 0; i < 1000; ++i)
        rig.users.getChildFile ("User " + juce::String (i) + ".quvpreset").replaceWithText ("<QuvPreset/>");

    for (auto _ : state)
    {
        auto list = rig.manager.list();
        if (list.size() != 1016)
            state.SkipWithError ("the list is not 16 + 1,000 presets");
        benchmark::DoNotOptimize (list);
    }
}

// Loads two user presets in turn that differ in every parameter, so each load sets all 40.
void LoadUserPreset (benchmark::State& state)
{
    KitRig rig;
    kittest::scatterParameters (rig.processor, 1);
    rig.manager.save ("Bench A");
    kittest::scatterParameters (rig.processor, 2);
    rig.manager.save ("Bench B");

    bool a = true;
    for (auto _ : state)
    {
        if (! rig.manager.load (a ? "Bench A" : "Bench B"))
            state.SkipWithError ("the user preset was not loaded");
        a = ! a;
    }
}

void SavePreset (benchmark::State& state)
{
    KitRig rig;
    kittest::scatterParameters (rig.processor, 1);

    for (auto _ : state)
        if (! rig.manager.save ("Bench").wasOk())
            state.SkipWithError ("the save failed");
}

// A/B switches between two sounds that differ in every parameter: a capture, the slot copies
// under the lock and 40 parameters set.
void ToggleAb (benchmark::State& state)
{
    KitRig rig;
    kittest::scatterParameters (rig.processor, 1);
    rig.processor.kit.toggleAb();
    moveEveryParameter (rig.processor);

    for (auto _ : state)
        rig.processor.kit.toggleAb();
}

// What every new instance pays for its kit, also while a host scans plug-ins: the factory list,
// the snapping pass over the float parameters and the factory matching.
void KitConstruction (benchmark::State& state)
{
    KitRig rig;
    for (auto _ : state)
    {
        quv::Kit kit { rig.processor, { "morvask", "velmo24", "com.morvask.velmo24" } };
        benchmark::DoNotOptimize (kit.activeSlot);
    }
}
} // namespace


BENCHMARK (CaptureExact)->Unit (benchmark::kMicrosecond);
BENCHMARK (SnapshotMatch)->Unit (benchmark::kMicrosecond);
BENCHMARK (Undo40)->Unit (benchmark::kMicrosecond);
BENCHMARK (FactoryList)->Unit (benchmark::kMicrosecond);
BENCHMARK (ReadUserPreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (ListUserPresets)->Unit (benchmark::kMillisecond);
BENCHMARK (LoadUserPreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (SavePreset)->Unit (benchmark::kMicrosecond);
BENCHMARK (ToggleAb)->Unit (benchmark::kMicrosecond);
BENCHMARK (KitConstruction)->Unit (benchmark::kMicrosecond);
