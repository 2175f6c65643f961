// The editor's 10 Hz window run and the size of what it sends.
// BM_WindowEvents256Patches: one run with nothing changed and 256 patches installed (the patch
// list and its one-line JSON text are rebuilt every time): under 2 ms.
// BM_OutlinePayload and BM_PatchesPayload256: building one payload and its JSON text; the
// "bytes" counter is the text's UTF-8 size (an outline of 2048 peaks; the list of 256 patches
// with 40-character names).
#include "PatchWriter.h"
#include "editor/WindowEvents.h"
#include "editor/WindowPayloads.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// A 40-character patch name.
juce::String patchName (int slot) { return "Slow Evolving Choir Pad with Air " + juce::String (slot).paddedLeft ('0', 7); }

// count installed patches in a temporary folder, each a 2 s sine, removed afterwards.
class PatchFolder
{
public:
    explicit PatchFolder (int count)
    {
        velmo::tools::PatchAudio audio;
        audio.samples.setSize (1, 96000);
        for (int i = 0; i < audio.samples.getNumSamples(); ++i)
            audio.samples.setSample (0, i, 0.5f * (float) std::sin (0.05 * i) * (float) std::exp (-i / 40000.0));
        for (int slot = 0; slot < count; ++slot)
            velmo::tools::writePatch (folder.getChildFile (patchName (slot)), audio, velmo::PatchInfo {});
    }
    ~PatchFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("velmo-bench-" + juce::Uuid().toString());
};

void BM_WindowEvents256Patches (benchmark::State& state)
{
    const PatchFolder patches (256);
    PluginProcessor processor (patches.folder);
    processor.patchLoader.stopThread (-1); // nothing may change between runs
    processor.patchLoader.loadNow();

    velmo::window::WindowEvents events;
    int emitted = 0;
    const auto emit = [&] (const juce::Identifier&, const juce::var&) { ++emitted; };
    events.send (processor, true, emit);

    for (auto _ : state)
        events.send (processor, true, emit);

    if (emitted != 4)
        state.SkipWithError ("a run without changes sent an event");
    state.counters["bytes"] = (double) events.lastPatchesJson.getNumBytesAsUTF8();
}

void BM_OutlinePayload (benchmark::State& state)
{
    const PatchFolder patches (2);
    PluginProcessor processor (patches.folder);
    processor.patchLoader.stopThread (-1);
    processor.patchLoader.loadNow();
    const auto copy = processor.patchLoader.getOutline (0);

    size_t bytes = 0;
    for (auto _ : state)
        bytes = juce::JSON::toString (velmo::window::outline (0, copy), true).getNumBytesAsUTF8();

    if (copy.peaks.size() != 2048)
        state.SkipWithError ("the patch gave no outline");
    state.counters["bytes"] = (double) bytes;
}

void BM_PatchesPayload256 (benchmark::State& state)
{
    velmo::window::PatchesInput input;
    for (int slot = 0; slot < velmo::numSlots; ++slot)
    {
        input.names.add (patchName (slot));
        input.status[(size_t) slot] = velmo::SlotState::usable;
    }
    input.playing = { 0, 1 };
    input.control = { 0, 1 };

    size_t bytes = 0;
    for (auto _ : state)
        bytes = juce::JSON::toString (velmo::window::patches (input), true).getNumBytesAsUTF8();

    state.counters["bytes"] = (double) bytes;
}
} // namespace

BENCHMARK (BM_WindowEvents256Patches)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_OutlinePayload)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PatchesPayload256)->Unit (benchmark::kMicrosecond);
