// The filter envelope view ("fenv"): each note's sweep of the cutoff, and a live dot for every
// sounding voice.
import { TimeCurveView } from "./TimeCurveView.mjs";
import { envelopeDots, fenvPlan } from "./fenvGeometry.mjs";
import { liveDot } from "./timeFrame.mjs";

export class FenvView extends TimeCurveView {
  // read(): the sound controls; live: the voices' LiveEnvelopes.
  constructor(read, live) {
    super(read, live, fenvPlan);
  }

  draw(d) {
    super.draw(d);
    d.label(582, 50, "cutoff", { right: true });
  }

  // The voices' dots; they move while any level is above 0.
  overlay(d, display, seconds, now) {
    if (!this.plan)
      return false;
    const dots = envelopeDots(this.plan, this.live.levels(now));
    for (const { x, y } of dots)
      liveDot(d, x, y);
    return dots.some((dot) => dot.e > 0);
  }
}
