// The LFO view ("flfo"): the LFO's movement of the cutoff as a scope's sweep, with the live dot
// running along it while the plug-in's messages come.
import { requestRedraw } from "../redraw.mjs";
import { TimeCurveView } from "./TimeCurveView.mjs";
import { flfoPlan } from "./flfoGeometry.mjs";
import { liveDot, timeX } from "./timeFrame.mjs";

// The sweep's anchor from the LiveLfo: phase 0 at the controls' rate before any message.
const anchored = (controls, spans, live) => {
  const arrived = live.arrival !== null;
  return flfoPlan(controls, spans, { hz: live.hz, phase0: arrived ? live.sweepPhase : 0, arrived });
};

export class FlfoView extends TimeCurveView {
  // read(): the sound controls; live: the LiveLfo.
  constructor(read, live) {
    super(read, live, anchored);
  }

  // The dot on the curve; it moves while the messages are fresh. A sweep that reaches the span's
  // end starts again at the left, and the wave is drawn again from there.
  overlay(d, display, seconds, now) {
    const dot = this.plan && this.live.dot(now, this.plan.spans.time);
    if (!dot)
      return false;
    if (dot.restarted)
      requestRedraw();
    liveDot(d, timeX(dot.elapsed, this.plan.spans.time), this.plan.yAt(dot.elapsed));
    return dot.moving;
  }
}
