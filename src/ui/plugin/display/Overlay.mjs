// The overlay canvas over the plot: playheads and live dots, drawn once per animation frame
// while something on it moves and the document is visible. It reads no layout: its size comes
// from the zoom records.
import { DH, DW } from "./plot.mjs";

export class Overlay {
  #canvas;
  #context;
  #paint;
  #scale = 1;
  #running = false;

  // paint(context, scale, now) draws one frame and says whether anything on it moves.
  constructor(canvas, paint) {
    this.#canvas = canvas;
    this.#context = canvas.getContext("2d");
    this.#paint = paint;
  }

  // A zoom record's scale (screen pixels per design pixel).
  resize(scale) {
    this.#scale = scale;
    this.#canvas.width = Math.round(DW * scale);
    this.#canvas.height = Math.round(DH * scale);
    this.start();
  }

  // Draws on the next animation frame, and on every one after while something moves.
  start() {
    if (this.#running || document.hidden)
      return;
    this.#running = true;
    requestAnimationFrame(this.#frame);
  }

  #frame = (now) => {
    this.#context.clearRect(0, 0, this.#canvas.width, this.#canvas.height);
    const moving = this.#paint(this.#context, this.#scale, now);
    this.#running = moving && !document.hidden;
    if (this.#running)
      requestAnimationFrame(this.#frame);
  };
}
