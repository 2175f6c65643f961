#include "DisplayTexts.h"
#include "PageSuite.h"
#include "RenderThread.h"
#include "Screenshot.h"

#include <gtest/gtest.h>

// The display's sound views in the real editor's web view: their readings with the default
// sound, the amp view's release drag, and the live dots of the filter envelope and the LFO while
// a render thread plays notes.
namespace
{
using fixtures::pumpFor;
using fixtures::pumpUntil;

// The page's side: switching views through the panels, pointer events at plot positions, the
// reading, and the overlay's live lines (columns drawn at both y 30 and y 90, which only a line
// over the full height is).
const char* const pageHelpers = R"js(
window.__s = window.__s || (() => {
  const s = {};
  const press = (element) => {
    const box = element.getBoundingClientRect();
    const at = { bubbles: true, button: 0, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
    element.dispatchEvent (new PointerEvent ("pointerdown", at));
    element.dispatchEvent (new PointerEvent ("pointerup", at));
    element.click();
  };
  const tabs = { filter: ["p-filter", "filter"], fenv: ["p-filter", "env"], flfo: ["p-filter", "lfo"], delay: ["fx", "delay"], reverb: ["fx", "reverb"] };
  s.show = (view) => press (view === "amp" ? document.querySelector ("#p-amp .title")
      : document.querySelector ("#" + tabs[view][0] + " .tab[data-tab='" + tabs[view][1] + "']"));
  s.plot = document.getElementById ("plot");
  s.pointer = (type, x, y) => {
    const box = s.plot.getBoundingClientRect(), k = box.width / 584;
    s.plot.dispatchEvent (new PointerEvent (type, { bubbles: true, cancelable: true, button: 0, buttons: 1, pointerId: 1,
        isPrimary: true, clientX: box.left + x * k, clientY: box.top + y * k }));
  };
  s.reading = () => document.getElementById ("capr").textContent;
  s.pixel = (x, y) => {
    const canvas = document.querySelector ("#vstat canvas"), k = canvas.width / 584;
    const p = canvas.getContext ("2d").getImageData (Math.round (x * k), Math.round (y * k), 1, 1).data;
    return "#" + [0, 1, 2].map ((i) => p[i].toString (16).padStart (2, "0")).join ("");
  };
  // The view's canvas over a design rectangle, a whole cell at a time: the colours seen, and the
  // cells that hold a colour outside the theme or more than one colour.
  s.cells = (x0, x1, y0, y1) => {
    const canvas = document.querySelector ("#vstat canvas"), k = canvas.width / 584, cell = Math.max (1, Math.round (k));
    const data = canvas.getContext ("2d").getImageData (0, 0, canvas.width, canvas.height).data;
    const theme = ["screen", "signal", "selected"].map (s.colour);
    const seen = new Set();
    let odd = 0;
    const colourAt = (x, y) => { const i = 4 * (y * canvas.width + x); return "#" + [0, 1, 2].map ((c) => data[i + c].toString (16).padStart (2, "0")).join (""); };
    for (let y = Math.ceil (y0 * k / cell) * cell; y + cell <= Math.round (y1 * k); y += cell)
      for (let x = Math.ceil (x0 * k / cell) * cell; x + cell <= Math.round (x1 * k); x += cell) {
        const inCell = new Set();
        for (let dy = 0; dy < cell; dy++)
          for (let dx = 0; dx < cell; dx++) inCell.add (colourAt (x + dx, y + dy));
        inCell.forEach ((c) => seen.add (c));
        if (inCell.size > 1 || ! theme.includes ([...inCell][0])) odd++;
      }
    return { odd, seen: [...seen].map ((c) => theme.indexOf (c)).sort().join() };
  };
  s.colour = (name) => getComputedStyle (document.documentElement).getPropertyValue ("--plugin-" + name).trim().toLowerCase();
  s.lines = () => {
    const canvas = document.getElementById ("phc"), k = canvas.width / 584, context = canvas.getContext ("2d");
    const a = context.getImageData (0, Math.round (30 * k), canvas.width, 1).data;
    const b = context.getImageData (0, Math.round (90 * k), canvas.width, 1).data;
    const xs = [];
    for (let x = 0; x < canvas.width; x++)
      if (a[4 * x + 3] > 0 && b[4 * x + 3] > 0 && (x === 0 || a[4 * x - 1] === 0 || b[4 * x - 1] === 0)) xs.push (Math.round (x / k));
    return xs;
  };
  // The pre-delay line's ground on the view's canvas: the colours in the columns either side of
  // the line, and those of the line's own column.
  s.predelay = () => {
    const canvas = document.querySelector ("#vstat canvas"), k = canvas.width / 584, context = canvas.getContext ("2d");
    const label = [...document.querySelectorAll ("#vlab > span")].find ((e) => e.textContent === "predelay");
    const hexes = (x, y, w, h) => {
      const data = context.getImageData (x, y, w, h).data, seen = new Set();
      for (let i = 0; i < data.length; i += 4) seen.add ("#" + [0, 1, 2].map ((c) => data[i + c].toString (16).padStart (2, "0")).join (""));
      return [...seen].sort().join();
    };
    // Down to the low cut's line, which runs right from the pre-delay's (10 above its label).
    const cut = [...document.querySelectorAll ("#vlab > span")].find ((e) => e.textContent === "lowcut");
    const px = parseFloat (label.style.left) - 3, rows = Math.floor ((parseFloat (cut.style.top) + 9) * k);
    const column = (x) => hexes (Math.floor (x * k), 0, 1, rows);
    return { left: column (px - 0.5), right: column (px + 1.5), line: column (px + 0.5) };
  };
  return s;
})();
0)js";

class SoundViewsViewTest : public fixtures::PageSuite<SoundViewsViewTest>
{
protected:
    static void SetUpTestSuite() { openDemoPage (pageHelpers); }

    static void TearDownTestSuite() { closePage(); }

    static juce::String show (const juce::String& view)
    {
        page ("__s.show ('" + view + "'); 0");
        EXPECT_TRUE (window->waitForDrawing());
        return page ("__s.reading()").toString();
    }

    static juce::String dotted (const char* text) { return juce::String (text).replace (" | ", juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))); }
};

// With the default sound every view reads exactly; screenshots of all six at 100, 150, 200 %.
TEST_F (SoundViewsViewTest, DefaultReadingsAndScreenshots)
{
    const std::vector<std::pair<const char*, const char*>> views {
        { "filter", "21.6 khz, no sweep | 24 db/oct | res 0.00" },
        { "fenv", "amount 0: no sweep | attack 0 ms | decay 2.00 s" },
        { "flfo", "depth 0: no movement | rate 0.25 hz (4.00 s) | sine" },
        { "amp", "attack 1.00 s | held while the key is down | release 5.00 s to -90 db" },
        { "delay", "375 ms | feedback 35 % | tone 6.00 khz | mix 30 %" },
        { "reverb", "size 81.3 | predelay 10 ms | decay 8.60 s | damping 0.70 | lowcut 100 hz" },
    };
    for (const auto& [view, reading] : views)
        EXPECT_EQ (show (view), dotted (reading)) << view;

    // A sweep, a swing and a resonant 2-pole filter to see in the pictures.
    setPlain ("cutoff", 1000.0f);
    setPlain ("filter_env", 2.0f);
    setPlain ("filter_attack", 300.0f);
    setPlain ("lfo_depth", 1.0f);
    setPlain ("resonance", 0.4f);
    ASSERT_TRUE (window->waitForDrawing());
    EXPECT_EQ (show ("filter"), dotted ("4.00 khz to 1.00 khz in 2.00 s | lfo 1.00 oct at 0.25 hz | 24 db/oct"));
    for (const int zoom : { 100, 150, 200 })
    {
        ASSERT_TRUE (zoomTo (zoom));
        for (const auto& entry : views)
        {
            show (entry.first);
            fixtures::saveArtefact (fixtures::grabWindow (window->editor()), juce::String ("soundview-") + entry.first + "-" + juce::String (zoom));
        }
    }
    ASSERT_TRUE (zoomTo (100));
    for (const auto* id : { "cutoff", "filter_env", "filter_attack", "lfo_depth", "resonance" })
        setNormalised (id, parameter (id).getDefaultValue());
    pumpFor (100);
}

// The canvas read back at 100 and 200 % in whole cells, away from the strokes and the faint
// grids: the filter's dithered sweep (between x 2 and 2.5 khz), the filter envelope's checker
// under its curve, the delay's first echo with its dithered top, and the reverb map left of its
// edge hold only theme colours, each cell one colour.
TEST_F (SoundViewsViewTest, CheckersDithersAndTheReverbMapAreWholeCellsOfThemeColours)
{
    setPlain ("cutoff", 1000.0f);
    setPlain ("filter_env", 2.0f);
    ASSERT_TRUE (window->waitForDrawing());
    struct Area { const char* view; float x0, x1, y0, y1; const char* seen; };
    // Colours by theme index: 0 screen, 1 signal, 2 selected.
    for (const Area& area : { Area { "filter", 400, 414, 40, 80, "0,1" }, Area { "fenv", 30, 100, 38, 58, "0,2" },
                              Area { "delay", 72, 82, 0, 120, "0,1" }, Area { "reverb", 24, 280, 0, 120, "0,1" } })
        for (const int zoom : { 100, 200 })
        {
            SCOPED_TRACE (juce::String (area.view) + " at " + juce::String (zoom));
            ASSERT_TRUE (zoomTo (zoom));
            show (area.view);
            const auto cells = juce::JSON::parse (page ("JSON.stringify (__s.cells (" + juce::String (area.x0) + ", " + juce::String (area.x1)
                                                        + ", " + juce::String (area.y0) + ", " + juce::String (area.y1) + "))").toString());
            EXPECT_EQ ((int) cells["odd"], 0);
            EXPECT_EQ (cells["seen"].toString(), area.seen);
        }
    ASSERT_TRUE (zoomTo (100));
    for (const auto* id : { "cutoff", "filter_env" })
        setNormalised (id, parameter (id).getDefaultValue());
    pumpFor (100);
}

// The amp view at its extremes keeps its axis texts apart; with 5 s of attack and 10 ms of
// release "held" moves left of "r 10 ms", and the held point and the release end both stand at
// x 580 (their hollow middles there), whole inside the plot. Screenshots of that at 100 and 200 %.
TEST_F (SoundViewsViewTest, AmpViewAtItsExtremesKeepsItsTextsApartAndTheReleaseEndRightOfTheHeldPoint)
{
    show ("amp");
    for (const auto& [attack, release] : std::vector<std::pair<float, float>> { { 1.0f, 10.0f }, { 1.0f, 20000.0f }, { 5000.0f, 20000.0f }, { 5000.0f, 10.0f } })
    {
        SCOPED_TRACE (juce::String (attack) + " ms and " + juce::String (release) + " ms");
        setPlain ("attack", attack);
        setPlain ("release", release);
        const auto reading = juce::String ("release ") + (release < 1000.0f ? juce::String ((int) release) + " ms" : "20.0 s");
        ASSERT_TRUE (pumpUntil ([&] { return window->evaluate ("__s.reading()").toString().contains (reading); }));
        EXPECT_EQ (fixtures::displayTextsCloserThan (*window, 4.0).toString(), "");
    }
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        const auto screen = page ("__s.colour ('screen')").toString(), signal = page ("__s.colour ('signal')").toString();
        EXPECT_EQ (page ("__s.pixel (580, 4)").toString(), screen) << "the held point's middle";
        EXPECT_EQ (page ("__s.pixel (580, 116)").toString(), screen) << "the release end's middle";
        EXPECT_EQ (page ("__s.pixel (583, 116)").toString(), signal) << "the release end's right edge";
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "soundview-amp-longest-attack-" + juce::String (zoom));
    }
    ASSERT_TRUE (zoomTo (100));
    for (const auto* id : { "attack", "release" })
        setNormalised (id, parameter (id).getDefaultValue());
}

// The pre-delay's line and label keep a ground of their own over the reverb's densest dither: with
// the default sound and with the reverbs of the factory presets "Fog Bank" (80 ms) and "Ghost
// Light" (120 ms, 15 s, mix 80 %), the canvas under the label's text and in the columns either side
// of the line holds only plugin-screen, and the line's dots show, at 100 and 200 %.
TEST_F (SoundViewsViewTest, PredelayLineAndLabelStandOnAGroundOfTheirOwn)
{
    show ("reverb");
    struct Reverb { const char* name; float predelay, decay, mix; };
    for (const Reverb& reverb : { Reverb { "default", 10.0f, 8.6f, 50.0f }, Reverb { "fog-bank", 80.0f, 10.0f, 40.0f },
                                  Reverb { "ghost-light", 120.0f, 15.0f, 80.0f } })
    {
        setPlain ("rev_predelay", reverb.predelay);
        setPlain ("rev_decay", reverb.decay);
        setPlain ("rev_mix", reverb.mix);
        const auto reading = "predelay " + juce::String ((int) reverb.predelay) + " ms";
        ASSERT_TRUE (pumpUntil ([&] { return window->evaluate ("__s.reading()").toString().contains (reading); }));
        for (const int zoom : { 100, 200 })
        {
            SCOPED_TRACE (juce::String (reverb.name) + " at " + juce::String (zoom));
            ASSERT_TRUE (zoomTo (zoom));
            const auto screen = page ("__s.colour ('screen')").toString(), signal = page ("__s.colour ('signal')").toString();
            const auto ground = juce::JSON::parse (page ("JSON.stringify (__s.predelay())").toString());
            EXPECT_EQ (fixtures::coloursUnderLabel (*window, "predelay").toString(), screen);
            EXPECT_EQ (ground["left"].toString(), screen);
            EXPECT_EQ (ground["right"].toString(), screen);
            EXPECT_EQ (ground["line"].toString(), screen + "," + signal);
            if (reverb.name != juce::String ("fog-bank"))
                fixtures::saveArtefact (fixtures::grabWindow (window->editor()), juce::String ("soundview-reverb-predelay-") + reverb.name + "-" + juce::String (zoom));
        }
        ASSERT_TRUE (zoomTo (100));
    }
    for (const auto* id : { "rev_predelay", "rev_decay", "rev_mix" })
        setNormalised (id, parameter (id).getDefaultValue());
}

// The release end (at x 580 with the default envelope) dragged to x 400: the scale stays while
// the point is held, so the release becomes (400 - 197.3) / (464 / 6) s and the filled point
// stands under the pointer; one undo step on "release"; released, the envelope refits.
TEST_F (SoundViewsViewTest, AmpReleaseDragKeepsTheScaleUntilReleased)
{
    show ("amp");
    processor->kit.history.clear();
    page ("__s.pointer ('pointerdown', 580, 116); __s.pointer ('pointermove', 400, 116); 0");
    ASSERT_TRUE (window->waitForDrawing());
    const double s = 464.0 / 6.0;
    EXPECT_NEAR (plain ("release"), (400.0 - (24.0 + s + 96.0)) / s * 1000.0, 15.0);
    EXPECT_EQ (page ("__s.pixel (400, 116)").toString(), page ("__s.colour ('selected')").toString()) << "the held point's middle";
    page ("__s.pointer ('pointerup', 400, 116); 0");
    ASSERT_TRUE (window->waitForDrawing());
    EXPECT_EQ (page ("__s.pixel (400, 116)").toString(), page ("__s.colour ('screen')").toString()) << "refitted";
    EXPECT_EQ (page ("__s.pixel (580, 112)").toString(), page ("__s.colour ('signal')").toString()) << "the release end at the right again";
    expectOneUndoStep ("release", 5000.0f);
}

// Notes held by the render thread: "fenv" shows a moving dot per voice that settles at the end
// of the decay; "flfo" a dot that holds still 100 ms after the rendering stops and starts a new
// sweep from the left when it resumes.
TEST_F (SoundViewsViewTest, LiveDotsOfTheEnvelopesAndTheLfo)
{
    setPlain ("filter_env", 2.0f);
    setPlain ("filter_decay", 1000.0f);
    setPlain ("lfo_depth", 1.0f);
    setPlain ("lfo_rate", 1.0f);
    setPlain ("release", 10.0f);
    show ("fenv");
    fixtures::RenderThread renderer (*processor, { 60, 64, 67 });
    renderer.held = true;
    // The span is 2 s (1.1 s needed): the end of the decay lies at x 304.
    ASSERT_TRUE (pumpUntil ([] { return (int) window->evaluate ("__s.lines().length") >= 1; }));
    const auto first = page ("__s.lines()[0]").toString();
    EXPECT_TRUE (pumpUntil ([&] { return window->evaluate ("__s.lines()[0]").toString() != first; })) << "the dot moves";
    ASSERT_TRUE (pumpUntil ([] { return window->evaluate ("__s.lines().join()").toString() == "304"; }))
        << window->evaluate ("__s.lines().join()").toString();

    show ("flfo");
    ASSERT_TRUE (pumpUntil ([] { return (int) window->evaluate ("__s.lines().length") == 1; }));
    // Once the last block's LFO has been sent and the page has had 100 ms (three ticks) to settle.
    ASSERT_TRUE (renderer.stop());
    ASSERT_TRUE (window->passTicks (6) && window->waitForDrawing());
    const auto stopped = page ("__s.lines().join()").toString();
    ASSERT_TRUE (window->passTicks (9) && window->waitForDrawing());
    EXPECT_EQ (page ("__s.lines().join()").toString(), stopped) << "the dot holds still";
    renderer.rendering = true;
    ASSERT_TRUE (pumpUntil ([] { return (int) window->evaluate ("__s.lines()[0] ?? 999") < 40; }))
        << "a new sweep from the left; the dot stood at " << stopped;
    renderer.held = false;
    pumpFor (100);
    renderer.rendering = false;
    for (const auto* id : { "filter_env", "filter_decay", "lfo_depth", "lfo_rate", "release" })
        setNormalised (id, parameter (id).getDefaultValue());
}
} // namespace
