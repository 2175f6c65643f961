// The layer letters: the two layer panels' big letters and the layer mix's small ones, the
// followed layer's letter lit in lilac with the flow moving over it.
import { seams } from "../seams.mjs";
import { drawBits, rgbaOf, sizeCanvas, themeColour } from "./canvasBits.mjs";
import { FLOW_DT, FLOW_FPS, GLYPH, packColour, paintLitLetter } from "./flow.mjs";
import { FrameLoop } from "./FrameLoop.mjs";

// Element id, glyph, design pixels per font pixel, and the view that lights it (none for the
// layer mix's letters).
const LETTERS = [
  ["letter-a", GLYPH.A, 16, "a"],
  ["letter-b", GLYPH.B, 16, "b"],
  ["bal-ea", GLYPH.A, 4, null],
  ["bal-eb", GLYPH.B, 4, null],
];


export class Letters {
  // canMove(): whether motion is allowed now (document visible, no reduced motion, about closed).
  constructor(canMove) {
    this.letters = LETTERS.map(([id, rows, size, view]) => ({ canvas: document.getElementById(id), rows, size, view }));
    this.scale = 1;
    this.t = 0;
    this.image = null; // the lit letter's pixels, kept while its size stays
    // The theme's colours are constant; read once, not at every step.
    this.ink = themeColour("--plugin-ink");
    this.ground = packColour(rgbaOf(themeColour("--lilac")));
    this.flow = packColour(rgbaOf(themeColour("--plugin-selected")));
    this.loop = new FrameLoop(FLOW_FPS, () => canMove() && this.lit() !== undefined, () => {
      this.t += FLOW_DT;
      this.draw(this.lit());
    });
  }

  lit() {
    return this.letters.find((letter) => letter.view !== null && letter.view === seams.view);
  }

  draw(letter) {
    const p = Math.round(letter.size * this.scale);
    if (letter !== this.lit())
      return drawBits(letter.canvas, letter.rows, p, this.scale, this.ink);

    // Every pixel is put, so the canvas is only sized, never cleared.
    const context = sizeCanvas(letter.canvas, letter.rows, p, this.scale);
    const { width, height } = letter.canvas;
    if (this.image?.width !== width || this.image?.height !== height) {
      this.image = context.createImageData(width, height);
      this.pixels = new Uint32Array(this.image.data.buffer);
    }
    paintLitLetter(this.pixels, letter.rows, p, this.scale, this.t, this.ground, this.flow);
    context.putImageData(this.image, 0, 0);
  }

  // A zoom record, or a new followed view (scale unchanged): every letter redrawn.
  drawAll(scale = this.scale) {
    this.scale = scale;
    for (const letter of this.letters)
      this.draw(letter);
  }

  restart() {
    this.loop.start();
  }
}
