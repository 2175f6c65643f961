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

// A colour [r, g, b, a] as one pixel of a Uint32Array over canvas bytes (little-endian).
export const packColour = ([r, g, b, a]) => (r | (g << 8) | (b << 16) | (a << 24)) >>> 0;

// The tone that a dither cell's threshold asks for, as a limit on flowTone's two waves alone:
// 0.22 + (0.5 + w) x 0.66 > (M + 0.5) / 64 exactly when w > LIMITS[M's cell].
const LIMITS = BAYER.map((m) => ((m + 0.5) / 64 - 0.22) / (0.88 - 0.22) - 0.5);

// Paints the lit letter: every set bit of the glyph (p canvas pixels per font pixel) in `ground`,
// and over it the flow's cells in `flow` (packed colours) into `pixels`, a Uint32Array of the
// canvas (4p x 5p). With c = max(1, round(scale)) screen pixels per design pixel a font pixel
// holds n = max(1, round(p / c)) cells a side; a cell (column i, row j over the whole letter) is
// lit where flowTone at its middle (in design pixels) beats its ordered-dither threshold.
// It runs at 8 frames a second over up to 5120 cells: flowTone's waves are split by the angle
// sums into factors of one coordinate each, taken once per row and column.
export function paintLitLetter(pixels, rows, p, scale, t, ground, flow) {
  const width = rows[0].length * p;
  const c = Math.max(1, Math.round(scale));
  const n = Math.max(1, Math.round(p / c));
  const cell = p / n;
  const columns = rows[0].length * n;
  const lines = rows.length * n;
  const edges = Array.from({ length: Math.max(columns, lines) + 1 }, (_, k) => Math.round(k * cell));
  const middle = (k) => ((k + 0.5) * cell) / scale;
  // 0.25 sin(0.09 x + R(y)) with R(y) = 0.54 sin(0.05 y + 0.6 t) + t, and
  // 0.25 cos(0.08 y + C(x)) with C(x) = 0.48 cos(0.05 x - 0.5 t) - 0.8 t.
  const sinX = new Float64Array(columns), cosX = new Float64Array(columns);
  const cosC = new Float64Array(columns), sinC = new Float64Array(columns);
  for (let i = 0; i < columns; ++i) {
    const x = middle(i);
    const warp = 0.48 * Math.cos(0.05 * x - 0.5 * t) - 0.8 * t;
    sinX[i] = 0.25 * Math.sin(0.09 * x);
    cosX[i] = 0.25 * Math.cos(0.09 * x);
    cosC[i] = Math.cos(warp);
    sinC[i] = Math.sin(warp);
  }

  pixels.fill(0);
  for (let j = 0; j < lines; ++j) {
    const bits = rows[Math.floor(j / n)];
    const y = middle(j);
    const warp = 0.54 * Math.sin(0.05 * y + 0.6 * t) + t;
    const cosR = Math.cos(warp), sinR = Math.sin(warp);
    const cosY = 0.25 * Math.cos(0.08 * y), sinY = 0.25 * Math.sin(0.08 * y);
    const limits = (j % 8) * 8;
    for (let i = 0; i < columns; ++i) {
      if (bits.charCodeAt(Math.floor(i / n)) !== 49) // "1"
        continue;
      const waves = sinX[i] * cosR + cosX[i] * sinR + cosY * cosC[i] - sinY * sinC[i];
      const colour = waves > LIMITS[limits + (i % 8)] ? flow : ground;
      for (let row = edges[j]; row < edges[j + 1]; ++row)
        for (let at = row * width + edges[i], end = row * width + edges[i + 1]; at < end; ++at)
          pixels[at] = colour;
    }
  }
}
