// Opening the editor, one editor per iteration on an empty patch folder. Closing is not timed.
// Both need an X display (xvfb-run) and are skipped without one.
// - BM_EditorOpenToPageReady: from createEditor until the page has loaded at the provider's root,
//   the constructor's share reported beside it (JUCE blocks the message thread in it until the
//   web view's child process has made its window). Target: a median under 1 s on an idle machine.
// - BM_PageReady: the page's own figure, from the start of its navigation to its "velmo-ready"
//   mark, with the editor's construction to the mark (as the benchmark sees it) reported beside
//   it. Target: under 500 ms.
// - BM_DisplayFrame/letters: the followed layer's letter with its flow at zoom 200 (5120 flow
//   cells a step, view "a" as at start): the mean cost of the animation frames that redraw
//   letter A, timed inside the page around each frame's callback over four seconds of the flow
//   (32 frames at 8 a second); the worst frame's reading beside it. The web view's clock counts
//   whole milliseconds, and a frame starts at no particular phase of it, so the mean of many
//   readings is the cost's mean. Target: under 1 ms.
#include "editor/EditorWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

namespace
{
// Wraps the page's animation frames: a frame in which letter A's canvas was drawn records its
// callback's cost in ms.
const char* const letterFrameTimer = R"js(
window.__letters = window.__letters || (() => {
  const timer = { costs: [], drawn: false };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    if (this.id === "letter-a")
      timer.drawn = true;
    return getContext.apply (this, args);
  };
  const requestFrame = window.requestAnimationFrame.bind (window);
  window.requestAnimationFrame = (callback) => requestFrame ((now) => {
    timer.drawn = false;
    const start = performance.now();
    callback (now);
    if (timer.drawn)
      timer.costs.push (performance.now() - start);
  });
  return timer;
})();
0)js";

constexpr int letterFrames = 32;
} // namespace

static void BM_LettersFrame (benchmark::State& state)
{
    openEditors (state, "worst_frame_s", [] (fixtures::EditorWindow& window, Clock::time_point, Clock::time_point) {
        if (! window.waitForPage() || ! fixtures::waitForPageReady (window.browser()) || ! window.zoomTo (200))
            return std::optional<Opening>();
        window.evaluate (letterFrameTimer);
        if (! fixtures::pumpUntil ([&] { return window.evaluate ("__letters.costs.length").toString().getIntValue() >= letterFrames; }, 10000))
            return std::optional<Opening>();
        const auto costs = juce::JSON::parse (window.evaluate ("JSON.stringify (__letters.costs)").toString());
        double sum = 0.0, worst = 0.0;
        for (const auto& cost : *costs.getArray())
        {
            sum += (double) cost;
            worst = std::max (worst, (double) cost);
        }
        window.zoomTo (100);
        return std::optional<Opening> ({ sum / costs.size() / 1000.0, worst / 1000.0 });
    });
}
BENCHMARK (BM_LettersFrame)->Name ("BM_DisplayFrame/letters")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3);
