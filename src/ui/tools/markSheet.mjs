// The maker's mark for the about panel, drawn in code: a sheet of 12 frames of 160 x 160 side by
// side, on a grid of 8-pixel blocks. Frame 0 is the still mark: a monogram "m" on its shadow inside
// a chamfered ring; in frames 1 to 11 a wave runs through the monogram's columns, swelling and
// dying away so that frame 11 leads back into frame 0. The ring's lower left corner is cut one
// block deeper than the others: the about panel sets the name artwork just below and left of it.
import { LOOP_FRAMES, LOOP_SIZE } from "../plugin/patches/aboutMark.mjs";
import { encodePalettePng } from "./png.mjs";

const BLOCK = 8;
const GRID = LOOP_SIZE / BLOCK; // 20 blocks a side

const MONOGRAM = [
  "1111111110",
  "1111111111",
  "1100110011",
  "1100110011",
  "1100110011",
  "1100110011",
  "1100110011",
  "1100110011",
];
const MONOGRAM_AT = { x: 5, y: 6 };
const RING = { from: 2, to: 17, chamfer: 3, nameCorner: 4 };

// Palette indices; the colours are the theme's.
const CLEAR = 0, RING_INDEX = 1, SHADOW = 2, BODY = 3;
export const MARK_TOKENS = ["--lilac", "--plugin-selected", "--plugin-signal"];

// The colour tokens' values from the theme's style sheet: "#RRGGBB" each, in the order asked.
export function themeColours(themeCss, tokens) {
  return tokens.map((token) => {
    const found = themeCss.match(new RegExp(`${token}:\\s*#([0-9a-fA-F]{6})\\s*;`));
    if (!found)
      throw new Error(`the theme has no colour ${token}`);
    return [0, 2, 4].map((at) => parseInt(found[1].slice(at, at + 2), 16));
  });
}

function onRing(x, y) {
  const { from, to, chamfer, nameCorner } = RING;
  const inside = (v) => v >= from && v <= to;
  const edge = (v) => v === from || v === to;
  if (!inside(x) || !inside(y))
    return false;
  const cut = x - from < to - x && to - y < y - from ? nameCorner : chamfer;
  const corner = Math.min(x - from, to - x) + Math.min(y - from, to - y);
  if (corner < cut)
    return false;
  return edge(x) || edge(y) || corner === cut;
}

// The rise in blocks of monogram column `column` in frame `frame`.
export function waveRise(frame, column) {
  const swell = Math.sin((Math.PI * frame) / LOOP_FRAMES);
  return Math.round(2.4 * swell * Math.sin(2 * Math.PI * (column / MONOGRAM[0].length - frame / LOOP_FRAMES)));
}

// One frame as GRID x GRID palette indices, row by row.
export function markFrame(frame) {
  const blocks = new Uint8Array(GRID * GRID);
  for (let y = 0; y < GRID; ++y)
    for (let x = 0; x < GRID; ++x)
      if (onRing(x, y))
        blocks[y * GRID + x] = RING_INDEX;
  const put = (x, y, index) => {
    if (x >= 0 && x < GRID && y >= 0 && y < GRID)
      blocks[y * GRID + x] = index;
  };
  for (const [index, shift] of [[SHADOW, 1], [BODY, 0]])
    MONOGRAM.forEach((row, j) => {
      for (let i = 0; i < row.length; ++i)
        if (row[i] === "1")
          put(MONOGRAM_AT.x + i + shift, MONOGRAM_AT.y + j + shift - waveRise(frame, i), index);
    });
  return blocks;
}

// The sheet's palette indices, LOOP_FRAMES * LOOP_SIZE wide and LOOP_SIZE tall.
export function markSheetPixels() {
  const width = LOOP_FRAMES * LOOP_SIZE;
  const pixels = new Uint8Array(width * LOOP_SIZE);
  for (let frame = 0; frame < LOOP_FRAMES; ++frame) {
    const blocks = markFrame(frame);
    for (let y = 0; y < LOOP_SIZE; ++y)
      for (let x = 0; x < LOOP_SIZE; ++x)
        pixels[y * width + frame * LOOP_SIZE + x] = blocks[Math.floor(y / BLOCK) * GRID + Math.floor(x / BLOCK)];
  }
  return { width, height: LOOP_SIZE, pixels };
}

// The sheet as PNG bytes in the theme's colours (themeCss: the theme's style sheet).
export function markSheetPng(themeCss) {
  const colours = themeColours(themeCss, MARK_TOKENS);
  const palette = [[0, 0, 0, 0], ...colours.map((rgb) => [...rgb, 255])];
  const { width, height, pixels } = markSheetPixels();
  return encodePalettePng(width, height, palette, pixels);
}
