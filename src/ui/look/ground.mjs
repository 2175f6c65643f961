// The window's dotted ground and the short dotted rules between groups, both kit patterns painted
// in whole screen pixels.
import { fillRects } from "./canvasOn.mjs";
import { groundDots, groundGrid, groupRuleDots } from "./cells.mjs";
import { theme } from "./theme.mjs";

// One tile of the ground, pitch x pitch screen pixels with its dot in the top-left corner.
function groundTile(pitch, size, colours) {
  const tile = document.createElement("canvas");
  tile.width = tile.height = pitch;
  const context = tile.getContext("2d");
  fillRects(context, [[0, 0, pitch, pitch]], colours.ground);
  fillRects(context, [[0, 0, size, size]], colours.ink);
  return tile;
}

// The theme "grey" (this page's) names this recipe: an ink dot every 4 design pixels. Where 4
// design pixels are a whole number of screen pixels (every zoom on 1x and 2x screens) the dots
// repeat exactly, and one tile repeated paints tens of thousands of them at once.
export function ground(element) {
  const drawn = QUV.pattern(element, {
    draw: (context, { width, height, scale }) => {
      const grid = groundGrid({ width: element.clientWidth, height: element.clientHeight, scale });
      const pitch = 4 * scale;
      if (Number.isInteger(pitch)) {
        fillRects(context, [[0, 0, width, height]], context.createPattern(groundTile(pitch, grid.size, theme()), "repeat"));
        return;
      }
      fillRects(context, [[0, 0, width, height]], theme().ground);
      fillRects(context, groundDots(grid), theme().ink);
    },
  });
  // A new zoom may come while the window still has its old size, and the body takes the old
  // width for a moment; a resize observer never sees a size that comes and goes between two
  // frames, so the window's own resize repaints the ground at its final size.
  window.addEventListener("resize", drawn.redraw);
  return drawn;
}

export function groupRule(element) {
  element.classList.add("quv-group-rule");
  return QUV.pattern(element, {
    draw: (context, { scale }) =>
      fillRects(context, groupRuleDots({ width: element.clientWidth, height: element.clientHeight, scale }), theme().ink),
  });
}
