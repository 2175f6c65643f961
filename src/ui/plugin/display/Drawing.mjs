// The drawing vocabulary every view of the display uses. Coordinates are design pixels of the
// plot; `scale` is screen pixels per design pixel. Fills cover whole screen pixels: a shape from
// x to x + w covers the screen pixels round(x * scale) .. round((x + w) * scale). Labels, ticks
// and the reading are collected here and placed by the frame once the drawing is done.
import { DH, DW, clamp, textWidth } from "./plot.mjs";

// A label's line in the axis type, in design pixels.
const LABEL_HEIGHT = 8;

// The parts of the segment a..b (points [x, y]) that lie outside every square {x, y, half}, as
// [from, to] fractions of its length, in order.
export function piecesOutside(a, b, squares) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const covered = [];
  for (const square of squares) {
    // Liang-Barsky: the fractions of the segment inside the square.
    let from = 0, to = 1;
    for (const [p, q] of [[-dx, a[0] - (square.x - square.half)], [dx, square.x + square.half - a[0]],
      [-dy, a[1] - (square.y - square.half)], [dy, square.y + square.half - a[1]]]) {
      if (p === 0) {
        if (q < 0) from = 1;
      } else if (p < 0) from = Math.max(from, q / p);
      else to = Math.min(to, q / p);
    }
    if (from < to) covered.push([from, to]);
  }
  covered.sort((p, q) => p[0] - q[0]);
  const pieces = [];
  let at = 0;
  for (const [from, to] of covered) {
    if (from > at) pieces.push([at, from]);
    at = Math.max(at, to);
  }
  if (at < 1) pieces.push([at, 1]);
  return pieces;
}

export class Drawing {
  // colours: {screen, signal, selected, onSelected}; makeCanvas(width, height) gives a canvas for
  // the checkers' sheets, which `sheets` keeps from one drawing to the next.
  constructor(context, scale, colours, makeCanvas, sheets = new Map()) {
    this.context = context;
    this.scale = scale;
    this.colours = colours;
    this.makeCanvas = makeCanvas;
    this.sheets = sheets;
    // One design pixel as a whole number of screen pixels: the checkers' cell.
    this.cell = Math.max(1, Math.round(scale));
    this.labels = [];
    this.ticks = [];
    this.reading = "";
  }

  px(value) {
    return Math.round(value * this.scale);
  }

  rect(x, y, w, h, colour) {
    const x0 = this.px(x), x1 = this.px(x + w), y0 = this.px(y), y1 = this.px(y + h);
    if (x1 <= x0 || y1 <= y0)
      return;
    this.context.fillStyle = colour;
    this.context.fillRect(x0, y0, x1 - x0, y1 - y0);
  }

  // A 2 x 1 dash every 5 pixels.
  dottedH(x, y, w, colour) {
    for (let at = 0; at < w; at += 5)
      this.rect(x + at, y, Math.min(2, w - at), 1, colour);
  }

  // A 1 x 2 dash every 5 pixels.
  dottedV(x, y, h, colour) {
    for (let at = 0; at < h; at += 5)
      this.rect(x, y + at, 1, Math.min(2, h - at), colour);
  }

  // An 8 x 8 point around (x, y), hollow, or filled while it is being dragged.
  point(x, y, dragged = false) {
    this.rect(x - 4, y - 4, 8, 8, this.colours.signal);
    this.rect(x - 2, y - 2, 4, 4, dragged ? this.colours.selected : this.colours.screen);
  }

  // A checker of whole cells over x0..x1 by y0..y1: 50 % (column + row even) or, `quarter`, 25 %
  // (both even), counted from the cell at `origin`. In each column only the cells whose middle
  // lies at or below top(x) and outside the squares {x, y, half} are filled.
  checker({ x0, y0, x1, y1, colour, quarter = false, origin = [x0, y0], top = () => y0, squares = [] }) {
    const { cell, context } = this;
    const sx0 = this.px(x0), sx1 = this.px(x1), sy0 = this.px(y0), sy1 = this.px(y1);
    const ox = this.px(origin[0]), oy = this.px(origin[1]);
    if (sx1 <= sx0 || sy1 <= sy0)
      return;
    const sheet = this.#sheet(colour, quarter);
    // The first row whose middle lies at or below design y.
    const rowFrom = (y) => Math.ceil((y * this.scale - oy) / cell - 0.5);
    // Neighbouring columns with the same spans are copied as one piece.
    let run = null;
    // A piece of the sheet whose cells line up with the origin's, copied pixel for pixel.
    const flush = () => {
      for (const [ya, yb] of run.spans) {
        const w = run.to - run.from, h = yb - ya;
        context.drawImage(sheet, mod(run.from - ox, 2 * cell), mod(ya - oy, 2 * cell), w, h, run.from, ya, w, h);
      }
    };
    for (let left = ox + Math.floor((sx0 - ox) / cell) * cell; left < sx1; left += cell) {
      const from = Math.max(left, sx0), to = Math.min(left + cell, sx1);
      const middle = (from + to) / 2 / this.scale;
      const cut = squares.filter((s) => Math.abs(middle - s.x) <= s.half).map((s) => [s.y - s.half, s.y + s.half]);
      const spans = spansOutside(Math.max(y0, top(middle)), y1, cut)
        .map(([a, b]) => [Math.max(sy0, oy + rowFrom(a) * cell), Math.min(sy1, oy + rowFrom(b) * cell)])
        .filter(([ya, yb]) => yb > ya);
      if (run && run.to === from && spans.join() === run.spans.join())
        run.to = to;
      else {
        if (run)
          flush();
        run = { from, to, spans };
      }
    }
    if (run)
      flush();
  }

  // A line `width` design pixels wide with round joins through the points; `dash` as [on, off]
  // in design pixels; nothing of it within the squares {x, y, half} (grown by half its width).
  stroke(points, { colour = this.colours.signal, dash = [], width = 2, squares = [] } = {}) {
    const { context, scale } = this;
    const grown = squares.map((s) => ({ ...s, half: s.half + width / 2 }));
    context.save();
    context.strokeStyle = colour;
    context.lineWidth = width * scale;
    context.lineJoin = "round";
    context.setLineDash(dash.map((d) => d * scale));
    context.beginPath();
    let along = 0, joined = false;
    for (let i = 1; i < points.length; i++) {
      const a = points[i - 1], b = points[i];
      const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
      const at = (t) => [(a[0] + (b[0] - a[0]) * t) * scale, (a[1] + (b[1] - a[1]) * t) * scale];
      const pieces = grown.length ? piecesOutside(a, b, grown) : [[0, 1]];
      for (const [from, to] of pieces) {
        // A piece after a gap starts a new run of dashes where the whole line would have one.
        if (from > 0 || !joined) {
          context.stroke();
          context.beginPath();
          context.lineDashOffset = (along + from * length) * scale;
          context.moveTo(...at(from));
        }
        context.lineTo(...at(to));
        joined = to === 1;
      }
      along += length;
    }
    context.stroke();
    context.restore();
  }

  // A text in the plot at (x, y); a right-aligned one ends at x; `keepCapitals` for the few
  // capitals of the drawings. `ground`: the text's box, a pixel wider all round, gets a ground.
  label(x, y, text, { right = false, keepCapitals = false, ground = false } = {}) {
    if (ground) {
      const left = right ? x - textWidth(text) : x;
      this.ground(left - 1, y - 1, left + textWidth(text) + 1, y + LABEL_HEIGHT + 1);
    }
    this.labels.push({ x, y, text, right, keepCapitals });
  }

  // Clears the whole design pixels over x0..x1 by y0..y1 to plugin-screen: a ground for a text or
  // line that must read over a fill of its own colour, in whole cells at 100 and 200 %.
  ground(x0, y0, x1, y1) {
    const left = Math.floor(x0), top = Math.floor(y0);
    this.rect(left, top, Math.ceil(x1) - left, Math.ceil(y1) - top, this.colours.screen);
  }

  // A level at y, right-aligned at x 20, kept inside the plot.
  levelLabel(y, text) {
    this.label(20, clamp(y - 4, 0, 112), text, { right: true });
  }

  // A text in the axis row at x; align "left", "centre" or "right"; `wide` in the label type.
  tick(x, text, align = "centre", wide = false) {
    this.ticks.push({ x, text, align, wide });
  }

  // The checker over the whole plot (and two cells more each way), from cell (0, 0), painted once
  // per colour, kind and cell size; drawing copies pieces of it, which is far quicker than filling
  // cells or patterns.
  #sheet(colour, quarter) {
    const { cell } = this;
    const width = Math.ceil(DW * this.scale) + 2 * cell, height = Math.ceil(DH * this.scale) + 2 * cell;
    const key = `${colour} ${quarter} ${cell} ${width} ${height}`;
    if (!this.sheets.has(key)) {
      const tile = this.makeCanvas(2 * cell, 2 * cell);
      const tileContext = tile.getContext("2d");
      tileContext.fillStyle = colour;
      tileContext.fillRect(0, 0, cell, cell);
      if (!quarter)
        tileContext.fillRect(cell, cell, cell, cell);
      const sheet = this.makeCanvas(width, height);
      const sheetContext = sheet.getContext("2d");
      sheetContext.fillStyle = sheetContext.createPattern(tile, "repeat");
      sheetContext.fillRect(0, 0, width, height);
      this.sheets.set(key, sheet);
    }
    return this.sheets.get(key);
  }
}

const mod = (a, n) => ((a % n) + n) % n;

// The parts of a..b outside the intervals cut (each [from, to]).
function spansOutside(a, b, cut) {
  const spans = [];
  let at = a;
  for (const [from, to] of [...cut].sort((p, q) => p[0] - q[0])) {
    if (from > at)
      spans.push([at, Math.min(from, b)]);
    at = Math.max(at, to);
  }
  if (at < b)
    spans.push([at, b]);
  return spans.filter(([from, to]) => to > from);
}
