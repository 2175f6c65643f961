import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { KNOBS, slopeText } from "../../src/ui/plugin/bindings.mjs";
import { fmt } from "../../src/ui/plugin/formats.mjs";
import { syncWord } from "../../src/ui/plugin/syncSwaps.mjs";
import { PANEL_OF_VIEW, pressView, touchView, viewOf } from "../../src/ui/plugin/views.mjs";

describe("formats", () => {
  // [format, value, text]: the tabled cases, then each format's sign, rounding and unit edges.
  const cases = [
    ["hz", 999, "999 hz"], ["hz", 999.6, "1.00 khz"], ["hz", 9994, "9.99 khz"], ["hz", 12000, "12.0 khz"],
    ["hz", 999.49, "999 hz"], ["hz", 999.5, "1.00 khz"], ["hz", 9995, "10.0 khz"], ["hz", 250, "250 hz"],
    ["hz", 22000, "22.0 khz"],
    ["time", 1500, "1.50 s"], ["time", 0, "0 ms"], ["time", 999.4, "999 ms"], ["time", 999.5, "1.00 s"],
    ["time", 9994.9, "9.99 s"], ["time", 9995, "10.0 s"], ["time", 20000, "20.0 s"],
    ["sdb1", -0.04, "0.0 db"], ["sdb1", 3, "+3.0 db"], ["sdb1", 0.04, "0.0 db"], ["sdb1", 0.049, "0.0 db"],
    ["sdb1", 0.06, "+0.1 db"], ["sdb1", -0.06, "-0.1 db"], ["sdb1", -30, "-30.0 db"], ["sdb1", 6, "+6.0 db"],
    ["oct", -0.003, "0.00 oct"], ["oct", 0.003, "0.00 oct"], ["oct", 0.006, "+0.01 oct"], ["oct", -0.006, "-0.01 oct"],
    ["oct", 8, "+8.00 oct"], ["oct", -8, "-8.00 oct"], ["oct", 0, "0.00 oct"],
    ["oct0", 0.004, "0.00 oct"], ["oct0", 0.006, "0.01 oct"], ["oct0", 4, "4.00 oct"],
    ["spct", -33.333, "-33 %"], ["spct", 0.4, "0 %"], ["spct", -0.4, "0 %"], ["spct", 0.5, "+1 %"],
    ["spct", 100, "+100 %"], ["spct", -100, "-100 %"], ["spct", 0, "0 %"],
    ["st", 5, "+5 st"], ["st", -24, "-24 st"], ["st", 0, "0 st"],
    ["pct0", 99.5, "100 %"], ["pct0", 35, "35 %"], ["pct1", 20, "20.0 %"], ["pct1", 99.96, "100.0 %"],
    ["db1", 0, "0.0 db"], ["db1", 23.96, "24.0 db"],
    ["ms0", 10, "10 ms"], ["ms0", 249.6, "250 ms"],
    ["two", 0.7, "0.70"], ["two", 0, "0.00"], ["one", 81.3, "81.3"], ["one", 499.96, "500.0"],
    ["s2", 8.6, "8.60 s"], ["s2", 1, "1.00 s"],
    ["lfo", 0.25, "0.25 hz"], ["lfo", 9.99, "9.99 hz"], ["lfo", 9.995, "10.0 hz"], ["lfo", 10, "10.0 hz"],
    ["lfo", 0.02, "0.02 hz"],
  ];

  test("every format gives the exact text, signs judged on the number as shown", () => {
    for (const [format, value, text] of cases)
      assert.equal(fmt[format](value), text, `${format}(${value})`);
    assert.deepEqual(Object.keys(fmt).sort(), [...new Set(cases.map(([format]) => format))].sort());
  });

  test("the knobs use known formats, and with the other eight controls bind 38 parameters", () => {
    for (const [id, , format, size] of KNOBS) {
      assert.equal(typeof fmt[format], "function", id);
      assert.ok(size === "standard" || size === "small", id);
    }
    const others = ["balance", "b_pitch", "slope", "lfo_shape", "delay_div", "lfo_div", "delay_sync", "lfo_sync"];
    const ids = new Set([...KNOBS.map(([id]) => id), ...others]);
    assert.equal(ids.size, 38);
    assert.ok(!ids.has("patch_a") && !ids.has("patch_b"));
  });

  test("the slope's value line and the sync word", () => {
    assert.deepEqual([0, 1].map(slopeText), ["12 db/oct", "24 db/oct"]);
    assert.deepEqual([true, false].map(syncWord), ["on", "off"]);
  });
});

// A tree of stand-in elements shaped like the window's panels: [name, view or undefined, classes, children].
function tree(spec, parentElement = null, all = {}) {
  const [name, view, classes, children = []] = spec;
  const element = { name, parentElement, dataset: view === undefined ? {} : { view }, classList: new Set(classes) };
  element.classList.contains = element.classList.has;
  all[name] = element;
  for (const child of children) tree(child, element, all);
  return all;
}

const window_ = tree(["win", undefined, [], [
  ["p-a", "a", [], [["tab-a", undefined, ["tab"]], ["pm-a", undefined, []], ["k-start_a", undefined, []],
    ["k-loop_start_a", undefined, []]]],
  ["p-bal", "none", [], [["title-bal", undefined, ["title"]], ["sl-balance", undefined, []]]],
  ["p-b", "b", [], [["pm-b", undefined, []], ["k-start_b", undefined, []], ["st-pitch", undefined, []], ["k-xfade_b", undefined, []]]],
  ["p-filter", undefined, [], [["tab-env", undefined, ["tab"]],
    ["page-filter", "filter", [], [["k-cutoff", undefined, []], ["ch-slope", undefined, []]]],
    ["page-env", "fenv", [], [["k-filter_env", undefined, []]]],
    ["page-lfo", "flfo", [], [["k-lfo_rate", undefined, []], ["tg-lfo_sync", undefined, []]]]]],
  ["p-amp", "amp", [], [["title-amp", undefined, ["title"]], ["k-attack", undefined, []]]],
  ["fx", "reverb", [], [["tab-reverb", undefined, ["tab"]], ["k-delay_time", undefined, []], ["k-rev_decay", undefined, []]]],
  ["out", "none", [], [["title-out", undefined, ["title"]], ["k-output", undefined, []]]],
  ["disp", undefined, [], [["plot", undefined, []]]],
]]);

describe("the followed view", () => {
  test("the view of an element is its nearest named panel or page; none names no view", () => {
    const expected = {
      "k-start_a": "a", "k-loop_start_a": "a", "pm-a": "a", "tab-a": "a", "pm-b": "b", "st-pitch": "b", "k-xfade_b": "b",
      "k-cutoff": "filter", "ch-slope": "filter", "k-filter_env": "fenv", "k-lfo_rate": "flfo", "tg-lfo_sync": "flfo",
      "tab-env": null, "title-amp": "amp", "k-attack": "amp", "k-delay_time": "reverb", "k-rev_decay": "reverb",
      "sl-balance": null, "title-bal": null, "k-output": null, "plot": null, win: null,
    };
    for (const [name, view] of Object.entries(expected))
      assert.equal(viewOf(window_[name]), view, name);
  });

  test("every view has its panel", () => {
    assert.deepEqual(PANEL_OF_VIEW, { a: "p-a", b: "p-b", filter: "p-filter", fenv: "p-filter", flfo: "p-filter",
      amp: "p-amp", delay: "fx", reverb: "fx" });
  });

  test("a press follows a title bar's panel, or a layer panel anywhere inside it, and nothing else", () => {
    const expected = {
      "title-amp": "amp", "title-bal": null, "title-out": null, "k-start_a": "a", "pm-b": "b", "tab-a": "a",
      "k-attack": null, "k-cutoff": null, "k-rev_decay": null, "sl-balance": null, plot: null, win: null,
    };
    for (const [name, view] of Object.entries(expected))
      assert.equal(pressView(window_[name]), view, name);
  });

  test("a touch follows the touched menu or the element of the touched parameter", () => {
    const elementOf = (paramId) => window_[`k-${paramId}`] ?? null;
    const cases = [
      [{ paramId: "rev_decay", how: "drag" }, "reverb"], [{ paramId: "output", how: "wheel" }, null],
      [{ paramId: "start_b", how: "drag" }, "b"], [{ paramId: "filter_env", how: "key" }, "fenv"],
      [{ paramId: "attack", how: "drag" }, "amp"], [{ paramId: "unknown", how: "click" }, null],
      [{ menu: window_["pm-a"], how: "pick" }, "a"], [{ menu: window_["pm-b"], how: "click" }, "b"], [null, null],
    ];
    for (const [detail, view] of cases)
      assert.equal(touchView(detail, elementOf), view, JSON.stringify(detail?.paramId ?? detail?.menu?.name ?? null));
  });
});
