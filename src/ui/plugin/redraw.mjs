// The display's redraw, asked for by every control, event and view switch, and made at most once
// per animation frame however many values change in between.
import { seams, tell } from "./seams.mjs";

let pending = false;

export function requestRedraw() {
  if (pending)
    return;
  pending = true;
  requestAnimationFrame(() => {
    pending = false;
    tell(seams.redraw);
  });
}
