// The notice line's queue and timers, one notice at a time. The view shows a text of a kind
// (view.show(text, kind)) or clears the line (view.clear()); the timers are the page's own.
import { kitLine, messagesBatch, noticeKind } from "./noticeText.mjs";

export const NEXT_MS = 4000; // a waiting notice follows the shown one after this long
export const CLEAR_MS = 6000; // an information or warning notice with none waiting clears

export class NoticeQueue {
  constructor(view) {
    this.view = view;
    this.waiting = [];
    this.timer = null;
    this.lastKey = null;
  }

  show(text) {
    const kind = noticeKind(text);
    this.stopTimer();
    this.view.show(text, kind);
    if (this.waiting.length > 0)
      this.timer = setTimeout(() => this.next(), NEXT_MS);
    else if (kind !== "error")
      this.timer = setTimeout(() => this.next(), CLEAR_MS);
  }

  // The first waiting text, or an empty line; also what "dismiss" does.
  next() {
    if (this.waiting.length > 0)
      return this.show(this.waiting.shift());
    this.stopTimer();
    this.view.clear();
  }

  // A messages payload (event or start-up answer); the same one twice shows nothing again.
  take(payload) {
    const batch = messagesBatch(payload);
    if (batch === null || batch.key === this.lastKey)
      return;
    this.lastKey = batch.key;
    this.waiting = batch.texts;
    if (this.waiting.length > 0)
      this.show(this.waiting.shift());
  }

  // A kit message shows at once; the plug-in's waiting notices stay queued behind it.
  kit(message) {
    const line = kitLine(message);
    if (line !== "")
      this.show(line);
  }

  stopTimer() {
    clearTimeout(this.timer);
    this.timer = null;
  }
}
