// Painting of a pattern canvas in whole screen pixels, free of the DOM.

// The canvas size (screen pixels) over an element of clientWidth x clientHeight design pixels,
// and one cell of `cell` design pixels in whole screen pixels.
export const patternSize = (clientWidth, clientHeight, cell, scale) => ({
  width: Math.max(1, Math.round(clientWidth * scale)),
  height: Math.max(1, Math.round(clientHeight * scale)),
  cell: Math.max(1, Math.round(cell * scale)),
});

// The default checker: the second colour everywhere, the first in the top-left and bottom-right
// cells of each 2 x 2 tile.
export function paintChecker(context, { width, height, cell }, [first, second]) {
  context.fillStyle = second;
  context.fillRect(0, 0, width, height);
  context.fillStyle = first;
  for (let y = 0, row = 0; y < height; y += cell, row++)
    for (let x = row % 2 * cell; x < width; x += 2 * cell)
      context.fillRect(x, y, cell, cell);
}
