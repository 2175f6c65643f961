// The filter view ("filter"): the response at the cutoff, the sweep each note's envelope makes
// to it, and the LFO's swing.
import { checkerBetween } from "./cellSheet.mjs";
import { curveAt } from "./timeFrame.mjs";
import { filterPlan, freqX, levelY } from "./filterGeometry.mjs";
import { DH, DW, PW, X0 } from "./plot.mjs";

// The arrow's head: bars 2 wide, thinnest at the tip.
const HEAD = [2, 6, 10];
const ARROW_Y = 14;

export class FilterView {
  // read(): the sound controls.
  constructor(read) {
    this.read = read;
  }

  draw(d) {
    const plan = filterPlan(this.read());
    const { signal } = d.colours;
    for (const dB of [0, -24])
      d.dottedH(X0, levelY(dB), PW, signal);
    for (const f of [100, 1000, 10000])
      d.dottedV(freqX(f), 0, DH, signal);

    if (plan.start) {
      const a = curveAt(plan.start), b = curveAt(plan.curve);
      checkerBetween(d, signal, (x) => Math.min(a(x), b(x)), (x) => Math.max(a(x), b(x)), true);
      d.stroke(plan.start);
      const from = freqX(plan.fs), to = freqX(plan.fc), way = Math.sign(to - from);
      d.rect(Math.min(from, to), ARROW_Y, Math.abs(to - from), 2, signal);
      HEAD.forEach((height, k) => {
        const x = way > 0 ? to - 2 * (k + 1) : to + 2 * k;
        d.rect(x, ARROW_Y + 1 - height / 2, 2, height, signal);
      });
    }
    d.stroke(plan.curve);

    if (plan.swing) {
      const { left, right, label } = plan.swing;
      d.dottedH(left, 4, right - left, signal);
      d.rect(left, 1, 2, 7, signal);
      d.rect(right - 2, 1, 2, 7, signal);
      d.label(label.x, 0, "lfo", { right: label.right });
    }

    d.levelLabel(levelY(12), "+12");
    d.levelLabel(levelY(0), "0");
    d.levelLabel(levelY(-24), "-24");
    d.tick(X0, "20", "left");
    for (const [f, text] of [[100, "100"], [1000, "1k"], [10000, "10k"]])
      d.tick(freqX(f), text);
    d.tick(DW, "20k", "right");
    d.reading = plan.reading;
  }
}
