// The patch menus' rows and state words, the notice queue and its wording, the drawn name's
// rows and sizes, the letters' flow and the maker's mark, free of the DOM.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, mock, test } from "node:test";
import { inflateSync } from "node:zlib";
import { zoomRecord } from "../../src/ui/kit/zoomRules.mjs";
import { LOOP_FRAMES, LOOP_SIZE, nextFrame, sheetOffset } from "../../src/ui/plugin/patches/aboutMark.mjs";
import { BAYER, GLYPH, bitSquares, flowTone, packColour, paintLitLetter } from "../../src/ui/plugin/patches/flow.mjs";
import { NAME_ROWS, namePixel } from "../../src/ui/plugin/patches/nameRows.mjs";
import { CLEAR_MS, NEXT_MS, NoticeQueue } from "../../src/ui/plugin/patches/NoticeQueue.mjs";
import { kitLine } from "../../src/ui/plugin/patches/noticeText.mjs";
import { FEWER_THAN_TWO, NO_SOUNDS, isPatchesPayload, layerMenu } from "../../src/ui/plugin/patches/patchRows.mjs";
import { markFrame, markSheetPixels, markSheetPng } from "../../src/ui/tools/markSheet.mjs";
import { markSheetFile } from "./pageFile.mjs";

const item = (slot, name, failed = false, reason = "") => ({ slot, name, failed, reason });
const layer = (control, playing, state = "ok", wanted = "") => ({ control, playing, state, wanted });
const NAMES = ["Air Pad", "Bell", "Choir", "Dusty Keys", "Echo", "Flute", "Glass"];
const library = (layers, extra = {}) => ({ layers, items: NAMES.map((name, slot) => item(slot, name)), overLimit: [], ...extra });
const row = (menu, slot) => menu.items.find((r) => r.value === slot);

describe("patch menus", () => {
  test("a layer's menu disables the other layer's slot, not its own, with the other layer's letter", () => {
    const payload = library([layer(5, 5), layer(3, 3)]);
    const a = layerMenu(payload, 0), b = layerMenu(payload, 1);
    assert.deepEqual(row(a, 3), { value: 3, label: "dusty keys", disabled: true, reason: "on layer b" });
    assert.deepEqual(row(b, 5), { value: 5, label: "flute", disabled: true, reason: "on layer a" });
    assert.deepEqual(row(a, 5), { value: 5, label: "flute" });
    assert.equal(a.current, 5);
    assert.equal(b.current, 3);
    assert.equal(a.items.filter((r) => r.disabled).length, 1);
  });

  test("failed patches, names past the limit and malformed items make rows in the payload's order", () => {
    const payload = library([layer(0, 0), layer(1, 1)], {
      items: [item(2, "Choir", true, "The Audio File Is EMPTY"), item(0, "Air Pad"), { slot: "1", name: "x" }, item(7, "Glass", true), item(1, "Bell")],
      overLimit: ["Zither", "ZZ Top"],
    });
    assert.deepEqual(layerMenu(payload, 0).items, [
      { value: 2, label: "choir", disabled: true, failed: true, reason: "failed: the audio file is empty" },
      { value: 0, label: "air pad" },
      { value: 7, label: "glass", disabled: true, failed: true, reason: "failed: couldn't be read" },
      { value: 1, label: "bell", disabled: true, reason: "on layer b" },
      { value: "over-0", label: "zither", disabled: true, reason: "over the 256-patch limit" },
      { value: "over-1", label: "zz top", disabled: true, reason: "over the 256-patch limit" },
    ]);
  });

  test("state words and their tooltips", () => {
    const single = { items: [item(0, "Air Pad")] };
    for (const [what, payload, index, word, title] of [
      ["ok", library([layer(2, 2), layer(4, 4)]), 0, "", ""],
      ["missing, wanted name", library([layer(2, 2, "missing", "Old Organ"), layer(4, 4)]), 0, "missing", "\"old organ\" isn't installed. kept \"choir\"."],
      ["missing, no wanted name", library([layer(2, 2), layer(9, 4, "missing")]), 1, "missing", "\"\" isn't installed. kept \"echo\"."],
      ["failed", library([layer(1, 2, "failed"), layer(4, 4)]), 0, "failed", "\"bell\" couldn't be read. playing \"choir\"."],
      ["moved", library([layer(2, 2), layer(2, 3, "moved")]), 1, "moved", "stored: \"choir\" (on layer a). playing \"dusty keys\"."],
      ["unknown state", library([layer(2, 2, "strange"), layer(4, 4)]), 0, "", ""],
      ["no patch installed", { layers: [layer(0, -1, "silent"), layer(0, -1, "silent")], items: [] }, 0, "silent", NO_SOUNDS],
      ["one patch installed", { layers: [layer(0, 0), layer(0, -1, "silent")], ...single }, 1, "silent", FEWER_THAN_TWO],
    ]) {
      const menu = layerMenu(payload, index);
      assert.equal(menu.word, word, what);
      assert.equal(menu.title, title, what);
    }
    const silent = layerMenu({ layers: [layer(0, "x", "silent"), {}], items: [] }, 0);
    assert.equal(silent.current, null, "a playing slot that is no integer shows the placeholder");
  });

  test("a payload that is missing, refused or has no layers is not drawn", () => {
    for (const payload of [null, undefined, "text", { error: "refused" }, { items: [] }, { layers: {} }])
      assert.equal(isPatchesPayload(payload), false, JSON.stringify(payload));
    assert.equal(isPatchesPayload({ layers: [] }), true);
  });
});

// A view that records what the notice line shows, with the mock clock's time.
function noticeLine() {
  const log = [];
  const queue = new NoticeQueue({
    show: (text, kind) => log.push([Date.now(), kind, text]),
    clear: () => log.push([Date.now(), "clear"]),
  });
  return { queue, log };
}

const messages = (version, ...texts) => ({ version, items: texts.map((text) => ({ kind: "missing", layer: 0, names: [], text })) });

describe("notices", () => {
  test("waiting notices follow after 4000 ms, the last clears 6000 ms later unless it is an error", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
    const { queue, log } = noticeLine();
    queue.take(messages(1, "Warning: Layer A: \"Pad\" not installed.", "", "layer b: moved"));
    t.mock.timers.tick(NEXT_MS - 1);
    assert.equal(log.length, 1, "the second waits its 4000 ms");
    t.mock.timers.tick(1);
    t.mock.timers.tick(CLEAR_MS);
    assert.deepEqual(log, [
      [0, "warning", "warning: layer a: \"pad\" not installed."],
      [NEXT_MS, "information", "layer b: moved"],
      [NEXT_MS + CLEAR_MS, "clear"],
    ]);

    log.length = 0;
    queue.take(messages(2, "error: layer a: failed", "layer b: next"));
    t.mock.timers.tick(NEXT_MS);
    queue.take(messages(3, "error: the last"));
    for (let k = 0; k < 10; ++k)
      t.mock.timers.tick(CLEAR_MS);
    assert.deepEqual(log.map(([, kind, text]) => [kind, text]), [
      ["error", "error: layer a: failed"], ["information", "layer b: next"], ["error", "error: the last"],
    ]);
    queue.next();
    assert.equal(log.length, 4);
    assert.deepEqual(log.at(-1).slice(1), ["clear"], "dismiss with none waiting clears");
  });

  test("the same payload again shows nothing; a malformed one is ignored", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    const { queue, log } = noticeLine();
    for (const payload of [messages(4, "layer a: one"), messages(4, "layer a: one"), null, { error: "x" }, { version: 5 }])
      queue.take(payload);
    assert.equal(log.length, 1);
    queue.take(messages(5, "layer a: one"));
    assert.equal(log.length, 2, "a new version is a new payload");
  });

  test("a kit message shows at once and keeps the plug-in's notices waiting", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
    const { queue, log } = noticeLine();
    queue.take(messages(1, "layer a: first", "layer a: second"));
    t.mock.timers.tick(1000);
    queue.kit({ kind: "error", text: "Only User Presets Can Be Deleted." });
    queue.kit({ kind: "error", text: "" });
    t.mock.timers.tick(NEXT_MS);
    assert.deepEqual(log, [
      [0, "information", "layer a: first"],
      [1000, "error", "error: only user presets can be deleted."],
      [1000 + NEXT_MS, "information", "layer a: second"],
    ]);
  });

  test("a kit line is cut to 59 code points and an ellipsis, never inside a character", () => {
    const emoji = "\u{1F3B9}";
    for (const [message, expected] of [
      [{ kind: "error", text: "x".repeat(63) }, `error: ${"x".repeat(52)}\u2026`],
      [{ kind: "error", text: "x".repeat(53) }, `error: ${"x".repeat(53)}`],
      [{ kind: "warning", text: "Disk Full" }, "warning: disk full"],
      [{ kind: "info", text: "Saved" }, "saved"],
      [{ kind: "error", text: `${"y".repeat(51)}${emoji}${emoji}tail` }, `error: ${"y".repeat(51)}${emoji}\u2026`],
    ]) {
      const line = kitLine(message);
      assert.equal(line, expected);
      assert.ok(Array.from(line).length <= 60);
    }
    assert.equal(Array.from(kitLine({ kind: "error", text: "x".repeat(63) })).length, 60, "a 70-character line");
  });
});

describe("drawn names and letters", () => {
  test("the name is 27 x 5 font pixels, drawn at round(4 x scale) screen pixels each", () => {
    assert.equal(NAME_ROWS.length, 5);
    assert.ok(NAME_ROWS.every((r) => r.length === 27 && /^[01]+$/.test(r)));
    for (const [zoom, ratio, p] of [[100, 1, 4], [150, 1, 6], [200, 1, 8], [100, 2, 8], [150, 2, 12], [200, 2, 16]]) {
      const { scale } = zoomRecord(zoom, ratio);
      assert.equal(namePixel(scale), p, `${zoom} % at ${ratio}x`);
      assert.equal((27 * namePixel(scale)) / scale, 108, "the layout width stays 108");
    }
    assert.deepEqual(bitSquares(["010", "001"], 4), [[4, 0, 4], [8, 4, 4]]);
  });

  test("the dither matrix is the standard 8 x 8 one", () => {
    // M(2n) from M(n): 4M, 4M + 2, 4M + 3, 4M + 1 in the quadrants.
    let m = [[0]];
    while (m.length < 8)
      m = [...m.map((r) => [...r.map((v) => 4 * v), ...r.map((v) => 4 * v + 2)]), ...m.map((r) => [...r.map((v) => 4 * v + 3), ...r.map((v) => 4 * v + 1)])];
    assert.deepEqual(BAYER, m.flat());
  });

  test("the flow's tone stays within 0.22..0.88 and moves with time", () => {
    let low = 1, high = 0;
    for (let t = 0; t < 60; t += 0.12)
      for (let x = 0; x <= 64; x += 4)
        for (let y = 0; y <= 80; y += 4) {
          const tone = flowTone(x, y, t);
          low = Math.min(low, tone);
          high = Math.max(high, tone);
        }
    assert.ok(low >= 0.22 && high <= 0.88, `${low}..${high}`);
    assert.ok(low < 0.3 && high > 0.8, "it spans most of its range");
    assert.notEqual(flowTone(10, 10, 0), flowTone(10, 10, 0.12));
  });

  test("the lit letter: flow cells of about one screen pixel per design pixel where the tone beats the dither", () => {
    // The rule as written, cell by cell, for the painter's arithmetic to match.
    function reference(rows, p, scale, t) {
      const width = rows[0].length * p;
      const pixels = new Uint32Array(width * rows.length * p);
      const n = Math.max(1, Math.round(p / Math.max(1, Math.round(scale))));
      const cell = p / n;
      for (let j = 0; j < rows.length * n; ++j)
        for (let i = 0; i < rows[0].length * n; ++i) {
          if (rows[Math.floor(j / n)][Math.floor(i / n)] !== "1")
            continue;
          const lit = flowTone(((i + 0.5) * cell) / scale, ((j + 0.5) * cell) / scale, t) > (BAYER[(j % 8) * 8 + (i % 8)] + 0.5) / 64;
          for (let y = Math.round(j * cell); y < Math.round((j + 1) * cell); ++y)
            pixels.fill(lit ? 2 : 1, y * width + Math.round(i * cell), y * width + Math.round((i + 1) * cell));
        }
      return pixels;
    }
    for (const [scale, size] of [[1, 16], [2, 16], [1.5, 16], [3, 16], [1, 4], [2, 4], [3, 4]]) {
      const p = Math.round(size * scale);
      for (const t of [0, 0.12, 7.2]) {
        const pixels = new Uint32Array(4 * p * 5 * p).fill(9);
        paintLitLetter(pixels, GLYPH.A, p, scale, t, 1, 2);
        assert.deepEqual(pixels, reference(GLYPH.A, p, scale, t), `scale ${scale}, size ${size}, t ${t}`);
        assert.ok(pixels.includes(1) && pixels.includes(2), "both the ground and the flow show");
      }
    }
    assert.equal(packColour([0xc9, 0xa6, 0xff, 255]), 0xffffa6c9);
  });
});

describe("the maker's mark", () => {
  test("the loop steps through 12 frames of 160 pixels and back to 0", () => {
    const seen = [0];
    for (let k = 0; k < LOOP_FRAMES; ++k)
      seen.push(nextFrame(seen.at(-1)));
    assert.deepEqual(seen, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0]);
    assert.deepEqual(seen.slice(0, 3).map(sheetOffset), [-0, -160, -320]);
  });

  test("the sheet: every frame differs from the one before, the last leads back into the still one", () => {
    const differing = (a, b) => a.reduce((n, v, i) => n + (v !== b[i]), 0);
    const frames = Array.from({ length: LOOP_FRAMES }, (_, k) => markFrame(k));
    for (let k = 0; k < LOOP_FRAMES; ++k)
      assert.ok(differing(frames[k], frames[(k + 1) % LOOP_FRAMES]) > 0, `frame ${k} to the next`);
    const middle = differing(frames[0], frames[LOOP_FRAMES / 2]);
    assert.ok(differing(frames[LOOP_FRAMES - 1], frames[0]) < middle / 2);
    const { width, height } = markSheetPixels();
    assert.deepEqual([width, height], [LOOP_FRAMES * LOOP_SIZE, LOOP_SIZE]);
  });

  test("the PNG is the built one, holds the sheet's pixels and only the theme's colours", () => {
    const theme = readFileSync(new URL("../../src/ui/theme.css", import.meta.url), "utf8");
    const png = markSheetPng(theme);
    assert.deepEqual(png, readFileSync(markSheetFile));
    const chunks = new Map();
    for (let at = 8; at < png.length;) {
      const length = png.readUInt32BE(at);
      chunks.set(png.toString("latin1", at + 4, at + 8), png.subarray(at + 8, at + 8 + length));
      at += 12 + length;
    }
    assert.deepEqual([chunks.get("IHDR").readUInt32BE(0), chunks.get("IHDR").readUInt32BE(4)], [1920, 160]);
    assert.deepEqual([...chunks.get("PLTE")], [0, 0, 0, 0xc9, 0xa6, 0xff, 0x8f, 0x00, 0xff, 0x3d, 0xff, 0xb0]);
    const rows = inflateSync(chunks.get("IDAT"));
    const { pixels } = markSheetPixels();
    for (const y of [0, 17, 80, 159])
      assert.deepEqual(rows.subarray(y * 1921 + 1, (y + 1) * 1921), Buffer.from(pixels.subarray(y * 1920, (y + 1) * 1920)));
  });
});
