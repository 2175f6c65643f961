// The look's canvases: each covers its element's border box (and `extent` design pixels more to
// the right and below) in whole screen pixels, and is repainted at every zoom record and whenever
// its element's size changes. All repaints of one occasion measure first and paint after, so the
// page is laid out once per occasion rather than once per canvas.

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
    QUV.onZoom((record) => {
      scale = record.scale;
      repaint([...painters.values()].flat());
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

// Fills each [x, y, width, height] rectangle (screen pixels) with one colour.
export function fillRects(context, rects, colour) {
  context.fillStyle = colour;
  for (const [x, y, width, height] of rects)
    context.fillRect(x, y, width, height);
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
      Object.assign(canvas.style, {
        left: `${-left}px`, top: `${-top}px`, width: `${width + e}px`, height: `${height + e}px`,
      });
      canvas.width = Math.max(1, Math.round((width + e) * scale));
      canvas.height = Math.max(1, Math.round((height + e) * scale));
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
