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

// Every cell of a canvas of width x height design pixels whose column + row is even: a 1-pixel
// checker, in cells of `cell` screen pixels, with each cell's middle in design pixels.
function* checkerCells(width, height, scale, cell) {
  const cols = Math.ceil((width * scale) / cell);
  const rows = Math.ceil((height * scale) / cell);
  for (let row = 0; row < rows; row++)
    for (let col = row % 2; col < cols; col += 2)
      yield { col, row, x: ((col + 0.5) * cell) / scale, y: ((row + 0.5) * cell) / scale };
}

// The checker shadow of a width x height box: the shape moved down and right by `depth`, outside
// the shape itself. Nothing while disabled.
export function shadowCells({ shape, width, height, depth, radius, scale, cell, disabled = false }) {
  const cells = [];
  if (disabled)
    return cells;
  for (const { col, row, x, y } of checkerCells(width + depth, height + depth, scale, cell))
    if (insideShape(shape, width, height, radius, x - depth, y - depth) && !insideShape(shape, width, height, radius, x, y))
      cells.push([col * cell, row * cell, cell, cell]);
  return cells;
}

// A disabled button's dither: every cell whose column and row have the same parity, over the
// whole width x height box.
export const ditherCells = ({ width, height, scale, cell }) =>
  [...checkerCells(width, height, scale, cell)].map(({ col, row }) => [col * cell, row * cell, cell, cell]);

// The ground's dots: one every 4 design pixels below the element's client width and height, each
// max(1, round(scale)) screen pixels on a side.
export function groundDots({ width, height, scale }) {
  const size = Math.max(1, Math.round(scale));
  const dots = [];
  for (let y = 0; y < height; y += 4)
    for (let x = 0; x < width; x += 4)
      dots.push([Math.round(x * scale), Math.round(y * scale), size, size]);
  return dots;
}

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
