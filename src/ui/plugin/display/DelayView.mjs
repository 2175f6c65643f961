// The delay view ("delay"): the dry sound and its echoes as bars, the left channel above the
// middle line and the right below; the highs an echo has lost are its dithered top.
import { BAR_WIDTH, SHOWN_MS, delayPlan, delayX } from "./delayGeometry.mjs";
import { DH, PW, X0 } from "./plot.mjs";

const MID = 60;

export class DelayView {
  // read(): the sound controls.
  constructor(read) {
    this.read = read;
  }

  draw(d) {
    const plan = delayPlan(this.read());
    const { signal } = d.colours;
    d.context.globalAlpha = 0.35;
    for (let ms = 0; ms < SHOWN_MS; ms += plan.grid.every) {
      if (ms % plan.grid.solid === 0)
        d.rect(delayX(ms), 0, 1, DH, signal);
      else
        d.dottedV(delayX(ms), 0, DH, signal);
    }
    d.context.globalAlpha = 1;
    d.rect(X0, MID, PW, 1, signal);
    for (const { left, h, lost } of plan.bars) {
      const solid = Math.round(h * (1 - lost)), all = Math.round(h);
      d.rect(left, MID - solid, BAR_WIDTH, solid, signal);
      d.rect(left, MID + 1, BAR_WIDTH, solid, signal);
      const x1 = left + BAR_WIDTH;
      d.checker({ x0: left, y0: MID - all, x1, y1: MID - solid, colour: signal });
      d.checker({ x0: left, y0: MID + 1 + solid, x1, y1: MID + 1 + all, colour: signal });
    }
    d.label(4, 16, "L", { keepCapitals: true });
    d.label(4, 96, "R", { keepCapitals: true });
    for (const [x, text, align] of plan.ticks)
      d.tick(x, text, align);
    d.reading = plan.reading;
  }
}
