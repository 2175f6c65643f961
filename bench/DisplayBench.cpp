// The display in the real web view at 200 %, over a processor on the demo patches; each needs an
// X display (xvfb-run) and is skipped without one. The page's requestAnimationFrame is wrapped so
// that every animation frame's callbacks are timed together in the page. The page's clock
// (performance.now) counts whole milliseconds in this web view, so each frame's cost is a whole
// number of ms; their mean (the Time column) is finer than that.
// - BM_DisplayFrame/<view>: 24 notes held on both layers with the editor's 30 Hz events; one
//   iteration per animation frame, its cost the frame's callbacks: in "a" the overlay's 48
//   playheads, in "fenv" 24 live dots (filter envelope at 2 oct), in "flfo" the LFO's dot (depth
//   1 oct). The filter view shows its sweep from 4 kHz to 1 kHz. Median and 95th percentile as counters. Target: under 4 ms.
// - BM_ViewRedraw/<view>: one full redraw of the view per iteration, its cost the frame that drew
//   it (an outline payload asks for it), for the layer view and the six sound views. Target:
//   under 8 ms.
#include "editor/EditorWindow.h"
#include "editor/RenderThread.h"
#include "support/Hosting.h"

#include <DemoPatches.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
// Times each animation frame's callbacks (ms) in window.__frames; re-emits layer a's outline as
// the plug-in would send it.
const char* const frameTimer = R"js(
window.__frames = window.__frames || (() => {
  const frames = [];
  let current = null;
  const raf = window.requestAnimationFrame;
  window.requestAnimationFrame = (fn) => raf.call (window, (t) => {
    const start = performance.now();
    try { fn (t); } finally {
      const spent = performance.now() - start;
      if (current && current.t === t) current.ms += spent;
      else frames.push (current = { t, ms: spent });
    }
  });
  return frames;
})();
// Follows a view as a player's press on its panel's tab or title would.
window.__show = (view) => {
  const tabs = { filter: "#p-filter .tab[data-tab='filter']", fenv: "#p-filter .tab[data-tab='env']",
                 flfo: "#p-filter .tab[data-tab='lfo']", amp: "#p-amp .title",
                 delay: "#fx .tab[data-tab='delay']", reverb: "#fx .tab[data-tab='reverb']" };
  const element = tabs[view] && document.querySelector (tabs[view]);
  if (element)
    element.dispatchEvent (new PointerEvent ("pointerdown", { bubbles: true, button: 0 }));
  element?.click();
};
window.__outline = (layer) => QUV.call ("velmo_get_outline", layer).then ((o) => {
  window.__lastOutline = o;
  window.__JUCE__.backend.emitByBackend ("velmo_outline", JSON.stringify (o));
});
0)js";

// A processor on the demo patches, prepared at 48 kHz, and its editor at 200 % with the page's
// frames timed and layer a's outline drawn.
class DisplayRig
{
public:
    DisplayRig()
    {
        folder.createDirectory();
        if (! velmo::tools::installDemoPatches (folder))
            return;
        processor = std::make_unique<PluginProcessor> (folder);
        prepareLikeAHost (*processor, 48000.0, 512);
        window = std::make_unique<fixtures::EditorWindow> (*processor);
        if (! window->waitForPage() || ! fixtures::waitForPageReady (window->browser()))
            return;
        window->call ("quv_setZoom", "[200]");
        window->evaluate (frameTimer);
        ready = fixtures::pumpUntil ([this] {
            window->evaluate ("__outline (0); 0");
            fixtures::pumpFor (100);
            return window->evaluate ("document.getElementById ('capr').textContent").toString().contains ("loop");
        }, 10000);
    }

    ~DisplayRig()
    {
        window.reset();
        processor.reset();
        folder.deleteRecursively();
    }

    int frameCount() { return (int) window->evaluate ("__frames.length"); }

    // Sets a parameter's plain value as the host would, and follows `view`.
    void set (const juce::String& id, float value)
    {
        auto& parameter = *processor->parameters.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    void show (const juce::String& view)
    {
        window->evaluate ("__show ('" + view + "'); 0");
        fixtures::pumpFor (200);
    }

    // The cost of frame i (ms) once a later frame has begun.
    double frameCost (int i)
    {
        fixtures::pumpUntil ([&] { return frameCount() > i + 1; }, 5000);
        return (double) window->evaluate ("__frames[" + juce::String (i) + "].ms");
    }

    const juce::File folder = juce::File::createTempFile ("velmo-bench-display");
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<fixtures::EditorWindow> window;
    bool ready = false;
};

// Runs one iteration per measured frame on a fresh rig: `start` readies it and keeps what it
// returns alive meanwhile, cost(rig, iteration) waits for that iteration's frame and gives its
// cost in ms. The median and the 95th percentile become counters.
template <typename Start, typename Cost>
void timeFrames (benchmark::State& state, const char* view, Start start, Cost cost)
{
    if (std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError ("no X display: run it under xvfb-run");
        return;
    }
    DisplayRig rig;
    if (! rig.ready)
    {
        state.SkipWithError ("the display did not draw the outline");
        return;
    }
    // The filter sweeps from 4 kHz to 1 kHz, its envelope 2 octaves, the LFO 1 octave.
    rig.set ("cutoff", 1000.0f);
    rig.set ("filter_env", 2.0f);
    rig.set ("lfo_depth", 1.0f);
    rig.show (view);
    [[maybe_unused]] const auto kept = start (rig);
    std::vector<double> costs;
    for (auto _ : state)
    {
        costs.push_back (cost (rig, (int) costs.size()));
        state.SetIterationTime (costs.back() / 1000.0);
    }
    std::sort (costs.begin(), costs.end());
    state.counters["median_ms"] = costs[costs.size() / 2];
    state.counters["p95_ms"] = costs[std::min (costs.size() - 1, costs.size() * 95 / 100)];
}
} // namespace

static void BM_DisplayFrame (benchmark::State& state, const char* view)
{
    int first = 0;
    timeFrames (state, view, [&first] (DisplayRig& rig) {
        std::vector<int> notes (24);
        std::iota (notes.begin(), notes.end(), 48);
        auto renderer = std::make_unique<fixtures::RenderThread> (*rig.processor, notes);
        renderer->held = true;
        fixtures::pumpFor (500); // the voices start and the events flow
        first = rig.frameCount();
        return renderer;
    }, [&first] (DisplayRig& rig, int iteration) { return rig.frameCost (first + iteration); });
}
BENCHMARK_CAPTURE (BM_DisplayFrame, a, "a")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (240);
BENCHMARK_CAPTURE (BM_DisplayFrame, fenv, "fenv")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (240);
BENCHMARK_CAPTURE (BM_DisplayFrame, flfo, "flfo")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (240);

static void BM_ViewRedraw (benchmark::State& state, const char* view)
{
    timeFrames (state, view, [] (DisplayRig&) { return 0; }, [] (DisplayRig& rig, int) {
        // Once the frames before it have settled, the outline asks for a redraw on the next one.
        fixtures::pumpFor (50);
        const int frame = rig.frameCount();
        rig.window->evaluate ("window.__JUCE__.backend.emitByBackend ('velmo_outline', JSON.stringify (__lastOutline)); 0");
        return rig.frameCost (frame);
    });
}
BENCHMARK_CAPTURE (BM_ViewRedraw, a, "a")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (BM_ViewRedraw, filter, "filter")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (BM_ViewRedraw, fenv, "fenv")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (BM_ViewRedraw, flfo, "flfo")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (BM_ViewRedraw, amp, "amp")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (BM_ViewRedraw, delay, "delay")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK_CAPTURE (BM_ViewRedraw, reverb, "reverb")->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
