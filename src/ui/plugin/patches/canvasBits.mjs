// Bit-row drawings on canvases in whole screen pixels.
import { bitSquares } from "./flow.mjs";

// A theme colour as the canvas takes it.
export const themeColour = (token) => getComputedStyle(document.documentElement).getPropertyValue(token).trim();

// A "#RRGGBB" colour as [r, g, b, 255].
export const rgbaOf = (hex) => [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16)).concat(255);

// Sizes the canvas for the rows at p canvas pixels per font pixel (its layout size in design
// pixels at `scale` canvas pixels per design pixel) and gives its context. A canvas keeps its
// buffer while its size stays.
export function sizeCanvas(canvas, rows, p, scale) {
  const width = rows[0].length * p;
  const height = rows.length * p;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = `${width / scale}px`;
    canvas.style.height = `${height / scale}px`;
  }
  return canvas.getContext("2d");
}

// Every set bit as a p x p square in the colour, on a cleared canvas.
export function drawBits(canvas, rows, p, scale, colour) {
  const context = sizeCanvas(canvas, rows, p, scale);
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = colour;
  for (const [x, y, size] of bitSquares(rows, p))
    context.fillRect(x, y, size, size);
}
