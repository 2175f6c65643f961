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

// The sheet and its pixels for a grid's size, kept from one drawing to the next.
let kept = null;
function sheetOf(makeCanvas, columns, rows) {
  if (kept?.sheet.width !== columns || kept?.sheet.height !== rows) {
    const sheet = makeCanvas(columns, rows);
    const sheetContext = sheet.getContext("2d");
    const image = sheetContext.createImageData(columns, rows);
    kept = { sheet, sheetContext, image, words: new Uint32Array(image.data.buffer) };
  }
  return kept;
}

// The grid of cells over the sound views' plot, from x 24: its screen edges and its size in cells.
export function cellGrid(d) {
  const left = d.px(X0), right = d.px(DW), bottom = d.px(DH);
  return { left, right, bottom, columns: Math.ceil((right - left) / d.cell), rows: Math.ceil(bottom / d.cell) };
}

// mark(words, word) sets words[j x columns + i] = word for each cell to paint: column i from the
// grid's left, row j from the top (one 32-bit pixel a cell; writing them directly keeps the loop
// cheap). The last column is cut at the plot's right edge.
export function paintCells(d, grid, colour, mark) {
  const { left, right, bottom, columns, rows } = grid;
  const { sheet, sheetContext, image, words } = sheetOf(d.makeCanvas, columns, rows);
  words.fill(0);
  // One 32-bit word a pixel, in the machine's byte order like the colour's bytes.
  const word = new Uint32Array(rgba(d.makeCanvas, colour).slice().buffer)[0];
  mark(words, word);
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

// A checker from x 24 over the cells whose middle lies between upper(x) and lower(x) (design y):
// 50 % (column + row even), or `quarter`, 25 % (both even).
export function checkerBetween(d, colour, upper, lower, quarter = false) {
  const grid = cellGrid(d), { cell, scale } = d, { columns } = grid;
  const row = (y) => Math.ceil(y * scale / cell - 0.5);
  paintCells(d, grid, colour, (words, word) => {
    for (let i = 0; i < columns; i += quarter ? 2 : 1) {
      const x = (grid.left + (i + 0.5) * cell) / scale;
      const end = Math.min(grid.rows, row(lower(x)));
      let j = Math.max(0, row(upper(x)));
      // The first row of the checker's parity.
      if (quarter ? j % 2 : (i + j) % 2)
        j++;
      for (; j < end; j += 2)
        words[j * columns + i] = word;
    }
  });
}
