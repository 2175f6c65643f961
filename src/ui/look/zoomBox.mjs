// The zoom menu: a box reading the zoom and the three steps, shown only in a zoom window. A zoom
// is never a touch.
import { newButton } from "../kit/newButton.mjs";
import { ZOOM_STEPS } from "../kit/zoomRules.mjs";
import { chevron } from "./menuMarks.mjs";

QUV.zoom = (container) => {
  container.classList.add("quv-look-zoom");
  container.dataset.quvKit = "zoom";
  const box = newButton("", { title: "zoom", className: "quv-zoom-box" });
  const text = document.createElement("span");
  box.append(text);
  chevron(box);
  container.append(box);

  const list = QUV.menu(box, { draw: false, touch: false, onPick: (zoom) => QUV.action("quv_setZoom", zoom) });
  QUV.onKitState((state) => {
    const zoom = state.zoom ?? 100;
    container.hidden = state.windowMode !== "zoom";
    text.textContent = `${zoom} %`;
    list.set(ZOOM_STEPS.map((step) => ({ value: step, label: `${step} %` })), zoom);
  });
  return container;
};
