// The amp view ("amp"): the amplitude envelope, whose attack point and release end drag attack
// and release. During a drag the time scale stays, so the point follows the pointer; it refits
// once the drag ends.
import { ampDragValue, ampPlan, ampY } from "./ampGeometry.mjs";
import { near } from "./handleRules.mjs";
import { DH, PW, X0 } from "./plot.mjs";

export class AmpView {
  plan = null;

  // read(): the sound controls; param: the kit's QUV.param.
  constructor(read, param) {
    this.read = read;
    this.params = { attack: param("attack"), release: param("release") };
  }

  draw(d, display) {
    const dragged = display.drag?.kind;
    const plan = this.plan = ampPlan(this.read(), dragged && this.plan ? this.plan.s : null);
    const { signal } = d.colours;
    for (const dB of [0, -45])
      d.dottedH(X0, ampY(dB), PW, signal);
    for (const x of [plan.xa, plan.xh])
      d.dottedV(x, 0, DH, signal);
    d.stroke(plan.curve);
    for (const [name, [x, y]] of Object.entries(plan.points))
      d.point(x, y, name === dragged);
    for (const dB of [0, -45, -90])
      d.levelLabel(ampY(dB), `${dB}`);
    for (const { x, text, align } of plan.ticks)
      d.tick(x, text, align, true);
    d.reading = plan.reading;
  }

  hit(x, y) {
    if (!this.plan)
      return null;
    const kind = ["attack", "release"].find((name) => near(x, y, this.plan.points[name]));
    return kind ? { kind, handle: this.params[kind] } : null;
  }

  dragTo(drag, x) {
    drag.handle.set(ampDragValue(this.plan, drag.kind, x));
  }
}
