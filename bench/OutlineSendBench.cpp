// BM_OutlineSend: one "velmo_outline" send in the real editor, the outline object of a loaded
// 2 s patch (2048 peaks) built and emitted to the page: under 30 ms. JUCE's Linux web view
// re-encodes the script text it sends one character at a time, so the text's size decides.
// Needs an X display (xvfb-run); skipped without one.
#include "PatchWriter.h"
#include "editor/EditorWindow.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

static void BM_OutlineSend (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("no X display: run it under xvfb-run");
        return;
    }

    const auto folder = juce::File::createTempFile ("velmo-bench-patches");
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (1, 96000);
    for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        audio.samples.setSample (0, i, 0.5f * (float) std::sin (0.05 * i) * (float) std::exp (-i / 40000.0));
    velmo::tools::writePatch (folder.getChildFile ("Slow Pad"), audio, velmo::PatchInfo {});
    {
        PluginProcessor processor { folder };
        processor.patchLoader.stopThread (-1);
        processor.patchLoader.loadNow();
        fixtures::EditorWindow window (processor);
        if (! window.waitForPage())
            state.SkipWithError ("the page did not load");

        auto& editor = dynamic_cast<PluginEditor&> (window.editor());
        size_t bytes = 0;
        for (auto _ : state)
        {
            const auto outline = editor.outlineMessage (0);
            window.browser().emitEventIfBrowserIsVisible ("velmo_outline", outline);
            state.PauseTiming();
            bytes = juce::JSON::toString (outline, true).getNumBytesAsUTF8();
            fixtures::pumpFor (5); // lets the page take the event, as the timer's gaps do
            state.ResumeTiming();
        }
        state.counters["bytes"] = (double) bytes;
        if (bytes < 10000)
            state.SkipWithError ("the patch gave no outline");
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_OutlineSend)->Unit (benchmark::kMillisecond)->Iterations (50)->Repetitions (3);
