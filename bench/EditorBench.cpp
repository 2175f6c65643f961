// Opening the editor: from createEditor until the page has loaded at the provider's root, the
// constructor's share reported beside it (JUCE blocks the message thread in it until the web
// view's child process has made its window). Target: a median under 1 s on an idle machine.
// Closing is not timed. Needs an X display (xvfb-run); skipped without one.
#include "editor/EditorWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

static void BM_EditorOpenToPageReady (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("no X display: run it under xvfb-run");
        return;
    }

    const auto folder = juce::File::createTempFile ("velmo-bench-patches");
    folder.createDirectory();
    {
        PluginProcessor processor { folder };
        double constructorSeconds = 0.0;
        using Clock = std::chrono::steady_clock;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            fixtures::EditorWindow window (processor);
            const auto constructed = Clock::now();
            if (! window.waitForPage())
            {
                state.SkipWithError ("the page did not load");
                break;
            }
            const auto ready = Clock::now();
            state.SetIterationTime (std::chrono::duration<double> (ready - start).count());
            constructorSeconds += std::chrono::duration<double> (constructed - start).count();
        }
        state.counters["constructor_s"] = benchmark::Counter (constructorSeconds, benchmark::Counter::kAvgIterations);
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_EditorOpenToPageReady)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (10);
