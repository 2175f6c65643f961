// The product name drawn from its bit rows: the toolbar's name artwork and the about panel's.
import { drawBits, themeColour } from "./canvasBits.mjs";
import { NAME_ROWS, namePixel } from "./nameRows.mjs";

const NAME_ART = [
  ["name-art", "--plugin-name", "about velmo24"],
  ["about-name", "--plugin-signal", null],
];

export class NameArt {
  constructor() {
    this.canvases = NAME_ART.map(([id, colour, title]) => {
      const canvas = document.getElementById(id);
      canvas.setAttribute("role", "img");
      canvas.setAttribute("aria-label", "velmo24");
      if (title)
        canvas.title = title;
      return { canvas, colour };
    });
  }

  draw(scale) {
    for (const { canvas, colour } of this.canvases)
      drawBits(canvas, NAME_ROWS, namePixel(scale), scale, themeColour(colour));
  }
}
