// The followed view: the display shows the view of the panel being worked on. Only a player's
// hand switches it: a press in the window, a control's touch or a tab; automation, preset loads,
// undo, redo, A/B and randomize send no touch and never do.
import { requestRedraw } from "./redraw.mjs";
import { seams, tell } from "./seams.mjs";
import { PANEL_OF_VIEW, pressView, touchView, viewOf } from "./views.mjs";

const $ = (id) => document.getElementById(id);

// The followed panel fills its title bar, or its current tab, with the selected colour.
export function markFollowed() {
  for (const panel of document.querySelectorAll(".followed"))
    panel.classList.remove("followed");
  $(PANEL_OF_VIEW[seams.view])?.classList.add("followed");
}

// An empty view or the one already shown changes nothing.
export function follow(view) {
  if (!view || view === seams.view)
    return;
  seams.view = view;
  markFollowed();
  tell(seams.viewChange);
  requestRedraw();
}

export const followElement = (element) => follow(viewOf(element));

const elementOfParam = (paramId) => document.querySelector(`#win [data-quv-param="${CSS.escape(paramId)}"]`);

// Presses are seen in the capture phase at the window, before any control.
export function bindFollowing() {
  window.addEventListener("pointerdown", (event) => follow(pressView(event.target)), { capture: true });
  QUV.onUserTouch((detail) => follow(touchView(detail, elementOfParam)));
  markFollowed();
}
