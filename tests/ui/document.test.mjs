// The built editor page: its order, its policy, what it may load, its fonts and its bytes.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { describe, test } from "node:test";
import vm from "node:vm";
import { assembleDocument } from "../../src/ui/tools/document.mjs";
import { buildPage } from "../../src/ui/tools/page.mjs";
import { buildInputs, html, scripts, skeleton, styles } from "./pageFile.mjs";

const require = createRequire(new URL("../../src/ui/package.json", import.meta.url));
const sha256 = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;

function policy() {
  const match = skeleton.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/);
  assert.ok(match, "the document carries a policy");
  return new Map(match[1].split(";").map((part) => {
    const [name, ...values] = part.trim().split(/\s+/);
    return [name, values];
  }));
}

describe("order", () => {
  test("head: charset, policy, title, four style blocks; then the window; then four scripts", () => {
    const tags = skeleton.match(/<[^>]+>/g).map((tag) => tag.match(/^<\/?[!a-z]+/i)[0]);
    assert.deepEqual(tags.slice(0, tags.indexOf("<body") + 1), [
      "<!doctype", "<html", "<head", "<meta", "<meta", "<title", "</title",
      "<style", "</style", "<style", "</style", "<style", "</style", "<style", "</style", "</head", "<body",
    ]);
    assert.match(skeleton, /^<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<meta http-equiv="Content-Security-Policy" [^\n]*\n<title>velmo24<\/title>\n/);
    assert.match(skeleton, /<\/div>\n(<script><\/script>\n){4}<\/body>\n<\/html>\n$/);
    assert.equal(styles.length, 4);
    assert.equal(scripts.length, 4);
  });

  test("the window holds the toolbar, the name, the main area's two columns and the about panel, in order", () => {
    const marks = ['<div class="win" id="win">', '<header class="tool" id="toolbar">', '<span class="name-wrap" id="name-wrap">',
      '<div class="main">', '<div class="lcol">', '<div class="rcol">', '<div class="scrim closed" id="about">'];
    const at = marks.map((mark) => skeleton.indexOf(mark));
    assert.ok(at.every((i) => i > 0), `missing: ${marks.filter((_, k) => at[k] < 0)}`);
    assert.deepEqual([...at].sort((a, b) => a - b), at);
  });

  test("every id the page's script reaches is there once", () => {
    const knobs = ["start_a", "start_b", "cutoff", "resonance", "filter_env", "drive", "keytrack", "attack", "release",
      "delay_time", "delay_feedback", "delay_tone", "delay_mix", "rev_size", "rev_decay", "rev_damping", "rev_predelay",
      "rev_lowcut", "rev_mix", "output", "loop_start_a", "loop_start_b", "loop_end_a", "loop_end_b", "xfade_a",
      "xfade_b", "filter_decay", "filter_attack", "lfo_rate", "lfo_depth"].map((id) => `k-${id}`);
    const ids = ["win", "toolbar", "name-wrap", "name-art", "p-a", "p-bal", "p-b", "disp", "p-filter", "p-amp", "fx",
      "pm-a", "pm-b", "letter-a", "letter-b", "bal-ea", "bal-eb", "sl-balance", "st-pitch", "division", "ldivision",
      "plot", "vstat", "phc", "vlab", "vax", "cap", "cap-ver", "capr", "notice", "ntext", "ndis", "about", "aboutp",
      "about-name", ...knobs];
    for (const id of ids)
      assert.equal(skeleton.split(`id="${id}"`).length - 1, 1, id);
  });

  test("the first script publishes JUCE's frontend as window.Juce", () => {
    const context = vm.createContext({ console: { warn() {} } });
    context.window = context;
    vm.runInContext(scripts[0], context);
    for (const name of ["getNativeFunction", "getSliderState", "getToggleState", "getComboBoxState"])
      assert.equal(typeof context.window.Juce[name], "function", name);
  });

  // The plug-in script needs the whole window; the real web view runs it (PageViewTest).
  test("the kit, the look and the plug-in script are strict functions; the kit and the look publish QUV and select the look", () => {
    for (const script of scripts.slice(1))
      assert.match(script, /^\n\(function \(\) \{\n"use strict";\n[\s\S]*\n\}\)\(\);\n$/);

    const listeners = [];
    const listen = (where) => (name) => listeners.push(`${where} ${name}`);
    const context = vm.createContext({
      document: { documentElement: { dataset: {} }, addEventListener: listen("document") },
      addEventListener: listen("window"),
      __JUCE__: { backend: { addEventListener: listen("backend") } },
    });
    context.window = context;
    for (const script of scripts.slice(1, 3)) vm.runInContext(script, context);
    assert.deepEqual(Object.keys(context.QUV).sort(), ["action", "call", "checkerShadow", "choice", "cutText", "dropdown", "ground", "groupRule", "kitBar",
      "knob", "look", "menu", "onEvent", "onKitMessage", "onKitState", "onNameClick", "onUserTouch", "onZoom", "param", "pattern",
      "revealPresets", "revealPresetsLabel", "slider", "stepper", "toggle", "versionLabel", "zoom"]);
    for (const listener of ["backend quv_kitState", "document DOMContentLoaded", "window resize", "window pagehide"])
      assert.ok(listeners.includes(listener), listener);
    context.QUV.look("morvask");
    assert.equal(context.document.documentElement.dataset.quvLook, "morvask");
  });
});

describe("policy", () => {
  test("allows exactly the page's own blocks, fonts and images as data, and nothing else", () => {
    assert.deepEqual(Object.fromEntries(policy()), {
      "default-src": ["'none'"],
      "script-src": scripts.map(sha256),
      "style-src": styles.map(sha256),
      "font-src": ["data:"],
      "img-src": ["data:"],
      "base-uri": ["'none'"],
      "form-action": ["'none'"],
      "require-trusted-types-for": ["'script'"],
      "trusted-types": ["'none'"],
    });
  });

  test("a block that would end its element early, open a comment or change on its way stops the build", () => {
    const parts = { styles: ["a {}"], markup: "<div></div>", scripts: ["1;"] };
    for (const [where, text] of [["scripts", 'x = "</SCRIPT>";'], ["scripts", "x = 1 <!-- 2;"], ["styles", "/* </style> */"],
      ["scripts", 'x = "\u00fc";']])
      assert.throws(() => assembleDocument({ ...parts, [where]: [text] }), /block of the page holds/, text);
  });
});

describe("what the page may load", () => {
  test("no style attribute, no module script, no address but data URLs", () => {
    const tags = skeleton.match(/<[a-z][^>]*>/gi);
    assert.deepEqual(tags.filter((tag) => /\sstyle\s*=/i.test(tag)), []);
    assert.deepEqual(tags.filter((tag) => /^<script/i.test(tag) && tag !== "<script>"), []);
    assert.deepEqual(tags.filter((tag) => /\s(src|href|action|formaction|srcset|poster|data|background)\s*=/i.test(tag)), []);
    const css = styles.join("\n");
    assert.deepEqual([...css.matchAll(/url\(\s*["']?([^"')]{0,12})/g)].map((m) => m[1]).filter((u) => !u.startsWith("data:")), []);
    assert.doesNotMatch(css, /@import/);
  });

  test("the text is LF-ended ASCII, other characters written as references and escapes", () => {
    assert.doesNotMatch(html, /\r/);
    assert.ok(html.endsWith("</html>\n"));
    assert.doesNotMatch(html, /[^\x00-\x7f]/);
    assert.match(skeleton, /velmo24 - morvask &#xB7; <span id="cap-ver">/);
    const written = assembleDocument({ styles: ['a::after { content: "\u00b7\u65e5"; }'], markup: "<p>\u00fc</p>", scripts: [] });
    assert.match(written, /content: "\\B7 \\65E5 ";/);
    assert.match(written, /<p>&#xFC;<\/p>/);
  });
});

describe("theme", () => {
  test("both faces are embedded whole from their packages, latin WOFF2 in data URLs", () => {
    const faces = [...styles[2].matchAll(/@font-face \{[^}]*font-family: "([^"]+)";[^}]*url\(data:font\/woff2;base64,([A-Za-z0-9+/=]+)\)/g)];
    assert.deepEqual(faces.map((m) => m[1]), ["Tiny5", "Share Tech Mono"]);
    const files = ["@fontsource/tiny5/files/tiny5-latin-400-normal.woff2",
      "@fontsource/share-tech-mono/files/share-tech-mono-latin-400-normal.woff2"];
    faces.forEach((m, k) => assert.ok(Buffer.from(m[2], "base64").equals(readFileSync(require.resolve(files[k]))), files[k]));
  });

  // The face read back from the document as a font reader would: table checksums, the character
  // map, the glyph's advance and its outline, in the label type's pixels.
  test("the text face's ellipsis is a face of its own after the text face: three 1-pixel dots, 2 pixels apart", () => {
    const faces = [...styles[2].matchAll(/@font-face \{[^}]*font-family: "([^"]+)";[^}]*base64,([A-Za-z0-9+/=]+)\)[^}]*\}/g)];
    assert.deepEqual(faces.map((m) => m[1]), ["Tiny5", "Share Tech Mono", "Share Tech Mono"]);
    assert.match(faces[2][0], /format\("truetype"\);\n  unicode-range: U\+2026;\n\}$/);
    assert.doesNotMatch(faces[1][0], /unicode-range/);

    const font = Buffer.from(faces[2][2], "base64");
    const sum = (bytes) => {
      const padded = Buffer.concat([bytes, Buffer.alloc((4 - (bytes.length % 4)) % 4)]);
      let total = 0;
      for (let i = 0; i < padded.length; i += 4)
        total = (total + padded.readUInt32BE(i)) >>> 0;
      return total;
    };
    const tables = {};
    for (let k = 0; k < font.readUInt16BE(4); k++) {
      const at = 12 + 16 * k;
      const [tag, checksum, offset, length] = [font.toString("latin1", at, at + 4), font.readUInt32BE(at + 4),
        font.readUInt32BE(at + 8), font.readUInt32BE(at + 12)];
      tables[tag] = font.subarray(offset, offset + length);
      if (tag !== "head")
        assert.equal(sum(tables[tag]), checksum, tag);
    }
    assert.equal(sum(font), 0xb1b0afba, "the whole font's checksum");

    // Format 4: the segment holding U+2026 gives its glyph by its delta.
    const cmap = tables.cmap.subarray(tables.cmap.readUInt32BE(8));
    assert.equal(cmap.readUInt16BE(0), 4);
    const segments = cmap.readUInt16BE(6) / 2;
    const segment = [...Array(segments).keys()].find((k) => cmap.readUInt16BE(14 + 2 * k) >= 0x2026);
    assert.equal(cmap.readUInt16BE(16 + 2 * segments + 2 * segment), 0x2026);
    const glyph = (0x2026 + cmap.readUInt16BE(16 + 4 * segments + 2 * segment)) & 0xffff;

    const pixel = tables.head.readUInt16BE(18) / 11; // units per pixel of the 11-pixel label type
    assert.equal(tables.hmtx.readUInt16BE(4 * glyph) / pixel, 9);
    const start = 2 * tables.loca.readUInt16BE(2 * glyph);
    const outline = tables.glyf.subarray(start);
    const contours = outline.readUInt16BE(0);
    const points = outline.readUInt16BE(10 + 2 * (contours - 1)) + 1;
    const flagsAt = 12 + 2 * contours + outline.readUInt16BE(10 + 2 * contours);
    const coordinates = (from) => {
      let value = 0;
      return [...Array(points).keys()].map((k) => (value += outline.readInt16BE(from + 2 * k)) / pixel);
    };
    const xs = coordinates(flagsAt + points);
    const ys = coordinates(flagsAt + 3 * points);
    const dots = [...Array(contours).keys()].map((c) => {
      const [x, y] = [xs.slice(4 * c, 4 * c + 4), ys.slice(4 * c, 4 * c + 4)];
      return [Math.min(...x), Math.min(...y), Math.max(...x) - Math.min(...x), Math.max(...y) - Math.min(...y)];
    });
    assert.deepEqual(dots, [[1, 0, 1, 1], [4, 0, 1, 1], [7, 0, 1, 1]]);
  });

  test("every token of the theme, with its value", () => {
    const tokens = {
      "--quv-theme": "grey", "--plugin-ground": "#B5BAB5", "--plugin-panel": "#EEEFE8", "--plugin-ink": "#000000",
      "--plugin-overlay-line": "#000000", "--plugin-bar": "#EEEFE8", "--plugin-bar-text": "#000000",
      "--plugin-screen": "#1E0A2E", "--plugin-signal": "#3DFFB0", "--plugin-selected": "#8F00FF",
      "--plugin-on-selected": "#EEEFE8", "--plugin-name": "#1E0A2E", "--plugin-warning": "#FFB000",
      "--plugin-clip": "#FF3B5C", "--lilac": "#C9A6FF", "--field": "#FBFBF8", "--scrim": "rgba(16, 23, 26, 0.55)",
      "--gap": "8px", "--window-padding": "16px", "--panel-bar-height": "22px", "--button-height": "24px",
      "--toolbar-height": "40px", "--knob-size": "64px", "--knob-size-small": "40px", "--about-size": "344px",
      "--shadow-depth": "3px", "--shadow-pressed-depth": "1px", "--radius-panel": "0", "--radius-button": "4px",
      "--radius-round": "50%", "--border-width": "2px", "--opacity-dimmed": "0.35",
      "--face-display": '"Tiny5", ui-monospace, Menlo, Consolas, monospace',
      "--face-text": '"Share Tech Mono", ui-monospace, Menlo, Consolas, monospace',
      "--type-plugin-name": "24px/24px var(--face-display)", "--type-label": "11px/16px var(--face-text)",
      "--tracking-label": "0.2px", "--type-menu-heading": "8px/20px var(--face-text)",
      "--tracking-menu-heading": "1px", "--type-axis": "8px/8px var(--face-text)",
    };
    const declared = Object.fromEntries([...styles[2].matchAll(/^\s*(--[a-z-]+):\s*([^;]+);/gm)].map((m) => [m[1], m[2]]));
    assert.deepEqual(declared, tokens);
  });

  test("sizes are plain pixels: no viewport units, no rules on the window's size", () => {
    const css = styles.join("\n").replace(/url\(data:[^)]*\)/g, "");
    assert.doesNotMatch(css, /\d(vw|vh|vmin|vmax|svh|lvh|dvh)\b/);
    assert.doesNotMatch(css, /@media[^{]*(width|height|aspect-ratio)/);
  });
});

test("two builds give the built document's bytes", async () => {
  const first = await buildPage(buildInputs);
  const second = await buildPage(buildInputs);
  assert.equal(first.html, second.html);
  assert.equal(first.html, html);
});
