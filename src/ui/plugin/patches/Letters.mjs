// The layer letters: the two layer panels' big letters and the layer mix's small ones, the
// followed layer's letter lit in lilac with the flow moving over it.
import { seams } from "../seams.mjs";
import { drawBits, themeColour } from "./canvasBits.mjs";
import { FLOW_DT, FLOW_FPS, GLYPH, flowCells } from "./flow.mjs";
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
    const isLit = letter === this.lit();
    const context = drawBits(letter.canvas, letter.rows, p, this.scale, themeColour(isLit ? "--lilac" : "--plugin-ink"));
    if (!isLit)
      return;
    context.fillStyle = themeColour("--plugin-selected");
    for (const [x, y, width, height] of flowCells(letter.rows, p, this.scale, this.t))
      context.fillRect(x, y, width, height);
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
