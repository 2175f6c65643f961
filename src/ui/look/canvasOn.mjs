// The look's canvases: each covers its element's border box (and `extent` design pixels more to
// the right and below) in whole screen pixels, and is repainted at every zoom record and whenever
// its element's size changes. All repaints of one occasion measure first and paint after, so the
// page is laid out once per occasion rather than once per canvas.

import { checkerTile } from "./cells.mjs";

let scale = 1;
const painters = new Map(); // element -> its canvases' painters
let sizes = null;

function repaint(list) {
  const measured = list.map((painter) => painter.measure());
  list.forEach((painter, i) => painter.paint(measured[i]));
}

// One zoom listener and one resize observer for every look canvas of the page.
function watch(element, painter) {
  if (!sizes) {
    // An element out of the document is repainted by the resize observer when it comes back.
    QUV.onZoom((record) => {
      scale = record.scale;
      repaint([...painters].filter(([target]) => target.isConnected).flatMap(([, list]) => list));
    });
    sizes = window.ResizeObserver
      ? new ResizeObserver((entries) => repaint(entries.flatMap((entry) => painters.get(entry.target) || [])))
      : { observe() {} };
  }
  if (!painters.has(element)) {
    painters.set(element, []);
    sizes.observe(element);
  }
  painters.get(element).push(painter);
}

// Fills each [x, y, width, height] rectangle (screen pixels) with one fill: a colour or a pattern.
export function fillRects(context, rects, fill) {
  context.fillStyle = fill;
  for (const [x, y, width, height] of rects)
    context.fillRect(x, y, width, height);
}

const tiles = new Map(); // "cell colour" -> a checker's tile, made once

// A fill that paints `colour` on the cells of a checker (cells of `cell` screen pixels) counted
// from the canvas's corner, wherever a rectangle is filled with it.
export function checkerFill(context, cell, colour) {
  const key = `${cell} ${colour}`;
  if (!tiles.has(key)) {
    const tile = document.createElement("canvas");
    tile.width = tile.height = 2 * cell;
    fillRects(tile.getContext("2d"), checkerTile(cell), colour);
    tiles.set(key, tile);
  }
  return context.createPattern(tiles.get(key), "repeat");
}

// paint(context, {width, height, extent, scale, cell}) draws with the element's border-box size
// and the extent in design pixels; extent is a number or a function asked at each repaint.
export function canvasOn(element, className, extent, paint) {
  const canvas = document.createElement("canvas");
  canvas.className = className;
  canvas.setAttribute("aria-hidden", "true");
  canvas.style.position = "absolute";
  canvas.style.pointerEvents = "none";
  if (getComputedStyle(element).position === "static")
    element.style.position = "relative";
  element.insertBefore(canvas, element.firstChild);

  const painter = {
    measure: () => {
      const style = getComputedStyle(element);
      return {
        width: element.offsetWidth,
        height: element.offsetHeight,
        left: Number.parseFloat(style.borderLeftWidth) || 0,
        top: Number.parseFloat(style.borderTopWidth) || 0,
        extent: typeof extent === "function" ? extent() : extent,
      };
    },
    paint: ({ width, height, left, top, extent: e }) => {
      // Only what changed is set: a canvas given its own size again is cleared and made anew.
      const place = { left: `${-left}px`, top: `${-top}px`, width: `${width + e}px`, height: `${height + e}px` };
      for (const [name, value] of Object.entries(place))
        if (canvas.style[name] !== value)
          canvas.style[name] = value;
      const pixels = [Math.max(1, Math.round((width + e) * scale)), Math.max(1, Math.round((height + e) * scale))];
      if (canvas.width !== pixels[0])
        canvas.width = pixels[0];
      if (canvas.height !== pixels[1])
        canvas.height = pixels[1];
      const context = canvas.getContext("2d");
      context.clearRect(0, 0, canvas.width, canvas.height);
      paint(context, { width, height, extent: e, scale, cell: Math.max(1, Math.round(scale)) });
    },
  };
  watch(element, painter);
  const redraw = () => painter.paint(painter.measure());
  redraw();
  return { canvas, redraw };
}
