// The layer view ("a" or "b"): the waveform of the layer's patch with its loop, the loop's
// crossfade ramps, the start marker and their handles, and the layer's playheads on the overlay.
import { layerHit, loopValue, minLoopPct, startValue } from "./handleRules.mjs";
import { layerPlan } from "./layerGeometry.mjs";
import { headLines } from "./playheads.mjs";
import { DH, HIT } from "./plot.mjs";

export class LayerView {
  // view: "a" or "b"; layer: 0 or 1; param: the kit's QUV.param.
  constructor(view, layer, param) {
    this.view = view;
    this.layer = layer;
    this.params = {
      start: param(`start_${view}`),
      loopStart: param(`loop_start_${view}`),
      loopEnd: param(`loop_end_${view}`),
      xfade: param(`xfade_${view}`),
    };
    // The geometry of the last drawing, which presses and drags work on.
    this.plan = { empty: true };
  }

  draw(d, display) {
    const controls = Object.fromEntries(Object.entries(this.params).map(([name, handle]) => [name, handle.get()]));
    const plan = this.plan = layerPlan(this.view, display.outlines[this.layer], controls);
    d.reading = plan.reading;
    if (plan.empty) {
      d.label(24, 56, "no patch");
      return;
    }
    const { selected, signal, screen } = d.colours;
    const { lx0, lx1, sx, startRamp, endRamp, points } = plan;
    const dragged = display.drag?.kind;
    // The ramps and their lines keep clear of the three points, so they never cover one.
    const squares = Object.values(points).map(([x, y]) => ({ x, y, half: HIT }));

    d.checker({ x0: lx0, y0: 0, x1: endRamp ?? lx1, y1: DH, colour: selected });
    d.rect(lx0, 0, 2, DH, selected);
    d.rect(lx1 - 2, 0, 2, DH, selected);
    // Before the loop start, faint: the audio the crossfade borrows.
    if (startRamp !== null) {
      const rise = (x) => DH - (x - startRamp) / (lx0 - startRamp) * DH;
      d.checker({ x0: startRamp, y0: 0, x1: lx0, y1: DH, colour: selected, quarter: true, top: rise, squares });
      d.stroke([[startRamp, DH], [lx0, 0]], { colour: selected, dash: [2, 2], squares });
    }
    // At the loop's end, where its last frames blend with those before the loop start.
    if (endRamp !== null) {
      const fall = (x) => (x - endRamp) / (lx1 - endRamp) * DH;
      d.checker({ x0: endRamp, y0: 0, x1: lx1, y1: DH, colour: selected, origin: [lx0, 0], top: fall, squares });
      d.stroke([[endRamp, 0], [lx1 - 1, DH]], { colour: selected, squares });
    }

    for (const { x, h } of plan.columns)
      d.rect(x, 60 - h, 2, 2 * h, signal);

    // The start marker clears what lies under it.
    d.rect(sx - 1, 0, 4, DH, screen);
    for (let y = 10; y + 2 <= DH; y += 4)
      d.rect(sx, y, 2, 2, signal);
    if (sx + 46 < lx0)
      d.label(sx + 12, 0, "start");
    // The loop's label stands on the loop's checker and the waveform, in their colours: it gets a
    // ground of its own, under the points that may come near it.
    d.label(Math.min(lx0 + 4, 554), 0, "loop", { ground: true });
    d.point(...points.start, dragged === "start");
    d.point(...points.loopStart, dragged === "loopStart");
    d.point(...points.loopEnd, dragged === "loopEnd");

    for (const { x, text, align } of plan.ticks)
      d.tick(x, text, align);
  }

  // The drag a press at (x, y) begins: its kind and the parameter's handle; null for a miss.
  hit(x, y) {
    const kind = layerHit(this.plan, x, y);
    return kind && { kind, handle: this.params[kind] };
  }

  // Moves the dragged parameter for the pointer at x; `fine` while Shift is down. A change of
  // Shift re-anchors the drag where the pointer last was.
  dragTo(drag, x, fine) {
    const plan = this.plan;
    if (plan.empty)
      return;
    if (drag.kind === "start") {
      drag.handle.set(startValue(x, plan.lx0));
      return;
    }
    if (fine !== drag.fine)
      Object.assign(drag, { anchor: { x: drag.lastX, value: drag.handle.get() }, fine });
    drag.lastX = x;
    const other = (drag.kind === "loopStart" ? this.params.loopEnd : this.params.loopStart).get();
    drag.handle.set(loopValue(drag.kind, drag.anchor, x, drag.fine, other, minLoopPct(plan.rate, plan.frames)));
  }

  // The layer's heads of the shown patch as 2-pixel lines; whether any moves.
  overlay(d, display, seconds) {
    const lines = headLines(display.heads, display.outlines[this.layer], this.layer, seconds);
    for (const { x, alpha } of lines) {
      d.context.globalAlpha = alpha;
      d.rect(x, 0, 2, DH, d.colours.onSelected);
    }
    d.context.globalAlpha = 1;
    return lines.length > 0;
  }
}
