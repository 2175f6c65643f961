// The display's sound views, free of the DOM: stepping spans, the filter's response, sweep and
// swing, the envelopes and the LFO between messages, the amp envelope and its drags, the delay's
// echoes, the reverb's map, and every view's reading.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { ampDragValue, ampPlan } from "../../src/ui/plugin/display/ampGeometry.mjs";
import { AmpView } from "../../src/ui/plugin/display/AmpView.mjs";
import { DIVBEATS, delayPlan, lostShare } from "../../src/ui/plugin/display/delayGeometry.mjs";
import { envNow, LiveEnvelopes } from "../../src/ui/plugin/display/envelopes.mjs";
import { envelopeDots, fenvPlan } from "../../src/ui/plugin/display/fenvGeometry.mjs";
import { filterPlan, responseDb, swingOf } from "../../src/ui/plugin/display/filterGeometry.mjs";
import { flfoPlan } from "../../src/ui/plugin/display/flfoGeometry.mjs";
import { beatsOf, LFO_STALE_MS, LiveLfo, wave } from "../../src/ui/plugin/display/lfoLive.mjs";
import { textWidth } from "../../src/ui/plugin/display/plot.mjs";
import { reverbEdge, reverbMap, reverbReading, reverbSettings } from "../../src/ui/plugin/display/reverbGeometry.mjs";
import { spanTicks, stepRange, T_STEPS } from "../../src/ui/plugin/display/timeFrame.mjs";

// The plug-in's default sound as the controls hold it.
const DEFAULTS = {
  cutoff: 22000, resonance: 0, slope: 1, filter_env: 0, filter_attack: 0, filter_decay: 2000,
  lfo_rate: 0.25, lfo_sync: false, lfo_div: 10, lfo_div_text: "1/1", lfo_depth: 0, lfo_shape: 0, lfo_shape_text: "sine",
  attack: 1000, release: 5000, delay_time: 375, delay_sync: false, delay_div: 6, delay_div_text: "1/8D",
  delay_feedback: 35, delay_tone: 6000, delay_mix: 30,
  rev_size: 81.3, rev_decay: 8.6, rev_damping: 0.7, rev_predelay: 10, rev_lowcut: 100, rev_mix: 50,
};
const sound = (changes = {}) => ({ ...DEFAULTS, ...changes });
const noLive = { hz: 0, phase0: 0, arrived: false };

describe("stepped spans", () => {
  test("a span grows at once and shrinks only under a third", () => {
    // The filter envelope's time need is (attack + decay) x 1.1.
    let span = null;
    for (const [decay, expected] of [[900, 1], [1500, 2], [700, 2], [500, 1]]) {
      span = fenvPlan(sound({ filter_decay: decay, filter_env: 1 }), { time: span, octaves: null }).spans.time;
      assert.equal(span, expected, `decay ${decay} ms`);
    }
    assert.equal(stepRange(T_STEPS, 99, null), 30, "past the last step");
    assert.equal(stepRange([1, 2, 4, 8], 2 + 1e-10, null), 2, "within a hair of a step");
    assert.equal(stepRange([1, 2, 4, 8], 2.7, 8), 8);
    assert.equal(stepRange([1, 2, 4, 8], 2.6, 8), 4);
  });

  test("time ticks: the spacing's multiples clear of the right end, and the span", () => {
    assert.deepEqual(spanTicks(2).map((t) => t.text), ["0", "0.5 s", "1 s", "1.5 s", "2 s"]);
    assert.deepEqual(spanTicks(1).map((t) => t.text), ["0", "0.2 s", "0.4 s", "0.6 s", "0.8 s", "1 s"]);
    // 25 s lies at x 490.7; nothing else comes within 30 pixels of the end.
    assert.deepEqual(spanTicks(30).map((t) => t.text), ["0", "5 s", "10 s", "15 s", "20 s", "25 s", "30 s"]);
    assert.deepEqual(spanTicks(30).map((t) => t.align), ["left", "centre", "centre", "centre", "centre", "centre", "right"]);
  });
});

describe("filter view", () => {
  test("the response of the 2- and 4-pole filters", () => {
    // Resonance 0: a Butterworth pair, about -3 dB at the corner for either slope.
    assert.ok(Math.abs(responseDb(1000, 1000, 2, 0) + 3.01) < 0.02);
    assert.ok(Math.abs(responseDb(1000, 1000, 4, 0) + 3.01) < 0.05);
    // An octave above the corner: about 12 and 24 dB down.
    assert.ok(Math.abs(responseDb(2000, 1000, 2, 0) + 12.3) < 0.05);
    assert.ok(Math.abs(responseDb(2000, 1000, 4, 0) + 24.1) < 0.05);
    assert.equal(responseDb(20000, 100, 4, 0), -40, "the floor");
    assert.equal(responseDb(1000, 1000, 2, 0.75), 14, "a resonant peak stops at +14");
    assert.ok(Math.abs(responseDb(20, 1000, 2, 0)) < 0.01, "flat below");
  });

  test("cutoff, sweep and curve limits", () => {
    const plan = filterPlan(sound({ cutoff: 1000, filter_env: 2, filter_decay: 450 }));
    assert.equal(plan.reading, "4.00 khz to 1.00 khz in 450 ms \u00b7 24 db/oct \u00b7 res 0.00");
    assert.equal(plan.start.length, 561);
    for (const [changes, reading] of [
      [{ cutoff: 1000, filter_env: 0.01 }, "1.00 khz, no sweep \u00b7 24 db/oct \u00b7 res 0.00"],
      // 21.6 kHz and up is as high as the view goes: the two cutoffs meet there.
      [{ cutoff: 22000, filter_env: 1, slope: 0, resonance: 0.5 }, "21.6 khz, no sweep \u00b7 12 db/oct \u00b7 res 0.50"],
      [{ cutoff: 0, filter_env: -1 }, "10.8 khz to 21.6 khz in 2.00 s \u00b7 24 db/oct \u00b7 res 0.00"],
      [{ cutoff: 300, filter_env: -8 }, "20 hz to 300 hz in 2.00 s \u00b7 24 db/oct \u00b7 res 0.00"],
    ]) {
      const p = filterPlan(sound(changes));
      assert.equal(p.reading, reading, JSON.stringify(changes));
      assert.equal(p.sweep, !reading.includes("no sweep"));
    }
    const resonant = filterPlan(sound({ cutoff: 250, resonance: 0.75, slope: 0 }));
    assert.ok(resonant.curve.every(([, y]) => y >= 1 && y <= 119));
    assert.ok(resonant.curve.some(([, y]) => y === 1), "the +14 dB peak is held at y 1... ");
  });

  test("the LFO's swing, its label and the reading", () => {
    assert.equal(swingOf(1000, 0.005), null);
    const mid = swingOf(1000, 2);
    assert.ok(Math.abs(mid.right - mid.left - 2 * 560 / Math.log2(1000)) < 1e-9);
    assert.deepEqual(mid.label, { x: mid.right + 4, right: false });
    // Near the top the label goes before the left end; the swing keeps 2 pixels and the plot.
    assert.deepEqual(swingOf(21600, 4).label, { x: swingOf(21600, 4).left - 4, right: true });
    assert.deepEqual([swingOf(21600, 0.01).left, swingOf(21600, 0.01).right], [582, 584]);
    assert.equal(filterPlan(sound({ cutoff: 1000, lfo_depth: 1 })).reading,
      "1.00 khz, no sweep \u00b7 lfo 1.00 oct at 0.25 hz \u00b7 24 db/oct");
    assert.equal(filterPlan(sound({ cutoff: 1000, lfo_depth: 1, lfo_sync: true, lfo_div_text: "1/4T" })).reading,
      "1.00 khz, no sweep \u00b7 lfo 1.00 oct every 1/4T \u00b7 24 db/oct");
  });
});

describe("filter envelope view", () => {
  test("the curve, the flat case and the reading", () => {
    const plan = fenvPlan(sound({ cutoff: 1000, filter_env: 2, filter_attack: 100, filter_decay: 400 }), null);
    assert.deepEqual(plan.spans, { time: 1, octaves: 2 });
    assert.deepEqual(plan.points, [[24, 60], [80, 8], [304, 60], [584, 60]]);
    assert.deepEqual(plan.marks, [80, 304]);
    assert.equal(plan.reading, "amount +2.00 oct (4.00 khz) \u00b7 attack 100 ms \u00b7 decay 400 ms");
    const flat = fenvPlan(sound({ filter_env: 0.004, filter_attack: 0, filter_decay: 0 }), null);
    assert.equal(flat.still, true);
    assert.deepEqual(flat.points, [[24, 60], [24 + 0.001 / 1 * 560, 60], [584, 60]]);
    assert.equal(flat.reading, "amount 0: no sweep \u00b7 attack 0 ms \u00b7 decay 1 ms");
    // The octave span steps 1, 2, 4, 8 and the graticule's step doubles at 8.
    assert.deepEqual([fenvPlan(sound({ filter_env: -5 }), null).spans.octaves, fenvPlan(sound({ filter_env: -5 }), null).octStep], [8, 2]);
    assert.equal(fenvPlan(sound({ filter_env: -8 }), null).reading, "amount -8.00 oct (84 hz) \u00b7 attack 0 ms \u00b7 decay 2.00 s");
  });

  test("envNow across the peak, in the decay and for a released note", () => {
    const cases = [
      // [voice, dt, attack, decay, expected]
      [{ e: 0.5, rising: true }, 0.25, 1, 2, { e: 0.75, rising: true }],
      [{ e: 0.5, rising: true }, 1, 1, 2, { e: 0.75, rising: false }],
      [{ e: 0.9, rising: false }, 0.4, 1, 2, { e: 0.7, rising: false }],
      [{ e: 0.2, rising: false }, 3, 1, 2, { e: 0, rising: false }],
      [{ e: 1.5, rising: true }, 0, 1, 2, { e: 1, rising: false }],
      [{ e: 0.4, rising: true }, 0.5, 0, 1, { e: 0, rising: false }],
    ];
    for (const [voice, dt, attack, decay, expected] of cases) {
      const got = envNow(voice, dt, attack, decay);
      assert.ok(Math.abs(got.e - expected.e) < 1e-12 && got.rising === expected.rising, JSON.stringify([voice, dt, got]));
    }
  });

  test("live dots follow each voice and settle at 0", () => {
    const live = new LiveEnvelopes();
    live.take({ attack: 0.1, decay: 0.4, voices: [{ e: 0.5, rising: true }, { e: 1, rising: false }, { e: null }, { e: "1" }] }, 1000);
    assert.equal(live.voices.length, 2);
    const plan = fenvPlan(sound({ filter_env: 2, filter_attack: 100, filter_decay: 400 }), null);
    const [rising, falling] = envelopeDots(plan, live.levels(1000));
    assert.deepEqual([rising.x, rising.y], [24 + 0.05 * 560, 60 - 0.5 * 2 / 2 * 52]);
    assert.deepEqual([falling.x, falling.y], [80, 8]);
    assert.ok(envelopeDots(plan, live.levels(1600)).every((dot) => dot.e === 0 && dot.y === 60 && dot.x === 304));
    live.take("nothing", 2000);
    assert.deepEqual([live.voices, live.attack, live.decay], [[], 0, 1]);
  });
});

describe("LFO view", () => {
  test("beatsOf: divisions in quarter notes", () => {
    for (const [text, beats] of [["1/4T", 2 / 3], ["1/4t", 2 / 3], ["8/1", 32], ["1/8D", 0.75], [" 1/1 ", 4], ["x", 4], ["1/0", 4], ["", 4]])
      assert.ok(Math.abs(beatsOf(text) - beats) < 1e-12, text);
    // 1/4T at 120 bpm: a third of a second per cycle.
    const plan = flfoPlan(sound({ lfo_depth: 1, lfo_sync: true, lfo_div_text: "1/4T" }), null, noLive);
    assert.ok(Math.abs(plan.rate - 3) < 1e-12);
    assert.equal(plan.reading, "depth 1.00 oct \u00b7 1/4T at 120 bpm (333 ms) \u00b7 sine");
  });

  test("the wave, the spans and the readings", () => {
    for (const [p, sine, triangle] of [[0, 0, 0], [0.25, 1, 1], [0.5, 0, 0], [0.75, -1, -1], [1.125, Math.SQRT1_2, 0.5]]) {
      assert.ok(Math.abs(wave(p, 0) - sine) < 1e-12 && Math.abs(wave(p, 1) - triangle) < 1e-12, `phase ${p}`);
    }
    const plan = flfoPlan(sound({ lfo_depth: 1.5, lfo_rate: 0.25 }), null, noLive);
    assert.deepEqual(plan.spans, { time: 10, octaves: 1 });
    // Phase 0, rising: the curve starts on the line and goes up.
    assert.equal(plan.points[0][1], 60);
    assert.ok(plan.points[10][1] < 60);
    assert.equal(plan.reading, "depth 1.50 oct \u00b7 rate 0.25 hz (4.00 s) \u00b7 sine");
    const still = flfoPlan(sound({ lfo_depth: 0.004, lfo_shape: 1, lfo_shape_text: "Triangle" }), null, noLive);
    assert.ok(still.still && still.points.every(([, y]) => y === 60));
    assert.equal(still.reading, "depth 0: no movement \u00b7 rate 0.25 hz (4.00 s) \u00b7 triangle");
    // The live rate takes over once it has come; with sync the reading stops saying 120 bpm.
    const live = flfoPlan(sound({ lfo_depth: 1, lfo_sync: true, lfo_div_text: "1/1" }), null, { hz: 4, phase0: 0.25, arrived: true });
    assert.equal(live.reading, "depth 1.00 oct \u00b7 1/1 (250 ms) \u00b7 sine");
    assert.equal(live.spans.time, 1);
    assert.equal(live.points[0][1], 60 - 52, "from the sweep's anchor phase, a quarter into the cycle");
  });

  test("fresh messages, a dot that stops after 100 ms and a new sweep from the left", () => {
    const lfo = new LiveLfo();
    assert.equal(lfo.dot(0, 1), null, "no dot before any message");
    assert.deepEqual(lfo.take({ phase: Number.NaN, hz: 1 }, 0), { fresh: false, rateChanged: false });
    assert.deepEqual(lfo.take({ phase: 0.1, hz: 2 }, 1000), { fresh: true, rateChanged: true });
    assert.deepEqual(lfo.take({ phase: 0.166, hz: 2 }, 1033), { fresh: false, rateChanged: false });
    let dot = lfo.dot(1050, 1);
    assert.deepEqual([dot.elapsed, dot.moving, dot.restarted], [0.05, true, false]);
    // 100 ms after the last message the dot holds still where the extrapolation stopped.
    dot = lfo.dot(1500, 1);
    assert.ok(Math.abs(dot.elapsed - (1033 + LFO_STALE_MS - 1000) / 1000) < 1e-12);
    assert.equal(dot.moving, false);
    assert.ok(Math.abs(lfo.phaseAt(1500) - (0.166 + 2 * 0.1)) < 1e-12);
    // Messages come back: a fresh sweep from the left edge with the new phase.
    assert.equal(lfo.take({ phase: 0.9, hz: 2 }, 2000).fresh, true);
    dot = lfo.dot(2000, 1);
    assert.deepEqual([dot.elapsed, lfo.sweepPhase], [0, 0.9]);
    // At the span's end the sweep starts again at the live phase.
    for (let t = 2033; t <= 3033; t += 33)
      lfo.take({ phase: 0.9 + 2 * (t - 2000) / 1000, hz: 2 }, t);
    dot = lfo.dot(3040, 1);
    assert.equal(dot.restarted, true);
    assert.deepEqual([dot.elapsed, lfo.sweepStart], [0, 3040]);
    assert.ok(Math.abs(lfo.sweepPhase - (0.9 + 2 * 1.04)) < 1e-9);
  });

  test("a pause is judged by the plug-in's send times, not by a busy page's late arrivals", () => {
    // [page arrival, plug-in's t (undefined: none)] of each message after one at page 1000 / t 500.
    for (const [what, arrival, t, fresh] of [
      ["sent 33 ms apart, taken 150 ms apart", 1150, 533, false],
      ["sent 120 ms apart, taken 40 ms apart", 1040, 620, true],
      ["no send time: the page's clock", 1150, undefined, true],
      ["no send time: the page's clock", 1090, undefined, false],
      ["a send time that isn't a number", 1150, "533", true],
    ]) {
      const lfo = new LiveLfo();
      lfo.take({ phase: 0.1, hz: 2, t: 500 }, 1000);
      assert.equal(lfo.take({ phase: 0.2, hz: 2, t }, arrival).fresh, fresh, what);
      assert.equal(lfo.sweepStart, fresh ? arrival : 1000, what);
    }
    // After a message without one, the next pause is the page's again.
    const lfo = new LiveLfo();
    lfo.take({ phase: 0.1, hz: 2 }, 1000);
    assert.equal(lfo.take({ phase: 0.2, hz: 2, t: 533 }, 1150).fresh, true);
  });
});

describe("amp view", () => {
  test("the default envelope and its reading", () => {
    const plan = ampPlan(sound(), null);
    assert.equal(plan.reading, "attack 1.00 s \u00b7 held while the key is down \u00b7 release 5.00 s to -90 db");
    assert.ok(Math.abs(plan.s - 464 / 6) < 1e-12);
    assert.deepEqual([plan.xh, plan.xr], [plan.xa + 96, 584]);
    assert.deepEqual(plan.points.release, [580, 116]);
    assert.equal(plan.curve.length, 51);
    assert.deepEqual(plan.curve.at(-1), [584, 116]);
    // The shortest times the view counts.
    assert.match(ampPlan(sound({ attack: 0, release: 0 }), null).reading, /^attack 1 ms .* release 10 ms to -90 db$/);
  });

  test("at the extremes the release end never lies left of the held point and the axis texts keep two blanks apart", () => {
    // Each text's span in the label type: a left one from x, a right one to x, "held" around x.
    const spans = (plan) => plan.ticks.map(({ x, text, align }) => {
      const w = textWidth(text, true);
      return align === "left" ? [x, x + w] : align === "right" ? [x - w, x] : [x - w / 2, x + w / 2];
    });
    for (const [attack, release, heldX] of [
      [5000, 10, 516.5], [5000, 20000, 164.8], [1, 10, 124], [1, 20000, 124], [5000, 44, 516.5], [250, 10, 516.5],
    ]) {
      const what = `attack ${attack} ms, release ${release} ms`;
      const plan = ampPlan(sound({ attack, release }), null);
      const { held, release: end } = plan.points;
      assert.ok(end[0] >= held[0] && end[0] <= 580, `${what}: release end at ${end[0]}, held point at ${held[0]}`);
      const [a, h, r] = spans(plan);
      assert.ok(a[1] + textWidth("  ", true) <= h[0] && h[1] + textWidth("  ", true) <= r[0] + 1e-9, `${what}: ${spans(plan).join(" | ")}`);
      assert.ok(Math.abs(plan.ticks[1].x - heldX) < 0.05, `${what}: "held" at ${plan.ticks[1].x}`);
    }
    // With 5 s of attack and 10 ms of release the attack takes 460 pixels, and its drag stops there.
    const plan = ampPlan(sound({ attack: 5000, release: 10 }), null);
    assert.deepEqual([plan.xa, plan.xh, plan.points.release[0]], [484, 580, 580]);
    assert.equal(ampDragValue(plan, "attack", 560), 5000);
  });

  test("a drag keeps the scale and refits once it ends", () => {
    const values = { ...DEFAULTS };
    const params = (id) => ({ get: () => values[id], set: (v) => { values[id] = v; } });
    const view = new AmpView(() => values, params);
    const d = { colours: {}, dottedH() {}, dottedV() {}, stroke() {}, point() {}, levelLabel() {}, tick() {} };
    view.draw(d, { drag: null });
    const before = view.plan.s;
    const hit = view.hit(...view.plan.points.release);
    assert.equal(hit.kind, "release");
    assert.equal(view.hit(...view.plan.points.attack).kind, "attack");
    assert.equal(view.hit(300, 60), null);
    const drag = { ...hit };
    view.dragTo(drag, 400);
    view.draw(d, { drag });
    assert.equal(view.plan.s, before, "frozen during the drag");
    assert.ok(Math.abs(values.release - (400 - view.plan.xh) / before * 1000) < 1e-9);
    assert.ok(Math.abs(view.plan.xr - 400) < 1e-9, "the point follows the pointer");
    view.draw(d, { drag: null });
    assert.ok(Math.abs(view.plan.s - 464 / (1 + values.release / 1000)) < 1e-12, "refitted after");
    assert.equal(ampDragValue(view.plan, "attack", 10), 0);
  });
});

describe("delay view", () => {
  test("echoes until the edge or 0.01, never more than 63", () => {
    const none = delayPlan(sound({ delay_feedback: 0 }));
    assert.deepEqual(none.bars.map((b) => [b.left, Math.round(b.h * 10) / 10]), [[24, 39.2], [Math.round(24 + 52.5) - 5, 16.8]]);
    const full = delayPlan(sound({ delay_feedback: 85, delay_mix: 100, delay_time: 100 }));
    // 0.85^28 is still 0.0105, 0.85^29 under 0.01: echoes 1..29.
    assert.equal(full.bars.length, 1 + 29);
    assert.equal(full.bars[0].h, 0);
    const edge = delayPlan(sound({ delay_feedback: 85, delay_mix: 100, delay_time: 1000 }));
    assert.deepEqual(edge.bars.map((b) => b.left), [24, 159, 299, 439]);
    const short = delayPlan(sound({ delay_feedback: 85, delay_mix: 100, delay_time: 10 }));
    assert.equal(short.bars.length, 1 + 29);
    const sixtyThree = delayPlan(sound({ delay_feedback: 99.9, delay_mix: 100, delay_time: 10 }));
    assert.equal(sixtyThree.bars.length, 1 + 63);
  });

  test("each repeat loses more highs, at most 85 %", () => {
    assert.equal(lostShare(20000, 5), 0);
    assert.ok(Math.abs(lostShare(6000, 1) - (1 - 0.3 ** 0.25)) < 1e-12);
    assert.equal(lostShare(500, 20), 0.85);
    const plan = delayPlan(sound({ delay_tone: 0 }));
    assert.ok(plan.bars.every((b) => b.lost === 0), "tone 0 counts 20 kHz");
  });

  test("sync, divisions and readings", () => {
    assert.equal(DIVBEATS.length, 14);
    assert.equal(delayPlan(sound()).reading, "375 ms \u00b7 feedback 35 % \u00b7 tone 6.00 khz \u00b7 mix 30 %");
    const synced = delayPlan(sound({ delay_sync: true, delay_div: 8, delay_div_text: "1/4", delay_time: 10 }));
    assert.equal(synced.bars[1].left, Math.round(24 + 500 / 4000 * 560) - 5);
    assert.equal(synced.reading, "1/4 at 120 bpm \u00b7 feedback 35 % \u00b7 tone 6.00 khz \u00b7 mix 30 %");
    assert.deepEqual(synced.ticks.map((t) => t[1]), ["bar 1", "bar 2", "bar 3"]);
    assert.equal(delayPlan(sound({ delay_sync: true, delay_div: 40 })).bars[1].left, Math.round(24 + 2000 / 4000 * 560) - 5);
    assert.deepEqual(delayPlan(sound()).ticks.map((t) => t[1]), ["0", "1 s", "2 s", "3 s", "4 s"]);
  });
});

describe("reverb view", () => {
  const map = (changes, scale = 1) => reverbMap(reverbSettings(sound(changes)), scale, Math.max(1, Math.round(scale)));

  test("the low cut empties the rows it takes to -60 dB", () => {
    const cut = map({ rev_lowcut: 1000 });
    for (const row of cut.rows)
      assert.equal(row.skipped, row.f <= 31.25, `row at ${row.f} Hz`);
    assert.ok(cut.rows.filter((row) => row.skipped).every((row) => row.cells.length === 0));
    assert.ok(map({ rev_lowcut: 200 }).rows.every((row) => !row.skipped));
    const edge = reverbEdge(reverbSettings(sound({ rev_lowcut: 1000 })));
    assert.ok(edge.length > 100 && edge.length < 121);
    assert.equal(reverbEdge(reverbSettings(sound({ rev_lowcut: 200 }))).length, 121);
  });

  test("cells before the pre-delay stay empty and each row ends at -60 dB", () => {
    for (const scale of [1, 1.5, 2]) {
      const { left, rows } = map({ rev_predelay: 250, rev_mix: 100 }, scale);
      const cell = Math.max(1, Math.round(scale));
      const firstFilled = Math.min(...rows.flatMap((row) => row.cells));
      // sqrt(0.25 / 16) of the width: x 94.
      assert.ok((left + (firstFilled + 0.5) * cell) / scale >= 94, `scale ${scale}`);
    }
    // Damping shortens the highs: their rows end sooner.
    const damped = map({ rev_damping: 1, rev_mix: 100 }).rows;
    const last = (row) => Math.max(-1, ...row.cells);
    assert.ok(last(damped[2]) < last(damped[100]), "10 kHz dies before 100 Hz");
  });

  test("the reading shows the pre-delay in ms", () => {
    assert.equal(reverbReading(sound(), reverbSettings(sound())),
      "size 81.3 \u00b7 predelay 10 ms \u00b7 decay 8.60 s \u00b7 damping 0.70 \u00b7 lowcut 100 hz");
    const low = sound({ rev_decay: 0, rev_lowcut: 0, rev_predelay: 250 });
    assert.equal(reverbReading(low, reverbSettings(low)), "size 81.3 \u00b7 predelay 250 ms \u00b7 decay 0.10 s \u00b7 damping 0.70 \u00b7 lowcut 20 hz");
  });
});
