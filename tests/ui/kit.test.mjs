// The kit script's arithmetic and rules, free of the DOM: steps, drags, the slider's drawing,
// typed values, zoom, patterns, the presets label and the gesture keeper.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { Gestures, WHEEL_BURST_MS } from "../../src/ui/kit/Gestures.mjs";
import { paintChecker, patternSize } from "../../src/ui/kit/patternPaint.mjs";
import { presetsLabel } from "../../src/ui/kit/presetsLabel.mjs";
import { keyStep, knobDrag, sliderPlacement, stepperRange, toNormalised, typedValue } from "../../src/ui/kit/steps.mjs";
import { bodySize, zoomFromState, zoomRecord } from "../../src/ui/kit/zoomRules.mjs";

const close = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 1e-9, `${what}: ${actual} != ${expected}`);

// Enough of JUCE's slider state for the kit's arithmetic, recording what reaches the editor.
function sliderState(name, properties, scaled) {
  const props = { start: 0, end: 1, skew: 1, interval: 0, label: "", ...properties };
  const log = [];
  return {
    name, properties: props, log,
    getScaledValue: () => scaled,
    getNormalisedValue: () => toNormalised(props, scaled),
    setNormalisedValue: (n) => {
      scaled = props.start + Math.pow(n, 1 / props.skew) * (props.end - props.start);
      log.push(`set ${n}`);
    },
    sliderDragStarted: () => log.push("begin"),
    sliderDragEnded: () => log.push("end"),
  };
}

describe("steps", () => {
  test("an arrow key moves a stepped range by whole intervals, any other by a hundredth (a thousandth fine)", () => {
    const pitch = sliderState("b_pitch", { start: -24, end: 24, interval: 1 }, 0);
    const skewed = sliderState("cutoff", { start: 20, end: 22000, interval: 1, skew: 0.25 }, 1000);
    const depth = sliderState("lfo_depth", { start: 0, end: 100 }, 30);
    for (const [state, dir, fine, expected] of [
      [pitch, 1, false, 25 / 48],
      [pitch, -1, true, 23 / 48],
      [sliderState("b_pitch", { start: -24, end: 24, interval: 1 }, 24), 1, false, 1],
      [skewed, 1, false, Math.pow(981 / 21980, 0.25)],
      [depth, 1, false, 0.31],
      [depth, -1, true, 0.299],
    ])
      close(keyStep(state, dir, fine), expected, `${state.name} ${dir} ${fine}`);
  });

  test("a knob drag counts window pixels: 100 up is half the travel, a twelfth with Shift, clamped", () => {
    for (const [from, startY, y, fine, expected] of [
      [0.25, 500, 400, false, 0.75],
      [0.25, 500, 400, true, 0.25 + 1 / 12],
      [0.75, 100, 300, false, 0],
      [0.9, 300, 200, false, 1],
    ])
      close(knobDrag(from, startY, y, fine), expected, `${from} ${startY}->${y}`);
  });

  test("the slider's thumb starts on an even pixel and its fill on a whole one, the value kept exact", () => {
    for (const scale of [1, 1.25, 1.5, 2])
      for (const length of [97, 120, 203].map((l) => Math.round(l * scale)))
        for (const half of [3, 4.5, 5])
          for (let norm = 0; norm <= 1; norm += 0.013)
            for (const vertical of [false, true]) {
              const at = sliderPlacement(norm, length, half, vertical);
              assert.ok(Number.isInteger((at.thumb - half) / 2), `${scale} ${length} ${half} ${norm}`);
              assert.ok(Number.isInteger(at.fill));
              const where = (vertical ? 1 - norm : norm) * length;
              assert.ok(Math.abs(at.thumb - where) <= 1, "the thumb stays within a pixel of the value");
            }
  });

  test("a typed value: a choice's text ignoring case, else the first number rounded to the step", () => {
    const pitch = stepperRange(sliderState("b_pitch", { start: -24, end: 24, interval: 1 }, 0), null);
    const fine = stepperRange(sliderState("x", { start: 0, end: 10 }, 0), null);
    const shapes = ["Sine", "Triangle", "Saw"];
    for (const [text, range, choices, expected] of [
      ["+3.7 st", pitch, null, 4],
      ["  -12 ", pitch, null, -12],
      ["st", pitch, null, NaN],
      ["", pitch, null, NaN],
      ["2.4", fine, null, 2],
      ["saw", stepperRange(null, shapes), shapes, 2],
      ["1", stepperRange(null, shapes), shapes, 1],
      ["square", stepperRange(null, shapes), shapes, NaN],
    ])
      assert.deepEqual(typedValue(text, range, choices), expected, text);
    assert.deepEqual(stepperRange(null, shapes), { min: 0, max: 2, step: 1 });
  });
});

describe("zoom", () => {
  test("only a zoom window's own steps zoom the page", () => {
    for (const [state, expected] of [
      [{ windowMode: "zoom", zoom: 150 }, 150],
      [{ windowMode: "zoom", zoom: 200 }, 200],
      [{ windowMode: "fixed", zoom: 200 }, 100],
      [{ windowMode: "resizable", zoom: 150 }, 100],
      [{ windowMode: "zoom", zoom: 120 }, 100],
      [{ windowMode: "zoom" }, 100],
    ])
      assert.equal(zoomFromState(state), expected, JSON.stringify(state));
  });

  test("the body keeps the design size in whole pixels; the record's scale counts screen pixels", () => {
    assert.deepEqual(bodySize(1872, 1120, 200), { width: 936, height: 560 });
    assert.deepEqual(bodySize(1404, 840, 150), { width: 936, height: 560 });
    assert.deepEqual(bodySize(1405, 841, 150), { width: 937, height: 561 });
    assert.deepEqual(zoomRecord(150, 2), { zoom: 1.5, devicePixelRatio: 2, scale: 3 });
    assert.deepEqual(zoomRecord(100, undefined), { zoom: 1, devicePixelRatio: 1, scale: 1 });
  });
});

describe("patterns", () => {
  test("sizes and cells are whole screen pixels, never below one", () => {
    assert.deepEqual(patternSize(100, 41, 1, 1.5), { width: 150, height: 62, cell: 2 });
    assert.deepEqual(patternSize(0, 0, 0.2, 1), { width: 1, height: 1, cell: 1 });
    assert.deepEqual(patternSize(10, 10, 3, 2), { width: 20, height: 20, cell: 6 });
  });

  test("the default checker puts the first colour in the top-left and bottom-right cells of each tile", () => {
    const width = 5;
    const pixels = Array.from({ length: 3 }, () => Array(width).fill(""));
    const context = {
      fillStyle: "",
      fillRect(x0, y0, w, h) {
        for (let y = y0; y < Math.min(y0 + h, pixels.length); y++)
          for (let x = x0; x < Math.min(x0 + w, width); x++)
            pixels[y][x] = this.fillStyle;
      },
    };
    paintChecker(context, { width, height: 3, cell: 1 }, ["a", "b"]);
    assert.deepEqual(pixels.map((row) => row.join("")), ["ababa", "babab", "ababa"]);
    paintChecker(context, { width, height: 3, cell: 2 }, ["a", "b"]);
    assert.deepEqual(pixels.map((row) => row.join("")), ["aabba", "aabba", "bbaab"]);
  });
});

test("the presets folder's label follows the platform", () => {
  for (const [platform, agent, expected] of [
    ["MacIntel", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", "Show presets in Finder\u2026"],
    ["Win32", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120.0", "Show presets in Explorer\u2026"],
    ["Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)", "Open presets folder\u2026"],
  ])
    assert.equal(presetsLabel(platform, agent), expected, platform);
});

describe("gestures", () => {
  // Timers that run only when the test moves the clock.
  function clock() {
    let now = 0;
    let next = 1;
    const pending = new Map();
    return {
      setTimeout: (fn, ms) => (pending.set(next, { fn, at: now + ms }), next++),
      clearTimeout: (id) => pending.delete(id),
      advance(ms) {
        now += ms;
        for (const [id, { fn, at }] of [...pending].sort((a, b) => a[1].at - b[1].at))
          if (at <= now && pending.delete(id))
            fn();
      },
    };
  }

  test("a wheel burst is one gesture that ends a while after its last event", () => {
    const timers = clock();
    const gestures = new Gestures(timers);
    const state = sliderState("cutoff", {}, 0.5);
    const wheel = {};
    const fresh = [];
    for (let i = 0; i < 20; i++) {
      fresh.push(gestures.wheel(state, wheel));
      gestures.set(state, wheel, 0.5);
      timers.advance(WHEEL_BURST_MS - 1);
    }
    assert.deepEqual(fresh, [true, ...Array(19).fill(false)]);
    assert.equal(state.log.filter((e) => e === "end").length, 0);
    timers.advance(1);
    assert.deepEqual(state.log.filter((e) => !e.startsWith("set")), ["begin", "end"]);
    assert.equal(state.log.length, 22);
  });

  test("a touch on a parameter with an open gesture ends that one first; the old owner can't end or set the new one", () => {
    const timers = clock();
    const gestures = new Gestures(timers);
    const state = sliderState("attack", {}, 0.5);
    const [wheel, knob, handle] = [{}, {}, {}];
    gestures.wheel(state, wheel);
    gestures.begin(state, knob);
    gestures.set(state, wheel, 0.1);
    timers.advance(WHEEL_BURST_MS);
    gestures.set(state, knob, 0.2);
    gestures.end(state, knob);
    gestures.set(state, handle, 0.3);
    assert.deepEqual(state.log, ["begin", "end", "begin", "set 0.2", "end"]);
  });

  test("leaving the page ends every open gesture, once", () => {
    const timers = clock();
    const gestures = new Gestures(timers);
    const [a, b] = [sliderState("attack", {}, 0), sliderState("release", {}, 0)];
    gestures.wheel(a, {});
    gestures.begin(b, {});
    gestures.endAll();
    timers.advance(WHEEL_BURST_MS);
    assert.deepEqual([a.log, b.log], [["begin", "end"], ["begin", "end"]]);
  });
});
