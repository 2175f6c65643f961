// The editor in the real web view, on an empty patch folder. All need an X display (xvfb-run) and
// are skipped without one. The first two open one editor per iteration; closing is not timed.
// - BM_EditorOpenToPageReady: from createEditor until the page has loaded at the provider's root,
//   the constructor's share reported beside it (JUCE blocks the message thread in it until the
//   web view's child process has made its window). Target: a median under 1 s on an idle machine.
// - BM_PageReady: the page's own figure, from the start of its navigation to its "velmo-ready"
//   mark, with the editor's construction to the mark (as the benchmark sees it) reported beside
//   it. Target: under 500 ms.
// - BM_ZoomRepaint: the page's script time for one change from 100 to 200 %, with everything the
//   page draws in screen pixels (the ground, every panel, button and control and their shadows,
//   as the page builds them at its start): the kit state's listeners (the
//   zoom's repaints), timed in the page with performance.now() around the event's dispatch, plus
//   each following frame's layout and resize-observer repaints (from the frame's animation
//   callback to a resize observer made after the page's, which the frame calls last) until the
//   window has its new size and three more frames have passed. The two shares are reported
//   beside it. Target: under 100 ms.
// - BM_EditedDotShows: in one editor, from a control turned away from the loaded preset (on the
//   message thread) to the toolbar showing the edited dot, timed by the page's own clock at the
//   moment the dot's attribute changes, so the benchmark's polling adds nothing. The editor sends
//   the kit state at 10 Hz, so the figure lies between the event's delivery and 100 ms more.
//   Target: within 100 ms.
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

// Runs `run` (processor) with a processor on an empty patch folder, when there is an X display.
template <typename Run>
void withProcessor (benchmark::State& state, Run run)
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
        run (processor);
    }
    folder.deleteRecursively();
}

// Opens one editor per iteration; `measure` (window, start, constructed) waits for what the
// benchmark times and gives its Opening, or nothing when that never came.
template <typename Measure>
void openEditors (benchmark::State& state, const char* counterName, Measure measure)
{
    withProcessor (state, [&] (PluginProcessor& processor) {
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
    });
}

// Milliseconds since the epoch, the page's clock (performance.timeOrigin + performance.now()).
double epochMs()
{
    return std::chrono::duration<double, std::milli> (std::chrono::system_clock::now().time_since_epoch()).count();
}

// Notes the page's time at which the edited dot first shows after window.__dot is cleared.
const char* const watchDot = R"js((() => {
  const dot = document.querySelector (".quv-edited");
  window.__dot = null;
  new MutationObserver (() => {
    if (! dot.hidden && window.__dot === null)
      window.__dot = performance.timeOrigin + performance.now();
  }).observe (dot, { attributes: true });
  return 0;
})())js";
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

// The page's side of BM_ZoomRepaint: times every "quv_kitState" event's listeners and, on every
// frame while a run lasts, the span from the frame's animation callback to the last resize
// observer. Yields 0.
static const char* const zoomTiming = R"js((() => {
  if (window.__zoomTiming)
    return 0;
  const z = window.__zoomTiming = { run: null };
  const backend = window.__JUCE__.backend;
  const emit = backend.emitByBackend.bind (backend);
  backend.emitByBackend = (id, object) => {
    const start = performance.now();
    emit (id, object);
    if (z.run && id === "quv_kitState")
      z.run.listeners += performance.now() - start;
  };
  let frameStart = 0;
  const last = new ResizeObserver ((entries) => {
    for (const { target } of entries) { last.unobserve (target); target.remove(); }
    if (z.run) z.run.frames += performance.now() - frameStart;
  });
  const frame = () => {
    if (! z.run)
      return;
    frameStart = performance.now();
    const probe = document.createElement ("div");
    probe.style.position = "fixed";
    document.body.append (probe);
    last.observe (probe);
    requestAnimationFrame (frame);
  };
  z.start = () => { z.run = { listeners: 0, frames: 0 }; requestAnimationFrame (frame); };
  z.stop = () => { const run = z.run; z.run = null; return JSON.stringify (run); };
  return 0;
})())js";

static void BM_ZoomRepaint (benchmark::State& state)
{
    withProcessor (state, [&] (PluginProcessor& processor) {
        fixtures::EditorWindow window (processor);
        if (! window.waitForPage() || ! fixtures::waitForPageReady (window.browser()))
        {
            state.SkipWithError ("the page did not load");
            return;
        }
        window.evaluate (zoomTiming);
        double listenersMs = 0.0, framesMs = 0.0;

        for (auto _ : state)
        {
            if (! window.zoomTo (100))
            {
                state.SkipWithError ("the window did not return to 100 %");
                break;
            }
            window.evaluate ("__zoomTiming.start(); 0");
            const auto zoomed = window.zoomTo (200) && window.waitForDrawing() && window.waitForDrawing();
            const auto run = juce::JSON::parse (window.evaluate ("__zoomTiming.stop()").toString());
            if (! zoomed)
            {
                state.SkipWithError ("the window did not reach 200 %");
                break;
            }
            const double listeners = run["listeners"], frames = run["frames"];
            state.SetIterationTime ((listeners + frames) / 1000.0);
            listenersMs += listeners;
            framesMs += frames;
        }
        state.counters["listeners_ms"] = benchmark::Counter (listenersMs, benchmark::Counter::kAvgIterations);
        state.counters["frames_ms"] = benchmark::Counter (framesMs, benchmark::Counter::kAvgIterations);
    });
}
BENCHMARK (BM_ZoomRepaint)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10)->Repetitions (3);

static void BM_EditedDotShows (benchmark::State& state)
{
    withProcessor (state, [&] (PluginProcessor& processor) {
        fixtures::EditorWindow window (processor);
        if (! window.waitForPage() || ! fixtures::waitForPageReady (window.browser()))
        {
            state.SkipWithError ("the page did not load");
            return;
        }
        window.evaluate (watchDot);
        auto& cutoff = *processor.parameters.getParameter ("cutoff");
        const auto preset = processor.kit.manager.list().front().name;

        for (auto _ : state)
        {
            processor.kit.manager.load (preset);
            const bool clean = fixtures::pumpUntil ([&] {
                return window.evaluate ("document.querySelector ('.quv-edited').hidden").equals (true);
            }, 5000);
            window.evaluate ("window.__dot = null; 0");
            const auto changed = epochMs();
            cutoff.setValueNotifyingHost (cutoff.getValue() < 0.5f ? 0.9f : 0.1f);
            if (! clean || ! fixtures::pumpUntil ([&] { return window.evaluate ("window.__dot !== null").equals (true); }, 5000))
            {
                state.SkipWithError ("the edited dot never changed");
                break;
            }
            state.SetIterationTime (((double) window.evaluate ("window.__dot") - changed) / 1000.0);
        }
    });
}
BENCHMARK (BM_EditedDotShows)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20);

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
