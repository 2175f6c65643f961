// What the look's drawings fill, free of the DOM: each function returns the rectangles to fill as
// [x, y, width, height] in whole screen pixels of its canvas. Sizes come in design pixels; scale
// is screen pixels per design pixel and cell one design pixel as a whole number of screen pixels.

export const SHAPES = ["square", "rounded", "round"];

export function checkShape(shape) {
  if (!SHAPES.includes(shape))
    throw new Error(`QUV.checkerShadow: shape is square, rounded or round, not "${shape}"`);
  return shape;
}

// Whether the point (x, y) lies inside the shape of a width x height box; the box is half-open,
// so a shape moved by d covers exactly d more pixels.
export function insideShape(shape, width, height, radius, x, y) {
  if (x < 0 || y < 0 || x >= width || y >= height)
    return false;
  if (shape === "square")
    return true;
  if (shape === "round") {
    const [rx, ry] = [width / 2, height / 2];
    return ((x - rx) / rx) ** 2 + ((y - ry) / ry) ** 2 <= 1;
  }
  // Rounded: within the radius of the inner rectangle r..w-r by r..h-r.
  const r = Math.min(radius, width / 2, height / 2);
  const dx = Math.max(r - x, 0, x - (width - r));
  const dy = Math.max(r - y, 0, y - (height - r));
  return dx * dx + dy * dy <= r * r;
}

// The columns and rows of a 1-pixel checker over a canvas of width x height design pixels, in
// cells of `cell` screen pixels, and a cell's middle in design pixels.
const checkerSize = (width, height, scale, cell) =>
  [Math.ceil((width * scale) / cell), Math.ceil((height * scale) / cell)];
const middleOf = (index, scale, cell) => ((index + 0.5) * cell) / scale;

// Where the checker shadow of a width x height box falls: the cells (of either parity) whose
// middles lie inside the shape moved down and right by `depth` and outside the shape itself, as
// rectangles in screen pixels, each row's runs of cells merged and equal runs of successive rows
// merged. A checker painted over these rectangles gives exactly the shadow's cells. Nothing while
// disabled.
export function shadowRegion({ shape, width, height, depth, radius, scale, cell, disabled = false }) {
  const region = [];
  if (disabled)
    return region;
  // A square's or rounded box's shadow lies where x >= width - margin or y >= height - margin;
  // a round one may lie anywhere.
  const margin = shape === "round" ? Infinity : shape === "rounded" ? radius : 0;
  const [cols, rows] = checkerSize(width + depth, height + depth, scale, cell);
  const rightPart = Math.max(0, Math.ceil(((width - margin) * scale) / cell - 0.5));
  let above = new Map(); // "first,end" column run -> its rectangle, for the row above
  for (let row = 0; row < rows; row++) {
    const y = middleOf(row, scale, cell);
    const here = new Map();
    let first = -1;
    for (let col = y < height - margin ? rightPart : 0; col <= cols; col++) {
      const x = middleOf(col, scale, cell);
      const shadow = col < cols && insideShape(shape, width, height, radius, x - depth, y - depth)
        && !insideShape(shape, width, height, radius, x, y);
      if (shadow && first < 0)
        first = col;
      if (shadow || first < 0)
        continue;
      const run = `${first},${col}`;
      const rect = above.get(run);
      if (rect)
        rect[3] += cell;
      else
        region.push([first * cell, row * cell, (col - first) * cell, cell]);
      here.set(run, rect || region.at(-1));
      first = -1;
    }
    above = here;
  }
  return region;
}

// A disabled button's dither: a checker over its whole canvas.
export const ditherRegion = ({ width, height, scale }) =>
  [[0, 0, Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))]];

// The 2 x 2 tile of a checker in cells of `cell` screen pixels: repeated from the canvas's corner it
// fills cell (column, row) when column + row is even.
export const checkerTile = (cell) => [[0, 0, cell, cell], [cell, cell, cell, cell]];

// The cells a checker fills within a region's rectangles, row by row.
export function checkerCells(region, cell) {
  const cells = [];
  for (const [left, top, w, h] of region)
    for (let y = top; y < top + h; y += cell)
      for (let x = left; x < left + w; x += cell)
        if ((x / cell + y / cell) % 2 === 0)
          cells.push([x, y, cell, cell]);
  return cells.sort((a, b) => a[1] - b[1] || a[0] - b[0]);
}

// The ground's dots: one every 4 design pixels below the element's client width and height, each
// max(1, round(scale)) screen pixels on a side, given as the dots' columns and rows (screen
// pixels) and their size.
export function groundGrid({ width, height, scale }) {
  const at = (length) => Array.from({ length: Math.ceil(length / 4) }, (_, k) => Math.round(4 * k * scale));
  return { xs: at(width), ys: at(height), size: Math.max(1, Math.round(scale)) };
}

// The dots of a ground grid, one rectangle each.
export const groundDots = ({ xs, ys, size }) => ys.flatMap((y) => xs.map((x) => [x, y, size, size]));

// A group rule: square dots of 2 design pixels, 2 on and 2 off, centred in a width x height box.
export function groupRuleDots({ width, height, scale }) {
  const n = Math.max(1, Math.floor((height + 2) / 4));
  const x = Math.floor((width - 2) / 2);
  const top = Math.floor((height - (4 * n - 2)) / 2);
  const [left, right] = [Math.round(x * scale), Math.round((x + 2) * scale)];
  const dots = [];
  for (let k = 0; k < n; k++) {
    const y = top + 4 * k;
    const [from, to] = [Math.round(y * scale), Math.round((y + 2) * scale)];
    dots.push([left, from, right - left, to - from]);
  }
  return dots;
}

// A downward triangle in a width x height box, its top edge the box's and its point at the middle
// of the bottom: the screen pixels whose middles lie inside it, one rectangle per row. A row of
// pixels whose middles lie at y (design pixels) starts at the first middle at or right of the
// edge, (width / 2) (y / height) in; in screen pixels that is
// ceil((columns (2 row + 1) - 2 rows) / (4 rows)), whole numbers throughout, so every row is
// exactly symmetric and the edges are stairs of whole pixels at every scale.
export function chevronRows({ width, height, scale }) {
  const [columns, rows] = [Math.round(width * scale), Math.round(height * scale)];
  const out = [];
  for (let row = 0; row < rows; row++) {
    const first = Math.max(0, Math.ceil((columns * (2 * row + 1) - 2 * rows) / (4 * rows)));
    if (columns - 2 * first > 0)
      out.push([first, row, columns - 2 * first, 1]);
  }
  return out;
}

// A frame `cell` screen pixels thick along the edges of a width x height box.
export function frameRects({ width, height, scale, cell }) {
  const [w, h] = [Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))];
  return [[0, 0, w, cell], [0, h - cell, w, cell], [0, cell, cell, h - 2 * cell], [w - cell, cell, cell, h - 2 * cell]];
}

// The look's ellipsis in its box of width x height design pixels: three dots of one cell on the
// box's bottom edge (the text's baseline), the first 1 design pixel in and each 3 further, every
// place rounded to whole screen pixels once, so the dots keep one spacing at every scale.
export function ellipsisDots({ height, scale, cell }) {
  const [first, pitch, bottom] = [Math.round(scale), Math.round(3 * scale), Math.max(1, Math.round(height * scale))];
  return [0, 1, 2].map((k) => [first + k * pitch, bottom - cell, cell, cell]);
}
