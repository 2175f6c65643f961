// Making the web view take its tooltip again from what lies under a pointer that keeps still.
//
// WebKitGTK takes the tooltip from the element under the pointer only when the pointer moves, and
// the platform shows it after its delay whatever has changed under the pointer meanwhile: a click
// that comes as the pointer arrives opens a list or the save dialog, and a second later the
// clicked box's title shows over it, however soon the title went. WebKit also looks under the
// pointer about 100 ms after a box under it scrolls (so that what scrolls under a still pointer
// gets its hover), and then takes the tooltip anew, hiding one that is waiting or showing when
// nothing there has a title any more. Scrolling a pane that covers the window makes it do so.
import { part } from "./controlParts.mjs";

let pane = null; // made at the first need: an invisible pane over the window, one pixel taller inside

export function retakeTooltip() {
  if (!pane) {
    pane = part(document.body, "div", "quv-tooltip-pane");
    part(pane, "div");
  }
  pane.scrollTop = pane.scrollTop > 0 ? 0 : 1;
}
