#include "EditorWindow.h"
#include "PageSuite.h"
#include "Screenshot.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// The look "morvask" in the real editor's web view: its canvases read back cell by cell at each
// zoom, its buttons' states, and the window as the X server shows it.
namespace
{
using fixtures::EditorWindow;
using Pixels = std::set<std::pair<int, int>>;

const auto ink = juce::Colours::black;
const auto ground = juce::Colour (0xffb5bab5);
const auto panel = juce::Colour (0xffeeefe8);

// The page's side of the tests: a scratch element over the window and a canvas's pixels as ink
// and panel-coloured points (anything else is only counted).
const char* const pageHelpers = R"js(
window.__look = window.__look || (() => {
  const l = {};
  l.scratch = () => {
    let area = document.getElementById ("look-scratch");
    if (! area) {
      area = document.createElement ("div");
      area.id = "look-scratch";
      Object.assign (area.style, { position: "fixed", left: "40px", top: "40px", zIndex: "1000", padding: "10px", background: "#fff" });
      document.body.append (area);
    }
    const element = document.createElement ("div");
    area.replaceChildren (element);
    return element;
  };
  l.pixels = (canvas) => {
    const { width, height } = canvas;
    const data = canvas.getContext ("2d").getImageData (0, 0, width, height).data;
    const out = { width, height, cssWidth: canvas.style.width, ink: [], panel: [], other: 0 };
    for (let i = 0; i < width * height; i++) {
      const [r, g, b, a] = data.subarray (4 * i, 4 * i + 4);
      const at = [i % width, Math.floor (i / width)];
      if (a === 0) continue;
      if (a === 255 && r === 0 && g === 0 && b === 0) out.ink.push (at);
      else if (a === 255 && r === 0xee && g === 0xef && b === 0xe8) out.panel.push (at);
      else out.other++;
    }
    return out;
  };
  l.shadowOf = (element) => element.querySelector (":scope > .quv-shadow:not(.quv-dither)");
  l.ditherOf = (element) => element.querySelector (":scope > .quv-dither");
  l.pointer = (element, type) => element.dispatchEvent (new PointerEvent (type,
      { bubbles: true, cancelable: true, button: 0, buttons: 1, pointerId: 1, isPrimary: true }));
  return l;
})();
0)js";

Pixels pixelsIn (const juce::var& list)
{
    Pixels points;
    for (const auto& point : *list.getArray())
        points.insert ({ (int) point[0], (int) point[1] });
    return points;
}

int cellOf (double scale) { return std::max (1, (int) std::lround (scale)); }

// The square checker shadow of a width x height box at a scale, as the canvas's pixels: the
// checker's cells (column + row even) whose middles lie in the band right of and below the box.
Pixels squareShadow (int width, int height, int depth, double scale)
{
    const auto cell = cellOf (scale);
    const auto canvasWidth = (int) std::lround ((width + depth) * scale);
    const auto canvasHeight = (int) std::lround ((height + depth) * scale);
    Pixels points;
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
        {
            const int col = x / cell, row = y / cell;
            const double mx = (col + 0.5) * cell / scale, my = (row + 0.5) * cell / scale;
            const bool right = mx >= width && mx < width + depth && my >= depth && my < height + depth;
            const bool below = my >= height && my < height + depth && mx >= depth && mx < width + depth;
            if ((col + row) % 2 == 0 && (right || below))
                points.insert ({ x, y });
        }
    return points;
}

class LookViewTest : public fixtures::PageSuite<LookViewTest>
{
protected:
    void SetUp() override
    {
        PageSuite::SetUp();
        if (HasFatalFailure())
            return;
        window->evaluate (pageHelpers);
    }

    void TearDown() override
    {
        window->evaluate ("document.getElementById ('look-scratch')?.remove(); 0");
        EXPECT_TRUE (window->zoomTo (100));
    }

    // The window as the X server shows it once two grabs a drawing apart agree: a window that
    // has just changed its size may still be moving on the screen.
    static juce::Image settledShot()
    {
        auto shot = fixtures::grabWindow (window->editor());
        for (int tries = 0; tries < 10; ++tries)
        {
            EXPECT_TRUE (window->waitForDrawing());
            auto next = fixtures::grabWindow (window->editor());
            if (sameImages (shot, next))
                break;
            shot = next;
        }
        return shot;
    }

    static bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Runs page script that yields JSON text; a script that throws fails the test.
    static juce::var page (const juce::String& script)
    {
        const auto result = window->evaluate ("try { " + script + " } catch (e) { 'thrown: ' + e + ' ' + e.stack }").toString();
        EXPECT_FALSE (result.startsWith ("thrown")) << result;
        return juce::JSON::parse (result);
    }
};

// Each panel's shadow canvas holds exactly the checker cells of its band in ink and nothing else.
TEST_F (LookViewTest, PanelShadowsHoldExactlyTheirCellsAtEveryZoom)
{
    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto panels = page (R"js(JSON.stringify ([...document.querySelectorAll (".pan")].map ((p) =>
            ({ id: p.id || p.className, width: p.offsetWidth, height: p.offsetHeight, pixels: __look.pixels (__look.shadowOf (p)) }))))js");
        ASSERT_EQ (panels.size(), 7);
        for (const auto& one : *panels.getArray())
        {
            SCOPED_TRACE (one["id"].toString());
            const auto& pixels = one["pixels"];
            const int width = one["width"], height = one["height"];
            EXPECT_EQ ((int) pixels["width"], (int) std::lround ((width + 3) * zoom / 100.0));
            EXPECT_EQ (pixels["cssWidth"].toString(), juce::String (width + 3) + "px");
            EXPECT_EQ (pixelsIn (pixels["ink"]), squareShadow (width, height, 3, zoom / 100.0));
            EXPECT_EQ (pixels["panel"].size(), 0);
            EXPECT_EQ ((int) pixels["other"], 0);
        }
    }
}

// A disabled look button: no shadow, a dither over half its pixels, full opacity; enabling it
// brings the shadow back before the next frame.
TEST_F (LookViewTest, DisabledButtonIsDitheredWithoutShadowUntilEnabled)
{
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        // Mutation records arrive as microtasks: each state is read by a script of its own.
        page (R"js(
            const button = document.createElement ("button");
            __look.scratch().append (button);
            QUV.toggle (button, "lfo_sync");
            button.disabled = true;
            window.__button = button;
            0)js");
        const auto disabled = page (R"js(
            const button = __button;
            JSON.stringify ({ shadow: __look.pixels (__look.shadowOf (button)), dither: __look.pixels (__look.ditherOf (button)),
                              shown: getComputedStyle (__look.ditherOf (button)).display, opacity: getComputedStyle (button).opacity,
                              cursor: getComputedStyle (button).cursor }))js");
        EXPECT_EQ (disabled["shadow"]["ink"].size(), 0);
        EXPECT_NE (disabled["shown"].toString(), "none");
        EXPECT_EQ (disabled["opacity"].toString(), "1");
        EXPECT_EQ (disabled["cursor"].toString(), "default");

        const auto& dither = disabled["dither"];
        const int width = dither["width"], height = dither["height"], cell = cellOf (zoom / 100.0);
        Pixels sameParity;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x / cell + y / cell) % 2 == 0)
                    sameParity.insert ({ x, y });
        EXPECT_EQ (pixelsIn (dither["panel"]), sameParity);
        EXPECT_NEAR ((double) sameParity.size() / (width * height), 0.5, 0.02);
        EXPECT_EQ (dither["ink"].size(), 0);
        EXPECT_EQ ((int) dither["other"], 0);

        // The shadow is redrawn from a mutation record, a microtask: before any frame.
        window->evaluate (R"js(
            window.__enabled = null;
            let framed = false;
            requestAnimationFrame (() => framed = true);
            __button.disabled = false;
            queueMicrotask (() => window.__enabled = JSON.stringify ({ framed, ink: __look.pixels (__look.shadowOf (__button)).ink.length,
                                                                       shown: getComputedStyle (__look.ditherOf (__button)).display }));
            0)js");
        const auto enabled = juce::JSON::parse (window->evaluate ("window.__enabled").toString());
        EXPECT_FALSE ((bool) enabled["framed"]);
        EXPECT_GT ((int) enabled["ink"], 0);
        EXPECT_EQ (enabled["shown"].toString(), "none");
    }
}

// A press sinks the button 2 pixels and shrinks its shadow to 1; up, cancel or leaving restore both.
TEST_F (LookViewTest, PressedButtonSinksAndItsShadowShrinksUntilReleased)
{
    for (const auto& [zoom, release] : { std::pair (100, "pointerup"), std::pair (100, "pointercancel"),
                                         std::pair (100, "pointerleave"), std::pair (200, "pointerleave") })
    {
        SCOPED_TRACE (juce::String (zoom) + " " + release);
        ASSERT_TRUE (window->zoomTo (zoom));
        // The class changes reach the shadow as microtasks: each state is read by a script of its own.
        page (R"js(
            const button = document.createElement ("button");
            __look.scratch().append (button);
            QUV.toggle (button, "lfo_sync");
            window.__press = { button, seen: {} };
            __press.state = () => {
                const pixels = __look.pixels (__look.shadowOf (button));
                const box = button.getBoundingClientRect();
                return { left: box.left, top: box.top, css: pixels.cssWidth, right: Math.max (...pixels.ink.map (([x]) => x)),
                         width: button.offsetWidth };
            };
            0)js");
        page ("__press.seen.before = __press.state(); __look.pointer (__press.button, 'pointerdown'); 0");
        page (juce::String ("__press.seen.pressed = __press.state(); __look.pointer (__press.button, '") + release + "'); 0");
        const auto seen = page ("__press.seen.after = __press.state(); JSON.stringify (__press.seen)");
        const auto scale = zoom / 100.0;
        const int width = seen["before"]["width"];
        EXPECT_EQ ((double) seen["pressed"]["left"] - (double) seen["before"]["left"], 2 * scale);
        EXPECT_EQ ((double) seen["pressed"]["top"] - (double) seen["before"]["top"], 2 * scale);
        EXPECT_EQ (seen["before"]["css"].toString(), juce::String (width + 3) + "px");
        EXPECT_EQ (seen["pressed"]["css"].toString(), juce::String (width + 1) + "px");
        EXPECT_LT ((int) seen["pressed"]["right"], (int) std::lround ((width + 1) * scale));
        EXPECT_GE ((int) seen["before"]["right"], (int) std::lround ((width + 2) * scale));
        EXPECT_EQ (juce::JSON::toString (seen["after"]), juce::JSON::toString (seen["before"]));
    }
}

// The strip, not the row, carries the shadow: new choice texts rebuild the options and keep it.
TEST_F (LookViewTest, RebuildingAChoiceKeepsItsStripsShadow)
{
    const auto seen = page (R"js(
        const container = __look.scratch();
        const state = QUV.choice (container, "lfo_shape");
        const strip = container.querySelector (".quv-choice-strip");
        const shadow = __look.shadowOf (strip);
        const before = __look.pixels (shadow).ink.length;
        // The state is the page's one object for the parameter: its own choices come back at the end.
        const own = state.properties;
        state.properties = { ...own, choices: ["one", "two"] };
        state.propertiesChangedEvent.callListeners();
        const row = strip.querySelector (".quv-choice-row");
        const seen = JSON.stringify ({ before, kept: __look.shadowOf (strip) === shadow, after: __look.pixels (shadow).ink.length,
                          options: [...row.children].map ((e) => e.tagName + " " + e.textContent),
                          label: getComputedStyle (container.querySelector (".quv-label")).display,
                          look: container.classList.contains ("quv-look-choice") });
        state.properties = own;
        state.propertiesChangedEvent.callListeners();
        seen)js");
    EXPECT_GT ((int) seen["before"], 0);
    EXPECT_TRUE ((bool) seen["kept"]);
    EXPECT_GT ((int) seen["after"], 0);
    EXPECT_EQ (juce::JSON::toString (seen["options"], true), R"(["BUTTON one", "BUTTON two"])");
    EXPECT_EQ (seen["label"].toString(), "none");
    EXPECT_TRUE ((bool) seen["look"]);
}

// The look's knob: disc first (its SVG inside, d x d), no name line under "value", the dot on its
// arm; options it doesn't know throw before anything is built.
TEST_F (LookViewTest, KnobTakesTheLooksFormAndItsDotFollowsTheValue)
{
    auto& rate = *processor->parameters.getParameter ("lfo_rate");
    rate.setValueNotifyingHost (0.5f);
    const auto seen = page (R"js(
        const container = __look.scratch();
        QUV.knob (container, "lfo_rate", { size: "small", under: "value" });
        const dot = container.querySelector (".quv-dot");
        const refused = (options) => { const empty = document.createElement ("div");
            try { QUV.knob (empty, "lfo_rate", options); return "built"; } catch (e) { return e.message + " " + empty.childElementCount; } };
        JSON.stringify ({ children: [...container.children].map ((e) => e.className), classes: container.className,
                          size: container.style.getPropertyValue ("--quv-knob-size"), width: container.offsetWidth,
                          disc: container.firstElementChild.querySelector ("svg").getAttribute ("viewBox"),
                          dot: [Number (dot.getAttribute ("cx")), Number (dot.getAttribute ("cy"))],
                          shadow: __look.pixels (__look.shadowOf (container.firstElementChild)).ink.length,
                          refused: [refused ({ size: "big" }), refused ({ under: "name" })] }))js");
    EXPECT_EQ (juce::JSON::toString (seen["children"], true), R"(["quv-knob-disc", "quv-value"])");
    EXPECT_EQ (seen["classes"].toString(), "quv-knob quv-look-knob quv-knob-small");
    EXPECT_EQ (seen["size"].toString(), "40px");
    EXPECT_EQ ((int) seen["width"], 40);
    EXPECT_EQ (seen["disc"].toString(), "0 0 40 40");
    EXPECT_NEAR ((double) seen["dot"][0], 20.0, 1e-6);
    EXPECT_NEAR ((double) seen["dot"][1], 11.0, 1e-6);
    EXPECT_GT ((int) seen["shadow"], 0);
    EXPECT_EQ (juce::JSON::toString (seen["refused"], true),
               R"(["QUV.knob: size is 'standard' or 'small', not \"big\" 0", "QUV.knob: under is 'value' or 'name+value', not \"name\" 0"])");
    rate.setValueNotifyingHost (rate.getDefaultValue());
}

// The window as the X server shows it at 100, 150 and 200 %: each panel's shadow band holds only
// ink and ground in the checker (1-pixel cells at 100 %, 2-pixel cells above), its 2-pixel border
// is pure ink between ground and panel colour, and the ground's dots stand 4 design pixels apart.
TEST_F (LookViewTest, ScreenshotsShowExactShadowsBordersAndGround)
{
    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto shot = settledShot();
        fixtures::saveArtefact (shot, "look-" + juce::String (zoom));
        ASSERT_EQ (shot.getWidth(), 936 * zoom / 100);

        const auto scale = zoom / 100.0;
        const auto cell = cellOf (scale);
        const auto pitch = 4 * scale; // the ground's dots, in screen pixels (whole at these zooms)
        const auto groundAt = [&] (int x, int y) {
            return std::fmod (x, pitch) < cell && std::fmod (y, pitch) < cell ? ink : ground;
        };

        // The window's padding holds nothing but the ground.
        for (int y = 0; y < (int) (16 * scale); ++y)
            for (int x = 0; x < (int) (16 * scale); ++x)
                ASSERT_EQ (shot.getPixelAt (x, y), groundAt (x, y)) << x << ", " << y;

        const auto panels = page (R"js(JSON.stringify ([...document.querySelectorAll (".pan")].map ((p) => {
            const box = p.getBoundingClientRect();
            return [p.id || p.className, box.left, box.top, box.right, box.bottom];
        })))js");
        ASSERT_EQ (panels.size(), 7);
        for (const auto& one : *panels.getArray())
        {
            SCOPED_TRACE (one[0].toString());
            const int left = (int) (double) one[1], top = (int) (double) one[2], right = (int) (double) one[3], bottom = (int) (double) one[4];
            ASSERT_EQ ((double) left, (double) one[1]) << "a panel lies on whole screen pixels";

            // The band's whole cells: the checker (counted from the panel's corner) over the ground.
            const auto depth = (int) std::floor (3 * scale);
            const auto expectBand = [&] (int x, int y) {
                const auto shadow = ((x - left) / cell + (y - top) / cell) % 2 == 0;
                ASSERT_EQ (shot.getPixelAt (x, y), shadow ? ink : groundAt (x, y)) << x << ", " << y;
            };
            for (int y = top + depth + 1; y < bottom + depth; ++y)
                for (int x = right; x < right + depth; ++x)
                    expectBand (x, y);
            for (int y = bottom; y < bottom + depth; ++y)
                for (int x = left + depth + 1; x < right + depth; ++x)
                    expectBand (x, y);

            // The border: pure ink, panel colour inside, ground (or a ground dot) outside; its top
            // looked at near the right end, away from the tabs that stand on a tabbed panel.
            const auto border = (int) (2 * scale);
            const int middle = (top + bottom) / 2, nearRight = right - 1 - 8 * cell;
            for (int k = 0; k < border; ++k)
            {
                EXPECT_EQ (shot.getPixelAt (left + k, middle), ink);
                EXPECT_EQ (shot.getPixelAt (right - 1 - k, middle), ink);
                EXPECT_EQ (shot.getPixelAt (nearRight, top + k), ink);
                EXPECT_EQ (shot.getPixelAt (nearRight, bottom - 1 - k), ink);
            }
            EXPECT_EQ (shot.getPixelAt (left + border, middle), panel);
            EXPECT_EQ (shot.getPixelAt (right - 1 - border, middle), panel);
            EXPECT_EQ (shot.getPixelAt (nearRight, top + border), panel);
            EXPECT_EQ (shot.getPixelAt (nearRight, bottom - 1 - border), panel);
            EXPECT_EQ (shot.getPixelAt (left - 1, middle), groundAt (left - 1, middle));
            EXPECT_EQ (shot.getPixelAt (nearRight, top - 1), groundAt (nearRight, top - 1));
        }
    }
}
} // namespace

namespace
{
// The look's controls side by side, saved as artefacts at 100 and 200 % for the eye (round knob
// faces, shadows right and down, nothing faded when disabled); the standard knob's dot is checked
// on the screen: a round ink dot of radius 4 whose middle is where the value puts it.
TEST_F (LookViewTest, ControlsGalleryShowsRoundCentredKnobDots)
{
    auto& cutoff = *processor->parameters.getParameter ("cutoff");
    cutoff.setValueNotifyingHost (0.0f);
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto dot = page (R"js(
            const area = __look.scratch();
            Object.assign (area.style, { display: "flex", flexWrap: "wrap", gap: "16px", alignItems: "flex-start", width: "600px",
                                         background: getComputedStyle (document.body).getPropertyValue ("--plugin-ground") });
            const put = (tag) => { const e = document.createElement (tag); area.append (e); return e; };
            const knob = put ("div");
            QUV.knob (knob, "cutoff", { size: "standard", under: "name+value" });
            QUV.knob (put ("div"), "resonance", { size: "small", under: "value" });
            QUV.toggle (put ("button"), "lfo_sync", "sync");
            const off = put ("button");
            QUV.toggle (off, "lfo_sync", "off");
            off.disabled = true;
            QUV.choice (put ("div"), "lfo_shape");
            QUV.choice (put ("div"), "lfo_shape", { vertical: true });
            QUV.choice (put ("div"), "lfo_shape", { vertical: true, size: "small" });
            const slider = put ("div");
            slider.style.width = "160px";
            QUV.slider (slider, "balance");
            QUV.stepper (put ("div"), "b_pitch");
            const rule = put ("div");
            Object.assign (rule.style, { width: "2px", height: "40px" });
            QUV.groupRule (rule);
            const disc = knob.querySelector (".quv-knob-disc").getBoundingClientRect();
            const circle = knob.querySelector (".quv-dot");
            const zoom = disc.width / knob.offsetWidth;
            JSON.stringify ([disc.left + zoom * Number (circle.getAttribute ("cx")), disc.top + zoom * Number (circle.getAttribute ("cy")), zoom]))js");
        const auto shot = settledShot();
        fixtures::saveArtefact (shot, "look-controls-" + juce::String (zoom));

        const double x = dot[0], y = dot[1], scale = dot[2];
        EXPECT_NEAR (scale, zoom / 100.0, 1e-9);
        double inkPixels = 0, sumX = 0, sumY = 0;
        const auto reach = (int) std::ceil (6 * scale);
        for (int py = (int) y - reach; py <= (int) y + reach; ++py)
            for (int px = (int) x - reach; px <= (int) x + reach; ++px)
                if (shot.getPixelAt (px, py).getBrightness() < 0.5f)
                {
                    inkPixels += 1;
                    sumX += px + 0.5;
                    sumY += py + 0.5;
                }
        const auto area = juce::MathConstants<double>::pi * 16 * scale * scale;
        EXPECT_NEAR (inkPixels / area, 1.0, 0.2) << "a dot of radius 4";
        EXPECT_NEAR (sumX / inkPixels, x, 0.5);
        EXPECT_NEAR (sumY / inkPixels, y, 0.5);
        // At its minimum the dot stands 21 pixels down-left of the disc's middle, at -135 degrees.
        const auto box = page ("JSON.stringify ((({ left, top, width }) => [left, top, width]) (document.querySelector ('#look-scratch .quv-knob-disc').getBoundingClientRect()))");
        const double middleX = (double) box[0] + (double) box[2] / 2, middleY = (double) box[1] + (double) box[2] / 2;
        EXPECT_NEAR ((x - middleX) / scale, -21 * std::sqrt (0.5), 1e-6);
        EXPECT_NEAR ((y - middleY) / scale, 21 * std::sqrt (0.5), 1e-6);
    }
    cutoff.setValueNotifyingHost (cutoff.getDefaultValue());
}
} // namespace

namespace
{
using fixtures::inkRuns;

// The text face's typed ellipsis, and the look's that cuts a text too long for its box, are three
// dots with blank columns between them at every zoom (the face's own ran together into a grey bar
// at 100 %).
// Screenshots: "look-ellipsis-<zoom>".
TEST_F (LookViewTest, EllipsisIsThreeSeparateDotsAtEveryZoom)
{
    window->evaluate ("window.__faceReady = false; document.fonts.load ('11px \"Share Tech Mono\"', '\\u2026').then (() => window.__faceReady = true); 0");
    ASSERT_TRUE (fixtures::pumpUntil ([] { return window->evaluate ("window.__faceReady").equals (true); }));
    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto boxes = page (R"js(
            const area = __look.scratch();
            Object.assign (area.style, { color: "#000", font: getComputedStyle (document.body).font });
            const typed = document.createElement ("span");
            typed.textContent = "\u2026";
            const cut = document.createElement ("div");
            Object.assign (cut.style, { width: "60px", overflow: "hidden", whiteSpace: "nowrap" });
            area.append (typed, cut);
            QUV.cutText (cut, "abcdefghijklmnopqrstuvwxyz");
            const context = document.createElement ("canvas").getContext ("2d");
            context.font = getComputedStyle (document.body).font;
            const box = (e) => ((r) => [r.left, r.top, r.width, r.height]) (e.getBoundingClientRect());
            JSON.stringify ({ typed: box (typed), cut: box (cut), advance: context.measureText ("\u2026").width }))js");
        EXPECT_EQ ((double) boxes["advance"], 9.0) << "the ellipsis face draws the text face's ellipsis";
        const auto shot = settledShot();
        fixtures::saveArtefact (shot, "look-ellipsis-" + juce::String (zoom));
        const auto area = [] (const juce::var& box) {
            return juce::Rectangle<double> (box[0], box[1], box[2], box[3]).getSmallestIntegerContainer();
        };

        const auto typed = inkRuns (shot, area (boxes["typed"]), juce::Colours::white);
        EXPECT_EQ (typed.size(), 3u) << "a typed ellipsis";

        // The cut text ends in its ellipsis: the last 9 design pixels that hold ink.
        const auto cut = inkRuns (shot, area (boxes["cut"]), juce::Colours::white);
        ASSERT_FALSE (cut.empty());
        const auto end = cut.back().second;
        const auto last = std::count_if (cut.begin(), cut.end(), [&] (const auto& run) { return run.first > end - 9 * zoom / 100; });
        EXPECT_EQ (last, 3) << "a cut text's ellipsis";
    }
}
} // namespace
