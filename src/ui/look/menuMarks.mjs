// The drawn menu's marks, painted in whole screen pixels like the rest of the look: the boxes'
// chevron, and the frame of the row that the keyboard has made active.
import { canvasOn, fillRects } from "./canvasOn.mjs";
import { chevronRows, frameRects } from "./cells.mjs";

// The chevron (a downward triangle 8 wide and 4 tall, in the text's colour) as the last part of
// a box.
export function chevron(box) {
  const mark = document.createElement("span");
  mark.className = "quv-chevron";
  box.append(mark);
  canvasOn(mark, "quv-shadow", 0, (context, size) =>
    fillRects(context, chevronRows(size), getComputedStyle(mark).color));
  return mark;
}

// One frame per menu, moved into whichever row is active: 1 design pixel of plugin-signal inside
// the row's edge, as a whole number of screen pixels.
export function activeFrame() {
  const frame = document.createElement("span");
  frame.className = "quv-active-frame";
  canvasOn(frame, "quv-shadow", 0, (context, size) =>
    fillRects(context, frameRects(size), getComputedStyle(frame).color));
  return frame;
}
