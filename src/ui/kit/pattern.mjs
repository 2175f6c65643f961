// Canvases over an element, painted in whole screen pixels at every zoom and density.
import { paintChecker, patternSize } from "./patternPaint.mjs";
import { onZoom } from "./zoom.mjs";

export function pattern(element, { cell = 1, colors = ["#000", "#fff"], draw } = {}) {
  const canvas = document.createElement("canvas");
  canvas.className = "quv-pattern";
  canvas.setAttribute("aria-hidden", "true");
  Object.assign(canvas.style, {
    position: "absolute", left: "0", top: "0", width: "100%", height: "100%", pointerEvents: "none",
  });
  if (getComputedStyle(element).position === "static")
    element.style.position = "relative";
  element.insertBefore(canvas, element.firstChild);

  let scale = 1;
  const redraw = () => {
    const size = patternSize(element.clientWidth, element.clientHeight, cell, scale);
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (draw)
      draw(context, { ...size, scale });
    else
      paintChecker(context, size, colors);
  };
  onZoom((record) => {
    scale = record.scale;
    redraw();
  });
  if (window.ResizeObserver)
    new ResizeObserver(redraw).observe(element);
  return { canvas, redraw };
}
