// The notice line on the display's caption row: the plug-in's notices and the kit's messages.
import { NoticeQueue } from "./NoticeQueue.mjs";

export function notices() {
  const row = document.getElementById("notice");
  const text = document.getElementById("ntext");
  const dismiss = document.getElementById("ndis");
  const caption = document.getElementById("cap");

  const queue = new NoticeQueue({
    show(line, kind) {
      QUV.cutText(text, line);
      row.dataset.kind = kind;
      dismiss.hidden = kind !== "error";
      row.hidden = false;
      caption.hidden = true;
    },
    clear() {
      row.hidden = true;
      caption.hidden = false;
    },
  });
  dismiss.addEventListener("click", () => queue.next());
  return queue;
}
