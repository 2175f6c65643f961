// Opening the editor, one editor per iteration on an empty patch folder. Closing is not timed.
// Both need an X display (xvfb-run) and are skipped without one.
// - BM_EditorOpenToPageReady: from createEditor until the page has loaded at the provider's root,
//   the constructor's share reported beside it (JUCE blocks the message thread in it until the
//   web view's child process has made its window). Target: a median under 1 s on an idle machine.
// - BM_PageReady: the page's own figure, from the start of its navigation to its "velmo-ready"
//   mark, with the editor's construction to the mark (as the benchmark sees it) reported beside
//   it. Target: under 500 ms.
#include "editor/EditorWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double> (to - from).count();
}

// What one opening gives: the iteration's time and its share of the counter, in seconds.
struct Opening
{
    double iterationSeconds = 0.0, counterSeconds = 0.0;
};

// Opens one editor per iteration; `measure` (window, start, constructed) waits for what the
// benchmark times and gives its Opening, or nothing when that never came.
template <typename Measure>
void openEditors (benchmark::State& state, const char* counterName, Measure measure)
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
        double counterSeconds = 0.0;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            fixtures::EditorWindow window (processor);
            const auto constructed = Clock::now();
            const std::optional<Opening> opening = measure (window, start, constructed);
            if (! opening)
            {
                state.SkipWithError ("the page did not load");
                break;
            }
            state.SetIterationTime (opening->iterationSeconds);
            counterSeconds += opening->counterSeconds;
        }
        state.counters[counterName] = benchmark::Counter (counterSeconds, benchmark::Counter::kAvgIterations);
    }
    folder.deleteRecursively();
}
} // namespace

static void BM_EditorOpenToPageReady (benchmark::State& state)
{
    openEditors (state, "constructor_s", [] (fixtures::EditorWindow& window, Clock::time_point start, Clock::time_point constructed) {
        if (! window.waitForPage())
            return std::optional<Opening>();
        return std::optional<Opening> ({ secondsBetween (start, Clock::now()), secondsBetween (start, constructed) });
    });
}
BENCHMARK (BM_EditorOpenToPageReady)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (10);

static void BM_PageReady (benchmark::State& state)
{
    openEditors (state, "open_to_ready_s", [] (fixtures::EditorWindow& window, Clock::time_point start, Clock::time_point) {
        if (! window.waitForPage() || ! fixtures::waitForPageReady (window.browser()))
            return std::optional<Opening>();
        const auto seen = Clock::now();
        const auto markMs = (double) window.evaluate ("performance.getEntriesByName ('velmo-ready')[0].startTime");
        return std::optional<Opening> ({ markMs / 1000.0, secondsBetween (start, seen) });
    });
}
BENCHMARK (BM_PageReady)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (10);
