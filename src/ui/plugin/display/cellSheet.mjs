// Whole screen cells in one theme colour, for fills that would take a copy per screen column:
// painted one pixel a cell on a small sheet and copied at the cell's size without smoothing, so
// every cell stays one whole colour at every zoom.
import { DH, DW, X0 } from "./plot.mjs";

// A colour's red, green, blue and alpha bytes as a pixel painted in it holds them, by colour.
const bytes = new Map();
function rgba(makeCanvas, colour) {
  if (!bytes.has(colour)) {
    const context = makeCanvas(1, 1).getContext("2d");
    context.fillStyle = colour;
    context.fillRect(0, 0, 1, 1);
    bytes.set(colour, context.getImageData(0, 0, 1, 1).data);
  }
  return bytes.get(colour);
}

// The grid of cells over the sound views' plot, from x 24: its screen edges and its size in cells.
export function cellGrid(d) {
  const left = d.px(X0), right = d.px(DW), bottom = d.px(DH);
  return { left, right, bottom, columns: Math.ceil((right - left) / d.cell), rows: Math.ceil(bottom / d.cell) };
}

// mark(fill) calls fill(i, j) for each cell to paint: column i from the grid's left, row j from
// the top. The last column is cut at the plot's right edge.
export function paintCells(d, grid, colour, mark) {
  const { left, right, bottom, columns, rows } = grid;
  const sheet = d.makeCanvas(columns, rows);
  const sheetContext = sheet.getContext("2d");
  const image = sheetContext.createImageData(columns, rows);
  const pixel = rgba(d.makeCanvas, colour);
  mark((i, j) => image.data.set(pixel, 4 * (j * columns + i)));
  sheetContext.putImageData(image, 0, 0);
  const { context, cell } = d;
  context.save();
  context.beginPath();
  context.rect(left, 0, right - left, bottom);
  context.clip();
  context.imageSmoothingEnabled = false;
  context.drawImage(sheet, 0, 0, columns, rows, left, 0, columns * cell, rows * cell);
  context.restore();
}
