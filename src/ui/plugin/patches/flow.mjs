// The layer letters' shapes and the flow that moves over the lit one, free of the DOM.

// The display face's capitals, 4 x 5 font pixels, rows from the top.
export const GLYPH = {
  A: ["0110", "1001", "1111", "1001", "1001"],
  B: ["1110", "1001", "1110", "1001", "1110"],
};

export const FLOW_FPS = 8;
export const FLOW_DT = 0.12; // flow time added per step

// The 8 x 8 ordered-dither matrix, row by row.
export const BAYER = [
  0, 32, 8, 40, 2, 34, 10, 42,
  48, 16, 56, 24, 50, 18, 58, 26,
  12, 44, 4, 36, 14, 46, 6, 38,
  60, 28, 52, 20, 62, 30, 54, 22,
  3, 35, 11, 43, 1, 33, 9, 41,
  51, 19, 59, 27, 49, 17, 57, 25,
  15, 47, 7, 39, 13, 45, 5, 37,
  63, 31, 55, 23, 61, 29, 53, 21,
];

// A slowly warped tone at (x, y) design pixels and time t, squeezed into 0.22..0.88 so that the
// dither never fills or empties the letter.
export function flowTone(x, y, t) {
  const wx = x + 6 * Math.sin(0.05 * y + 0.6 * t);
  const wy = y + 6 * Math.cos(0.05 * x - 0.5 * t);
  const tone = 0.5 + 0.25 * Math.sin(0.09 * wx + t) + 0.25 * Math.cos(0.08 * wy - 0.8 * t);
  return 0.22 + tone * (0.88 - 0.22);
}

// The squares of a bit-row drawing with p canvas pixels per font pixel: [x, y, size] each.
export function bitSquares(rows, p) {
  const squares = [];
  rows.forEach((row, y) => {
    for (let x = 0; x < row.length; ++x)
      if (row[x] === "1")
        squares.push([x * p, y * p, p]);
  });
  return squares;
}

// The lit cells of the flow over a glyph drawn with p canvas pixels per font pixel at `scale`
// canvas pixels per design pixel: [x, y, width, height] in canvas pixels. Cells are about one
// screen pixel per design pixel, never smaller than a canvas pixel.
export function flowCells(rows, p, scale, t) {
  const c = Math.max(1, Math.round(scale));
  const n = Math.max(1, Math.round(p / c));
  const cell = p / n;
  const cells = [];
  for (let j = 0; j < rows.length * n; ++j) {
    for (let i = 0; i < rows[0].length * n; ++i) {
      if (rows[Math.floor(j / n)][Math.floor(i / n)] !== "1")
        continue;
      const x = ((i + 0.5) * cell) / scale;
      const y = ((j + 0.5) * cell) / scale;
      if (flowTone(x, y, t) > (BAYER[(j % 8) * 8 + (i % 8)] + 0.5) / 64) {
        const left = Math.round(i * cell);
        const top = Math.round(j * cell);
        cells.push([left, top, Math.round((i + 1) * cell) - left, Math.round((j + 1) * cell) - top]);
      }
    }
  }
  return cells;
}
