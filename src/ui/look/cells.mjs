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

// The checker shadow of a width x height box: the shape moved down and right by `depth`, outside
// the shape itself, on the cells whose column + row is even. Nothing while disabled.
export function shadowCells({ shape, width, height, depth, radius, scale, cell, disabled = false }) {
  const cells = [];
  if (disabled)
    return cells;
  // A square's or rounded box's shadow lies where x >= width - margin or y >= height - margin;
  // a round one may lie anywhere.
  const margin = shape === "round" ? Infinity : shape === "rounded" ? radius : 0;
  const [cols, rows] = checkerSize(width + depth, height + depth, scale, cell);
  const rightPart = Math.max(0, Math.ceil(((width - margin) * scale) / cell - 0.5));
  for (let row = 0; row < rows; row++) {
    const y = middleOf(row, scale, cell);
    let col = y < height - margin ? rightPart : 0;
    if ((col + row) % 2)
      col++;
    for (; col < cols; col += 2) {
      const x = middleOf(col, scale, cell);
      if (insideShape(shape, width, height, radius, x - depth, y - depth) && !insideShape(shape, width, height, radius, x, y))
        cells.push([col * cell, row * cell, cell, cell]);
    }
  }
  return cells;
}

// A disabled button's dither: every cell whose column and row have the same parity, over the
// whole width x height box.
export function ditherCells({ width, height, scale, cell }) {
  const [cols, rows] = checkerSize(width, height, scale, cell);
  const cells = [];
  for (let row = 0; row < rows; row++)
    for (let col = row % 2; col < cols; col += 2)
      cells.push([col * cell, row * cell, cell, cell]);
  return cells;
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
