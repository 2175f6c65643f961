// Bit-row drawings on canvases in whole screen pixels.
import { bitSquares } from "./flow.mjs";

// A theme colour as the canvas takes it.
export const themeColour = (token) => getComputedStyle(document.documentElement).getPropertyValue(token).trim();

// Sizes the canvas to the rows at p canvas pixels per font pixel (its layout size in design
// pixels at `scale` canvas pixels per design pixel) and fills every set bit in the colour.
export function drawBits(canvas, rows, p, scale, colour) {
  const width = rows[0].length * p;
  const height = rows.length * p;
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = `${width / scale}px`;
  canvas.style.height = `${height / scale}px`;
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, width, height);
  context.fillStyle = colour;
  for (const [x, y, size] of bitSquares(rows, p))
    context.fillRect(x, y, size, size);
  return context;
}
