// The toolbar's edited dot in the real editor (needs an X display: xvfb-run; skipped without one).
// - BM_EditedDotShows: from a control turned away from the loaded preset (set on the message
//   thread) to the page showing the edited dot, timed by the page's own clock at the moment the
//   dot's attribute changes, so the benchmark's polling adds nothing. The editor sends the kit
//   state at 10 Hz, so the figure lies between the event's delivery and 100 ms more.
//   Target: within 100 ms.
#include "editor/EditorWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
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

static void BM_EditedDotShows (benchmark::State& state)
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
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_EditedDotShows)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20);
