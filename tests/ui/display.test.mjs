// The display's geometry and drawing, free of the DOM: the layer view's plan, its painting in
// whole screen pixels, the handles' hits and drags, and the playheads between messages.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { Drawing, piecesOutside } from "../../src/ui/plugin/display/Drawing.mjs";
import { LayerView } from "../../src/ui/plugin/display/LayerView.mjs";
import { layerHit, plotPosition } from "../../src/ui/plugin/display/handleRules.mjs";
import { layerPlan, loopOf, timeTicks, waveColumns } from "../../src/ui/plugin/display/layerGeometry.mjs";
import { headLines, headsFrom } from "../../src/ui/plugin/display/playheads.mjs";

const colours = { screen: "S", signal: "G", selected: "P", onSelected: "W" };

// An outline payload of `frames` frames at 48 kHz whose peaks are all +-level.
const outline = (fields = {}, level = 0.1) => ({
  layer: 0, slot: 3, name: "Dusk", loopStart: 0, loopEnd: 0, crossfade: 0, frames: 96000, fileRate: 48000,
  peaks: Array.from({ length: 2048 }, (_, i) => (i % 2 ? level : -level)), ...fields,
});
const loop25to75 = { start: 0, loopStart: 25, loopEnd: 75, xfade: 40 };

// A canvas that keeps one letter per screen pixel: what fills (with repeated patterns) and
// copies leave.
function pixelCanvas(width, height) {
  const pixels = Array.from({ length: height }, () => Array(width).fill("."));
  const context = {
    fillStyle: "", globalAlpha: 1, pixels,
    fillRect(x0, y0, w, h) {
      for (let y = Math.max(0, y0); y < Math.min(y0 + h, height); y++)
        for (let x = Math.max(0, x0); x < Math.min(x0 + w, width); x++) {
          const style = this.fillStyle;
          const colour = typeof style === "string" ? style : style.pixels[y % style.pixels.length][x % style.pixels[0].length];
          if (colour !== ".")
            pixels[y][x] = colour;
        }
    },
    createPattern: (tile) => tile.getContext(),
    drawImage(source, sx, sy, w, h, dx, dy) {
      for (let y = 0; y < h; y++)
        for (let x = 0; x < w; x++) {
          const colour = source.getContext().pixels[sy + y][sx + x];
          if (colour !== "." && dy + y < height && dx + x < width)
            pixels[dy + y][dx + x] = colour;
        }
    },
    // Strokes blend at their edges; what they cover is not checked here.
    save() {}, restore() {}, beginPath() {}, moveTo() {}, lineTo() {}, stroke() {}, setLineDash() {},
  };
  return { width, height, getContext: () => context };
}
const mod = (a, n) => ((a % n) + n) % n;

// The layer view of view "a" drawn at a scale, with fake handles holding the controls.
function drawLayer(scale, controls, fields, level) {
  const values = { start_a: controls.start, loop_start_a: controls.loopStart, loop_end_a: controls.loopEnd, xfade_a: controls.xfade };
  const view = new LayerView("a", 0, (id) => ({ get: () => values[id], set: (v) => { values[id] = v; } }));
  const canvas = pixelCanvas(Math.round(584 * scale), Math.round(120 * scale));
  const d = new Drawing(canvas.getContext(), scale, colours, pixelCanvas);
  d.rect(0, 0, 584, 120, colours.screen);
  view.draw(d, { outlines: [outline(fields, level), null], drag: null });
  return { view, d, pixels: canvas.getContext().pixels, values };
}

describe("layer view", () => {
  test("a 96000-frame outline with the loop at 25 to 75 % and xfade 40 %", () => {
    const plan = layerPlan("a", outline(), loop25to75);
    assert.deepEqual([plan.s, plan.e, plan.crossfade, plan.lx0, plan.lx1, plan.endRamp, plan.startRamp], [24000, 72000, 9600, 146, 438, 380, 88]);
    assert.equal(plan.reading, "layer a \u00b7 dusk \u00b7 loop 0.50 - 1.50 s \u00b7 xfade 200 ms \u00b7 start 0.0 %");
    assert.deepEqual(plan.points, { start: [5, 4], loopStart: [152, 115], loopEnd: [432, 115] });
    // A rate of 0 or one that isn't a number counts 48 kHz; the length falls back to the loop end.
    for (const fields of [{ fileRate: 0 }, { fileRate: "96000" }, { frames: null, loopEnd: 96000 }])
      assert.equal(layerPlan("a", outline(fields), loop25to75).reading, plan.reading, JSON.stringify(fields));
    assert.match(layerPlan("a", outline({ fileRate: 96000 }), loop25to75).reading, /loop 0\.25 - 0\.75 s \u00b7 xfade 100 ms/);
  });

  test("without a playable outline only \"no patch\" shows", () => {
    for (const [what, fields] of [["slot -1", { slot: -1 }], ["one peak", { peaks: [0.5] }], ["no peaks", { peaks: null }],
      ["0 frames", { frames: 0, loopEnd: 0 }], ["frames not numbers", { frames: "96000", loopEnd: null }]]) {
      const { d, pixels } = drawLayer(1, loop25to75, fields);
      assert.equal(d.reading, "layer a \u00b7 no patch", what);
      assert.deepEqual(d.labels, [{ x: 24, y: 56, text: "no patch", right: false, keepCapitals: false }], what);
      assert.deepEqual(d.ticks, [], what);
      assert.ok(pixels.every((row) => row.every((p) => p === "S")), `${what}: the screen stays empty`);
    }
    assert.equal(layerPlan("b", null, loop25to75).reading, "layer b \u00b7 no patch");
  });

  test("the estimate shows until the plug-in's loop matches within 2 frames; then its crossfade, at most the loop start", () => {
    for (const [fields, controls, crossfade] of [
      [{}, loop25to75, 9600],
      [{ loopStart: 24000, loopEnd: 72000, crossfade: 9601 }, loop25to75, 9601],
      [{ loopStart: 24002, loopEnd: 71998, crossfade: 9598 }, loop25to75, 9598],
      [{ loopStart: 24003, loopEnd: 72000, crossfade: 9601 }, loop25to75, 9600],
      [{ loopStart: 24000, loopEnd: 72000, crossfade: 9603 }, loop25to75, 9600],
      [{ loopStart: 24000, loopEnd: 72000, crossfade: 9601 }, { ...loop25to75, xfade: 41 }, 9840],
      // The estimate never borrows more than the audio before the loop start.
      [{}, { start: 0, loopStart: 10, loopEnd: 100, xfade: 100 }, 9600],
      [{ loopStart: 9600, loopEnd: 96000, crossfade: 9602 }, { start: 0, loopStart: 10, loopEnd: 100, xfade: 100 }, 9600],
    ])
      assert.equal(loopOf(96000, controls, outline(fields)).crossfade, crossfade, JSON.stringify([fields, controls]));
  });

  test("edges, start marker and ramps keep their limits", () => {
    for (const [controls, expected] of [
      // A loop over the whole sound: no audio before it, so no crossfade and no ramps.
      [{ start: 50, loopStart: 0, loopEnd: 100, xfade: 50 }, { lx0: 0, lx1: 584, sx: 0, endRamp: null, startRamp: null }],
      // A loop of nothing at the end is still 4 pixels wide, inside the plot.
      [{ start: 100, loopStart: 100, loopEnd: 100, xfade: 0 }, { lx0: 580, lx1: 584, sx: 578, endRamp: null, startRamp: null }],
      [{ start: 150, loopStart: -5, loopEnd: 20, xfade: 10 }, { lx0: 0, lx1: 117, sx: 0, endRamp: null, startRamp: null }],
      [{ start: 50, loopStart: 50, loopEnd: 60, xfade: 100 }, { lx0: 292, lx1: 350, sx: 146, endRamp: 321, startRamp: 263 }],
    ]) {
      const plan = layerPlan("a", outline(), controls);
      assert.deepEqual(Object.fromEntries(Object.keys(expected).map((k) => [k, plan[k]])), expected, JSON.stringify(controls));
    }
  });

  test("the waveform's columns from 1024 pairs: the largest absolute value, a non-number counting 0", () => {
    const peaks = Array.from({ length: 2048 }, (_, i) => (i % 2 ? 0.5 : -0.25));
    peaks[2 * 100 + 1] = NaN; // pairs 100 and 101 lie in column 19 (pairs 100 to 104)
    peaks[2 * 101] = -2;
    for (let i = 2 * 528; i < 2 * 533; i++) peaks[i] = i === 2 * 530 ? "x" : 0; // column 100: pairs 527 to 532
    const columns = waveColumns(peaks);
    assert.equal(columns.length, 194);
    assert.deepEqual(columns.slice(0, 2), [{ x: 0, h: 28 }, { x: 3, h: 28 }]);
    assert.equal(columns[19].h, 56, "values beyond 1 count 1");
    assert.equal(columns[100].h, 28, "pair 527 still shows in column 100");
    assert.equal(columns[193].x, 579);
    peaks.fill(NaN, 2 * 527, 2 * 533);
    assert.equal(waveColumns(peaks)[100].h, 1, "a column of nothing is 1 pixel above and below");
    assert.deepEqual(waveColumns([0.1, 0.9]).map((c) => c.h), Array(194).fill(50), "one pair fills every column");
  });

  test("the time axis steps by 1, 2, 5 and 10 s and ends with the length", () => {
    const texts = (d) => timeTicks(d).map((t) => `${t.align[0]}${t.x}:${t.text}`).join(" ");
    assert.equal(texts(11), "l0:0 s c53:1 s c106:2 s c159:3 s c212:4 s c265:5 s c319:6 s c372:7 s c425:8 s c478:9 s c531:10 s r584:11.00 s");
    assert.equal(texts(13), "l0:0 s c90:2 s c180:4 s c270:6 s c359:8 s c449:10 s c539:12 s r584:13.00 s");
    assert.equal(texts(30), "l0:0 s c97:5 s c195:10 s c292:15 s c389:20 s c487:25 s r584:30.00 s");
    assert.equal(texts(90), "l0:0 s c65:10 s c130:20 s c195:30 s c260:40 s c324:50 s c389:60 s c454:70 s c519:80 s r584:90.00 s");
    assert.equal(texts(12.5), "l0:0 s c93:2 s c187:4 s c280:6 s c374:8 s c467:10 s r584:12.50 s", "12 lies past x 544");
  });

  test("a tick that would come within a blank of the length's text is left out", () => {
    const last = (d) => timeTicks(d).slice(-2).map((t) => t.text).join(" | ");
    for (const [d, expected] of [
      // "120 s" would end at x 553.8, and "129.00 s" begins at 549.4.
      [129, "110 s | 129.00 s"],
      [12.91, "10 s | 12.91 s"],
      // "11 s" ends at 548.6, more than a blank (4.3) before "11.90 s" at 553.8.
      [11.9, "11 s | 11.90 s"],
      [0.5, "0 s | 0.50 s"],
    ])
      assert.equal(last(d), expected, `${d} s`);
  });

  test("painted in whole cells of theme colours at 100 and 200 %", () => {
    for (const scale of [1, 2]) {
      const { pixels } = drawLayer(scale, loop25to75);
      const at = (x, y) => pixels[Math.floor(y * scale)][Math.floor(x * scale)];
      const cellAt = (x, y) => (Math.floor(x - 146) + Math.floor(y)) % 2 === 0;
      assert.ok(pixels.every((row) => row.every((p) => "SGPW".includes(p))), "only theme colours");
      for (let y = 0; y < 120 * scale; y += scale)
        for (let x = 0; x < 584 * scale; x += scale)
          for (let k = 1; k < scale * scale; k++)
            assert.equal(pixels[y + Math.floor(k / scale)][x + (k % scale)], pixels[y][x], `cell ${x},${y} at ${scale}`);
      // The loop block: a 50 % checker from its edge to the end ramp, above the waveform.
      for (let y = 10; y < 50; y++)
        for (let x = 148; x < 380; x++)
          assert.equal(at(x + 0.5, y + 0.5), cellAt(x, y) ? "P" : "S", `loop ${x},${y} at ${scale}`);
      assert.equal(at(146.5, 30.5) + at(147.5, 31.5) + at(436.5, 30.5) + at(437.5, 31.5), "PPPP", "the loop's edges");
      // The end ramp continues the loop's checker below its falling line, clear of the end flag.
      assert.equal(at(400.5, 30.5), "S", "above the ramp's line");
      assert.equal(at(400.5, 50.5), cellAt(400, 50) ? "P" : "S");
      assert.equal(at(400.5, 51.5), cellAt(400, 51) ? "P" : "S");
      assert.equal(at(426.5, 106.5), cellAt(426, 106) ? "P" : "S");
      assert.equal(at(426.5, 110.5), "S", "within 7 pixels of the end flag");
      // The ramp before the loop: every other column, every other cell, below the rising line.
      assert.equal(at(120.5, 80.5), "P");
      assert.equal(at(121.5, 80.5) + at(120.5, 81.5), "SS");
      assert.equal(at(100.5, 20.5), "S", "above the rising line");
      // The waveform column at x 300 (column 100) stands 6 pixels above and below the middle.
      assert.equal(at(300.5, 54.5) + at(301.5, 65.5) + at(300.5, 53.5), `GG${cellAt(300, 53) ? "P" : "S"}`);
      // The start marker: its strip, its dots, its hollow point; the loop flags.
      assert.equal([at(0.5, 10.5), at(0.5, 12.5), at(1.5, 14.5), at(2.5, 60.5)].join(""), "GSGS");
      assert.equal([at(1.5, 0.5), at(5.5, 4.5), at(8.5, 7.5)].join(""), "GSG");
      assert.equal([at(148.5, 111.5), at(152.5, 115.5), at(432.5, 115.5), at(435.5, 118.5)].join(""), "GSSG");
    }
  });

  // The label "loop" at x 150 is 4 x 4.32 design pixels of 8-pixel text: its ground reaches from
  // 149 to 169 and from -1 to 9, over the loop's checker and the columns of a full-scale waveform.
  test("the loop's label stands on a ground of plugin-screen; the start point beside it stays whole", () => {
    for (const scale of [1, 2]) {
      const { pixels } = drawLayer(scale, loop25to75, {}, 1);
      const seen = new Set();
      for (let y = 0; y < 9 * scale; y++)
        for (let x = 149 * scale; x < 169 * scale; x++)
          seen.add(pixels[y][x]);
      assert.deepEqual([...seen], ["S"], `scale ${scale}`);
      assert.equal(pixels[Math.floor(11.5 * scale)][Math.floor(160.5 * scale)], "G", "the waveform goes on below it");
    }
    // The start point 2 pixels before the loop start (its middle at x 149) under the label's ground.
    const { pixels } = drawLayer(1, { ...loop25to75, start: 100 }, {}, 1);
    assert.equal([145.5, 146.5, 152.5].map((x) => pixels[0][Math.floor(x)]).join(""), "GGG", "the point's top edge");
  });

  test("labels, ticks and the reading are collected as plain texts", () => {
    const { d } = drawLayer(1, { ...loop25to75, start: 50 });
    assert.deepEqual(d.labels.map((l) => `${l.x},${l.y}:${l.text}`), ["85,0:start", "150,0:loop"]);
    assert.equal(d.ticks.at(-1).text, "2.00 s");
    assert.match(d.reading, /start 50\.0 %$/);
    const near = drawLayer(1, { ...loop25to75, start: 80 }).d;
    assert.deepEqual(near.labels.map((l) => l.text), ["loop"], "no room for \"start\" before the loop");
  });
});

describe("drawing vocabulary", () => {
  test("a rectangle covers round(x * scale) to round((x + w) * scale); an empty one draws nothing", () => {
    for (const [scale, rect, expected] of [
      [1.5, [1, 1, 1, 1], "...\n...\n..A"],
      [1.5, [0.2, 0, 0.2, 1], "A..\nA..\n..."],
      [1.5, [0.1, 0, 0.2, 1], "...\n...\n..."],
      [2, [0.5, 0, 0.5, 0.5], ".A.\n...\n..."],
    ]) {
      const canvas = pixelCanvas(3, 3);
      new Drawing(canvas.getContext(), scale, colours, pixelCanvas).rect(...rect, "A");
      assert.equal(canvas.getContext().pixels.map((r) => r.join("")).join("\n"), expected, JSON.stringify(rect));
    }
  });

  test("dotted lines, points and checkers", () => {
    const canvas = pixelCanvas(16, 10);
    const d = new Drawing(canvas.getContext(), 1, colours, pixelCanvas);
    d.dottedH(0, 0, 12, "A");
    d.dottedV(0, 2, 7, "B");
    d.point(12, 5, true);
    d.checker({ x0: 1, y0: 2, x1: 4, y1: 5, colour: "C" });
    d.checker({ x0: 1, y0: 6, x1: 4, y1: 9, colour: "D", quarter: true });
    assert.deepEqual(canvas.getContext().pixels.map((r) => r.join("")), [
      "AA...AA...AA....", "........GGGGGGGG", "BC.C....GGGGGGGG", "B.C.....GGPPPPGG", ".C.C....GGPPPPGG",
      "........GGPPPPGG", ".D.D....GGPPPPGG", "B.......GGGGGGGG", "BD.D....GGGGGGGG", "................",
    ]);
  });

  test("a stroke skips the squares around the points, grown by half its width", () => {
    assert.deepEqual(piecesOutside([0, 0], [100, 0], []), [[0, 1]]);
    assert.deepEqual(piecesOutside([0, 0], [100, 0], [{ x: 50, y: 0, half: 10 }]), [[0, 0.4], [0.6, 1]]);
    assert.deepEqual(piecesOutside([0, 0], [100, 0], [{ x: 50, y: 20, half: 10 }]), [[0, 1]]);
    assert.deepEqual(piecesOutside([0, 0], [100, 100], [{ x: 95, y: 95, half: 10 }, { x: 0, y: 0, half: 5 }]), [[0.05, 0.85]]);
  });
});

describe("handles", () => {
  const plan = layerPlan("a", outline(), { ...loop25to75, start: 50 });

  test("a press takes the start point, the flags, the lower edges, then the start line", () => {
    for (const [x, y, expected] of [
      [78, 4, "start"], [85, 11, "start"], [152, 115, "loopStart"], [432, 110, "loopEnd"],
      [147, 60, "loopStart"], [150, 100, "loopStart"], [147, 59, null], [437, 60, "loopEnd"], [434, 70, "loopEnd"],
      [74, 80, "start"], [77, 119, "start"], [70, 80, null], [300, 60, null],
    ])
      assert.equal(layerHit(plan, x, y), expected, `${x},${y}`);
    assert.equal(layerHit({ empty: true }, 78, 4), null);
  });

  test("at 200 % a press 14 design pixels from a flag's middle misses it and one 7 away hits it", () => {
    const box = { left: 330, top: 80, width: 1168, height: 240 };
    const press = (dx) => {
      const { x, y } = plotPosition(box.left + (152 + dx) * 2, box.top + 115 * 2, box);
      return layerHit(plan, x, y);
    };
    assert.equal(press(7), "loopStart");
    assert.equal(press(14), null);
    assert.equal(press(-7), "loopStart");
  });

  // Drags a handle of view "a" over x positions, Shift per step; the parameter's values after each.
  function dragThrough(kind, from, steps) {
    const { view, values } = drawLayer(1, { ...loop25to75, start: 50 });
    const hit = view.hit(...view.plan.points[kind]);
    const drag = { ...hit, anchor: { x: from, value: hit.handle.get() }, fine: false, lastX: from };
    return steps.map(([x, shift]) => {
      view.dragTo(drag, x, shift);
      return Math.round(hit.handle.get() * 1000) / 1000;
    }).concat(values.loop_end_a);
  }

  test("loop flags stop 20 ms of file time from each other; Shift moves a sixth, re-anchoring as it changes", () => {
    // 96000 frames at 48 kHz: 20 ms is 1 % of the sound.
    assert.deepEqual(dragThrough("loopStart", 152, [[200, false], [500, false], [0, false], [-100, false]]), [33.219, 74, 0, 0, 75]);
    assert.deepEqual(dragThrough("loopEnd", 432, [[100, false], [700, false]]), [26, 100, 100]);
    // 58.4 pixels is 10 %: a sixth of it with Shift; back to full steps from where Shift came up.
    assert.deepEqual(dragThrough("loopStart", 152, [[210.4, false], [268.8, true], [268.8, false], [327.2, false]]),
      [35, 36.667, 36.667, 46.667, 75]);
  });

  test("the start point follows x as a share of the way to the loop start", () => {
    assert.deepEqual(dragThrough("start", 78, [[73, false], [0, false], [-10, true], [200, false]]), [50, 0, 0, 100, 75]);
  });
});

describe("playheads", () => {
  const shown = outline({ loopStart: 24000, loopEnd: 72000 });

  test("only heads with a finite frame are kept", () => {
    assert.deepEqual(headsFrom({ heads: [{ frame: 1 }, { frame: null }, { frame: "2" }, { frame: Infinity }, {}] }), [{ frame: 1 }]);
    assert.deepEqual(headsFrom(null), []);
    assert.deepEqual(headsFrom({ heads: "x" }), []);
  });

  test("heads move on at their speed and wrap into the loop; other layers and slots are dropped", () => {
    const heads = [
      { layer: 0, slot: 3, frame: 48000, level: 1, speed: 48000 },
      { layer: 0, slot: 3, frame: 70000, level: 0.05, speed: 48000 },
      { layer: 1, slot: 3, frame: 48000, level: 1, speed: 48000 },
      { layer: 0, slot: 4, frame: 48000, level: 1, speed: 48000 },
      { layer: 0, slot: 3, frame: 90000, level: 0.5, speed: 0 },
      { layer: 0, slot: 3, frame: 0, level: "x" },
    ];
    assert.deepEqual(headLines(heads, shown, 0, 0), [
      { x: 292, alpha: 1 }, { x: 426, alpha: 0.2 }, { x: 256, alpha: 0.5 }, { x: 0, alpha: 0.2 }]);
    // A head past the loop end stands where it would after wrapping (90000 as 42000). 0.25 s later
    // the heads are 12000 frames on: the second passes the loop end at 72000 and comes back at 34000.
    assert.deepEqual(headLines(heads, shown, 0, 0.25).map((l) => l.x), [365, 207, 256, 0]);
    assert.deepEqual(headLines(heads, shown, 1, 0).map((l) => l.x), [292]);
    assert.deepEqual(headLines(heads, { ...shown, loopEnd: 0 }, 0, 0), []);
    assert.deepEqual(headLines(heads, null, 0, 0), []);
  });
});
