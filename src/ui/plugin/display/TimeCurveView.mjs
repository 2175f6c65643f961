// What the filter envelope's and the LFO's views draw alike: a curve in octaves over time on
// spans that are kept from one drawing to the next, so they step rather than flicker.
import { drawTimeCurve } from "./timeFrame.mjs";

export class TimeCurveView {
  spans = null;
  plan = null;

  // read(): the sound controls; live: the view's live data; planOf(controls, spans, live): the
  // view's geometry {spans, octStep, still, points, marks, reading}.
  constructor(read, live, planOf) {
    this.read = read;
    this.live = live;
    this.planOf = planOf;
  }

  draw(d) {
    const plan = this.plan = this.planOf(this.read(), this.spans, this.live);
    this.spans = plan.spans;
    drawTimeCurve(d, { span: plan.spans.time, octSpan: plan.spans.octaves, octStep: plan.octStep, still: plan.still,
      points: plan.points, marks: plan.marks });
    d.reading = plan.reading;
  }
}
