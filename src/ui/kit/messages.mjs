// The kit's messages (a failed save or delete): the save dialog's problem line while it is open,
// else the page's own listeners, else a toast under the toolbar for a few seconds.
import { messageTarget } from "./barRules.mjs";
import { part } from "./controlParts.mjs";
import { isDialogOpen, showProblem } from "./saveDialog.mjs";

// How long the toast shows one text, in ms.
export const TOAST_MS = 4000;

const listeners = [];
let toast = null;

export const onKitMessage = (fn) => listeners.push(fn);

export function buildToast() {
  toast = part(document.body, "div", "quv-toast");
  toast.setAttribute("role", "status");
  toast.hidden = true;
}

function showToast(text) {
  toast.textContent = text;
  toast.hidden = false;
  setTimeout(() => {
    if (toast.textContent === text)
      toast.hidden = true;
  }, TOAST_MS);
}

export function tellKitMessage(text) {
  switch (messageTarget(text, { dialogOpen: isDialogOpen(), listeners: listeners.length })) {
    case "dialog":
      showProblem(text);
      break;
    case "listeners":
      for (const fn of listeners)
        fn({ kind: "error", text });
      break;
    case "toast":
      showToast(text);
      break;
    default:
      break;
  }
}
