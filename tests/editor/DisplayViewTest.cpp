#include "DisplayTexts.h"
#include "PageSuite.h"
#include "RenderThread.h"
#include "Screenshot.h"
#include "support/Hosting.h"

#include <DemoPatches.h>

#include <gtest/gtest.h>

#include <cmath>

// The display in the real editor's web view, over a processor that plays the demo patches (4 s
// at 48 kHz each): the layer view of the real outlines, dragging its handles, and the playheads
// while a render thread holds notes.
namespace
{
using fixtures::pumpFor;
using fixtures::pumpUntil;

// The page's side: pointer events at plot positions (design pixels), the reading, and the
// plug-in's outlines fed to the page as its start-up asks for them.
const char* const pageHelpers = R"js(
window.__d = window.__d || (() => {
  const d = {};
  d.plot = document.getElementById ("plot");
  d.at = (x, y) => {
    const box = d.plot.getBoundingClientRect(), k = box.width / 584;
    return { clientX: box.left + x * k, clientY: box.top + y * k };
  };
  d.pointer = (type, x, y, more) => d.plot.dispatchEvent (new PointerEvent (type,
      { bubbles: true, cancelable: true, button: 0, buttons: 1, pointerId: 1, isPrimary: true, ...d.at (x, y), ...more }));
  d.drag = (from, to, shiftKey) => {
    const pressed = d.pointer ("pointerdown", ...from, { shiftKey });
    d.pointer ("pointermove", (from[0] + to[0]) / 2, to[1], { shiftKey });
    d.pointer ("pointermove", ...to, { shiftKey });
    d.pointer ("pointerup", ...to, { shiftKey });
    return pressed;
  };
  d.reading = () => document.getElementById ("capr").textContent;
  // The outlines the page heard, by layer; the page's start-up asks for them as d.feed does.
  d.heard = {};
  window.__JUCE__.backend.addEventListener ("velmo_outline", (o) => { if (o && ! o.error) d.heard[o.layer] = o; });
  d.feed = (layer) => QUV.call ("velmo_get_outline", layer)
      .then ((o) => window.__JUCE__.backend.emitByBackend ("velmo_outline", JSON.stringify (o)));
  d.theme = ["screen", "signal", "selected"].map ((name) =>
      getComputedStyle (document.documentElement).getPropertyValue ("--plugin-" + name).trim().toLowerCase());
  const hex = (data, i) => "#" + [0, 1, 2].map ((k) => data[i + k].toString (16).padStart (2, "0")).join ("");
  // The view's canvas from design x0 to x1 over the full height: pixels of other colours than the
  // theme's and cells of more than one colour, at whole cells of the current scale.
  d.cells = (x0, x1) => {
    const canvas = document.querySelector ("#vstat canvas"), scale = canvas.width / 584, cell = Math.max (1, Math.round (scale));
    const data = canvas.getContext ("2d").getImageData (0, 0, canvas.width, canvas.height).data;
    const result = { width: canvas.width, height: canvas.height, foreign: 0, mixed: 0, seen: {} };
    for (let y = 0; y < canvas.height; y += cell)
      for (let x = Math.round (x0 * scale); x < Math.round (x1 * scale); x += cell) {
        const colour = hex (data, 4 * (y * canvas.width + x));
        result.seen[colour] = true;
        if (! d.theme.includes (colour)) result.foreign++;
        for (let k = 1; k < cell * cell; k++)
          if (hex (data, 4 * ((y + Math.floor (k / cell)) * canvas.width + x + k % cell)) !== colour) { result.mixed++; break; }
      }
    return result;
  };
  // The playheads' lines on the overlay: the design x of each run of drawn columns along its middle row.
  d.lines = () => {
    const canvas = document.getElementById ("phc"), scale = canvas.width / 584;
    const row = canvas.getContext ("2d").getImageData (0, Math.round (60 * scale), canvas.width, 1).data;
    const xs = [];
    for (let x = 0; x < canvas.width; x++)
      if (row[4 * x + 3] > 0 && (x === 0 || row[4 * x - 1] === 0)) xs.push (Math.round (x / scale));
    return xs;
  };
  // Shows layer a as a patch `seconds` long at 48 kHz, its peaks all +-0.5, as the plug-in would.
  d.showLength = (seconds) => window.__JUCE__.backend.emitByBackend ("velmo_outline", JSON.stringify ({
      layer: 0, slot: 0, name: "long", loopStart: 0, loopEnd: 0, crossfade: 0, frames: Math.round (seconds * 48000), fileRate: 48000,
      peaks: Array.from ({ length: 2048 }, (_, i) => (i % 2 ? 0.5 : -0.5)) }));
  d.ticks = () => [...document.querySelectorAll ("#vax span")].map ((s) => s.textContent).join (",");
  return d;
})();
0)js";

class DisplayViewTest : public fixtures::PageSuite<DisplayViewTest>
{
protected:
    static void SetUpTestSuite() { openDemoPage (pageHelpers); }

    static void TearDownTestSuite() { closePage(); }

    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the page never marked itself ready";
        for (const auto* id : { "start_a", "start_b", "b_pitch" })
            setPlain (id, 0.0f);
        setLoop ("a", 20.0f, 95.0f);
        setLoop ("b", 20.0f, 95.0f);
        processor->kit.history.clear();
        ASSERT_TRUE (zoomTo (100));
    }

    // Sets a layer's loop and waits until the page has drawn the plug-in's outline of it (asking
    // for it, as the page's start-up does, while the loader rebuilds).
    static void setLoop (const juce::String& layer, float start, float end)
    {
        setPlain ("loop_start_" + layer, start);
        setPlain ("loop_end_" + layer, end);
        setPlain ("xfade_" + layer, 10.0f);
        const auto index = juce::String (layer == "a" ? 0 : 1);
        const double wanted = start / 100.0 * 192000.0;
        ASSERT_TRUE (pumpUntil ([&] {
            window->evaluate ("__d.feed (" + index + "); 0");
            pumpFor (100);
            const auto heard = window->evaluate ("__d.heard[" + index + "] ? __d.heard[" + index + "].loopStart : -1000");
            return std::abs ((double) heard - wanted) <= 2.0;
        })) << "layer " << layer << " never had its loop rebuilt at " << wanted;
    }

    static juce::var json (const juce::String& script) { return juce::JSON::parse (page ("JSON.stringify (" + script + ")").toString()); }

    // The page has drawn the controls' new values (it redraws on every change): only then do its
    // handles sit where a drag looks for them.
    static void redraw() { ASSERT_TRUE (window->waitForDrawing()); }
};

// The layer view draws the plug-in's outline: its loop from the controls, the reading, the time
// axis of the 4-second patch; a missing or failed outline is ignored.
TEST_F (DisplayViewTest, LayerViewDrawsTheRealOutline)
{
    const auto name = window->call ("velmo_get_outline", "[0]")["name"].toString().toLowerCase();
    ASSERT_TRUE (name.isNotEmpty());
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    EXPECT_EQ (page ("__d.reading()").toString(),
               "layer a" + dot + name + dot + "loop 0.80 - 3.80 s" + dot + "xfade 150 ms" + dot + "start 0.0 %");
    EXPECT_EQ (page ("[...document.querySelectorAll ('#vax span')].map ((s) => s.textContent).join (',')").toString(),
               "0 s,1 s,2 s,3 s,4.00 s");
    EXPECT_EQ (page ("[...document.querySelectorAll ('#vlab span')].map ((s) => s.textContent).join (',')").toString(), "start,loop");

    // The caption: the product line, then at least 16 pixels, then the reading cut with the look's
    // ellipsis.
    const auto caption = json (R"js((() => {
        const [line, reading] = [document.getElementById ("cap").firstElementChild, document.getElementById ("capr")];
        return { gap: reading.getBoundingClientRect().left - line.getBoundingClientRect().right,
                 ellipsis: reading.classList.contains ("quv-cut") };
    })())js");
    EXPECT_GE ((double) caption["gap"], 16.0);
    EXPECT_TRUE ((bool) caption["ellipsis"]);

    // The waveform: signal columns 2 pixels wide every 3 pixels across the whole plot.
    EXPECT_TRUE ((bool) page ("__d.cells (0, 584).seen[__d.theme[1]] === true"));

    for (const auto* payload : { "null", "{\"error\": \"no\"}", "{\"layer\": 2, \"slot\": -1}" })
    {
        page (juce::String ("window.__JUCE__.backend.emitByBackend ('velmo_outline', '") + payload + "'); 0");
        pumpFor (100);
        EXPECT_TRUE (page ("__d.reading()").toString().startsWith ("layer a" + dot + name)) << payload;
    }
}
// The loop's label stands on a ground of its own over the loop's checker and the waveform: the
// canvas under its text holds only plugin-screen at 100 and 200 %. Screenshots:
// "display-loop-label-<zoom>".
TEST_F (DisplayViewTest, LoopLabelStandsOnAGroundOfItsOwn)
{
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        redraw();
        EXPECT_EQ (fixtures::coloursUnderLabel (*window, "loop").toString(), page ("__d.theme[0]").toString());
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "display-loop-label-" + juce::String (zoom));
    }
}

// Patches of 0.5, 12.9 and 129 s: the last tick that would come within a blank of the length's
// text is left out, and no two texts of the view come that close, at 100 and 200 %. Screenshots
// of the 129-second one.
TEST_F (DisplayViewTest, TimeTicksKeepClearOfTheLengthOfShortAndLongPatches)
{
    struct Length { double seconds; const char* ticks; };
    for (const Length& length : { Length { 0.5, "0 s,0.50 s" }, Length { 12.9, "0 s,2 s,4 s,6 s,8 s,10 s,12.90 s" },
                                  Length { 129.0, "0 s,10 s,20 s,30 s,40 s,50 s,60 s,70 s,80 s,90 s,100 s,110 s,129.00 s" } })
        for (const int zoom : { 100, 200 })
        {
            SCOPED_TRACE (juce::String (length.seconds) + " s at " + juce::String (zoom));
            ASSERT_TRUE (zoomTo (zoom));
            // Shown again until drawn, in case the plug-in's own outline of layer a comes in between.
            ASSERT_TRUE (pumpUntil ([&] {
                window->evaluate ("__d.showLength (" + juce::String (length.seconds) + "); 0");
                pumpFor (100);
                return window->evaluate ("__d.ticks()").toString() == length.ticks;
            })) << page ("__d.ticks()").toString();
            EXPECT_EQ (fixtures::displayTextsCloserThan (*window, 4.0).toString(), "");
            if (length.seconds > 100.0)
                fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "display-layer-129s-" + juce::String (zoom));
        }
    ASSERT_TRUE (zoomTo (100));
    setLoop ("a", 20.0f, 95.0f);
}

// On layer a's loop of 20 to 40 % (x 117 to 234 of the 584-pixel plot): the loop start flag
// dragged towards the end stops 20 ms of file time (0.5 % of 4 s) before the loop end, as one
// undo step; with Shift it moves a sixth as far; the start point sets start_a. At 100 and 200 %.
TEST_F (DisplayViewTest, HandlesDragTheLoopAndTheStartAtEveryZoom)
{
    setLoop ("a", 20.0f, 40.0f);
    const int loopStart = parameter ("loop_start_a").getParameterIndex(), start = parameter ("start_a").getParameterIndex();
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        setPlain ("loop_start_a", 20.0f);
        setPlain ("start_a", 0.0f);
        redraw();
        processor->kit.history.clear();
        fixtures::GestureCounter gestures (*processor);

        EXPECT_EQ (page ("__d.pointer ('pointermove', 123, 115, { buttons: 0 }); __d.plot.style.cursor").toString(), "ew-resize");
        EXPECT_EQ (page ("__d.pointer ('pointermove', 300, 30, { buttons: 0 }); __d.plot.style.cursor").toString(), "");
        EXPECT_FALSE ((bool) page ("__d.drag ([123, 115], [580, 115])")) << "the press's default is prevented";
        EXPECT_NEAR (plain ("loop_start_a"), 39.5f, 1e-3f);
        EXPECT_EQ (gestures.begins[loopStart], 1);
        EXPECT_EQ (gestures.ends[loopStart], 1);
        expectOneUndoStep ("loop_start_a", 20.0f);
        redraw();

        // The web view hands pointer positions on in whole pixels: 58 of the plot's 584 with Shift.
        page ("__d.drag ([123, 115], [181, 115], true)");
        EXPECT_NEAR (plain ("loop_start_a"), 20.0f + 58.0f / 584.0f * 100.0f / 6.0f, 2e-3f);
        setPlain ("loop_start_a", 20.0f);
        redraw();

        // The start point (at x 5 while the start is 0) to half the way to the loop start.
        processor->kit.history.clear();
        page ("__d.drag ([5, 4], [58, 60])");
        EXPECT_NEAR (plain ("start_a"), 58.0f / 117.0f * 100.0f, 1e-3f);
        EXPECT_EQ (gestures.begins[start], 1);
        expectOneUndoStep ("start_a", 0.0f);
        EXPECT_TRUE (page ("__d.reading()").toString().startsWith ("layer a")) << "a drag never switches the view away";
        EXPECT_TRUE ((bool) page ("document.getElementById ('p-a').classList.contains ('followed')"));
    }
    ASSERT_TRUE (zoomTo (100));
}

// While the loop end moves, the drawing follows the controls' estimate; no sooner than 150 ms after
// the drag ends the loader's rebuilt outline arrives and the drawing takes the plug-in's crossfade.
TEST_F (DisplayViewTest, RebuiltOutlineComesBackAfterALoopDrag)
{
    setLoop ("a", 20.0f, 40.0f);
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    EXPECT_TRUE (page ("__d.reading()").toString().contains ("loop 0.80 - 1.60 s" + dot + "xfade 40 ms"));

    // The loop end flag (at x 228) 29 pixels left: to 35.03 %, a crossfade of 1443 frames.
    const auto ended = juce::Time::getMillisecondCounterHiRes();
    page ("__d.drag ([228, 115], [199, 115])");
    EXPECT_NEAR (plain ("loop_end_a"), 40.0f - 29.0f / 584.0f * 100.0f, 1e-3f);
    // The caption is written as the drawing after the drag is made.
    redraw();
    EXPECT_TRUE (page ("__d.reading()").toString().contains ("loop 0.80 - 1.40 s" + dot + "xfade 30 ms"));
    const auto loopEnd = std::round (plain ("loop_end_a") / 100.0 * 192000.0);
    ASSERT_TRUE (pumpUntil ([&] { return (double) window->evaluate ("__d.heard[0].loopEnd") == loopEnd; }));
    const auto after = juce::Time::getMillisecondCounterHiRes() - ended;
    EXPECT_GE (after, 150.0);
    EXPECT_NEAR ((double) window->evaluate ("__d.heard[0].crossfade"), (loopEnd - 38400.0) * 0.05, 1.0);
    pumpFor (50);
    EXPECT_TRUE (page ("__d.reading()").toString().contains ("loop 0.80 - 1.40 s" + dot + "xfade 30 ms"));
}

// The view's canvas read back at 100 and 200 %: between the loop's start edge and its end ramp
// (x 117 to 533 with the default loop; the ramps' lines blend at their edges) every cell holds
// one theme colour.
TEST_F (DisplayViewTest, LoopCheckerEdgesPointsAndWaveformAreWholeCellsOfThemeColours)
{
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        const auto cells = json ("__d.cells (119, 531)");
        EXPECT_EQ ((int) cells["width"], 584 * zoom / 100);
        EXPECT_EQ ((int) cells["height"], 120 * zoom / 100);
        EXPECT_EQ ((int) cells["foreign"], 0);
        EXPECT_EQ ((int) cells["mixed"], 0);
        EXPECT_EQ (cells["seen"].getDynamicObject()->getProperties().size(), 3);
    }
    ASSERT_TRUE (zoomTo (100));
}

// With a note held on both layers (layer b an octave up from further on), layer a's head shows
// in view "a" at the first animation frames after the first message, moves between messages and
// wraps in the loop (20 to 40 %, starting at its start); layer b's head is not drawn; once the
// note ends the overlay clears. Meanwhile no animation frame reads the layout. Screenshots at 100, 150, 200 %.
TEST_F (DisplayViewTest, PlayheadsMoveWrapAndClear)
{
    setLoop ("a", 20.0f, 40.0f);
    setPlain ("start_a", 100.0f);
    setPlain ("start_b", 50.0f);
    setPlain ("b_pitch", 12.0f);
    setPlain ("release", 10.0f);
    // Nothing is left to redraw the view while the heads play: the last change has reached the page,
    // and the editor's 10 Hz tick has sent the rebuilt outline that the page already asked for.
    ASSERT_TRUE (pumpUntil ([] { return (bool) window->evaluate ("Juce.getSliderState ('release').getScaledValue() === 10"); }));
    ASSERT_TRUE (window->passTicks (6) && window->waitForDrawing());
    page (R"js(
        const w = __d.w = { frames: [], events: 0, first: 0, reads: 0, inFrame: false, undo: [] };
        window.__JUCE__.backend.addEventListener ("velmo_playheads", (p) => {
            w.events++;
            w.last = p;
            if (p.heads.length && ! w.first) w.first = performance.now();
        });
        // Every frame callback runs marked; the geometry getters count what they're asked inside one.
        const raf = window.requestAnimationFrame;
        window.requestAnimationFrame = (fn) => raf.call (window, (t) => { w.inFrame = true; try { fn (t); } finally { w.inFrame = false; } });
        w.undo.push (() => { window.requestAnimationFrame = raf; });
        const wrap = (proto, name, getter) => {
            const d = Object.getOwnPropertyDescriptor (proto, name);
            const counted = function (...args) { if (w.inFrame) w.reads++; return (getter ? d.get : d.value).apply (this, args); };
            Object.defineProperty (proto, name, getter ? { ...d, get: counted } : { ...d, value: counted });
            w.undo.push (() => Object.defineProperty (proto, name, d));
        };
        wrap (Element.prototype, "getBoundingClientRect", false);
        for (const name of ["clientWidth", "clientHeight"]) wrap (Element.prototype, name, true);
        for (const name of ["offsetWidth", "offsetHeight"]) wrap (HTMLElement.prototype, name, true);
        const look = () => {
            if (w.stopped) return;
            const heads = w.last ? w.last.heads.filter ((h) => h.layer === 0).length : 0;
            w.frames.push ({ t: performance.now(), events: w.events, xs: __d.lines(), heads });
            raf.call (window, look);
        };
        raf.call (window, look);
        0)js");

    fixtures::RenderThread renderer (*processor, { 60 });
    renderer.held = true;
    const auto summary = [] {
        return juce::JSON::parse (window->evaluate (R"js(JSON.stringify ((() => {
            const w = __d.w, f = w.frames;
            const shown = f.find ((frame) => frame.xs.length > 0);
            let moved = false, wrapped = false, most = 0;
            for (let i = 1; i < f.length; i++) {
                if (f[i].xs.length && f[i - 1].xs.length) {
                    moved ||= f[i].events === f[i - 1].events && f[i].xs[0] !== f[i - 1].xs[0];
                    wrapped ||= f[i].xs[0] < f[i - 1].xs[0] - 20;
                }
                most = Math.max (most, f[i].xs.length - f[i].heads);
            }
            const heard = f.findIndex ((frame) => frame.heads > 0);
            return { first: w.first, shownFrames: shown && heard >= 0 ? f.indexOf (shown) - heard : -1, moved, wrapped, most,
                     heads: w.last ? w.last.heads.length : 0, reads: w.reads };
        })()))js").toString());
    };
    ASSERT_TRUE (pumpUntil ([&] { return (bool) summary()["wrapped"]; })) << juce::JSON::toString (summary());
    pumpFor (1000);
    const auto held = summary();
    EXPECT_GE ((int) held["shownFrames"], 0);
    EXPECT_LE ((int) held["shownFrames"], 2) << "drawn at the next animation frame, not the next message";
    EXPECT_TRUE ((bool) held["moved"]) << "the head moves between messages";
    EXPECT_EQ ((int) held["heads"], 2) << "a head of each layer";
    EXPECT_LE ((int) held["most"], 0) << "no line beyond layer a's heads";
    EXPECT_EQ ((int) held["reads"], 0) << "layout read inside an animation frame";
    page ("__d.w.undo.forEach ((undo) => undo()); 0");

    for (const int zoom : { 100, 150, 200 })
    {
        ASSERT_TRUE (zoomTo (zoom));
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "display-playheads-" + juce::String (zoom));
    }
    ASSERT_TRUE (zoomTo (100));

    renderer.held = false;
    ASSERT_TRUE (pumpUntil ([] { return (bool) window->evaluate ("__d.w.last.heads.length === 0"); }));
    ASSERT_TRUE (window->waitForDrawing());
    EXPECT_FALSE ((bool) page (R"js(
        const canvas = document.getElementById ("phc");
        canvas.getContext ("2d").getImageData (0, 0, canvas.width, canvas.height).data.some ((v) => v !== 0))js"));
    page ("__d.w.stopped = true; 0");
    renderer.rendering = false;
    setNormalised ("release", parameter ("release").getDefaultValue());
}
} // namespace
