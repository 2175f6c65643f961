// Dragging parameters on the display: a press on a view's handle begins the parameter's gesture
// (one undo step per drag), moves drag it, release or cancel ends it.
import { requestRedraw } from "../redraw.mjs";
import { plotPosition } from "./handleRules.mjs";

export function attachHandles(display, plot) {
  const position = (event) => plotPosition(event.clientX, event.clientY, plot.getBoundingClientRect());
  const end = () => {
    if (!display.drag)
      return;
    display.drag.handle.end();
    display.drag = null;
    requestRedraw();
  };

  plot.addEventListener("pointerdown", (event) => {
    if (event.button !== 0 || display.drag)
      return;
    const { x, y } = position(event);
    const hit = display.view()?.hit?.(x, y);
    if (!hit)
      return;
    display.drag = { ...hit, anchor: { x, value: hit.handle.get() }, fine: event.shiftKey, lastX: x };
    try {
      plot.setPointerCapture(event.pointerId);
    } catch {
      // A scripted press has no pointer to capture; the drag works all the same.
    }
    // The touch "drag" keeps the display on the view it shows.
    hit.handle.begin();
    event.preventDefault();
    requestRedraw();
  });

  plot.addEventListener("pointermove", (event) => {
    const { x, y } = position(event);
    if (display.drag) {
      display.view()?.dragTo(display.drag, x, event.shiftKey);
      requestRedraw();
      return;
    }
    plot.style.cursor = display.view()?.hit?.(x, y) ? "ew-resize" : "";
  });

  for (const type of ["pointerup", "pointercancel", "lostpointercapture"])
    plot.addEventListener(type, end);
}
