// The save dialog: a name field, its problem line, "cancel" and "ok", over a scrim. It closes
// only on an answer without an error; a failure stays in the problem line with the typed name.
import { piecesAtSeparators } from "./barRules.mjs";
import { part } from "./controlParts.mjs";
import { newButton } from "./newButton.mjs";
import { action } from "./native.mjs";
import { retakeTooltip } from "./tooltip.mjs";

let dialog = null; // {scrim, box, field, problem}, once the toolbar has built it

const ROOM_BELOW = 16; // px that a dialog grown by a long failure keeps from the window's bottom

export const isDialogOpen = () => Boolean(dialog) && !dialog.scrim.hidden;

// The problem line always keeps its room, and a cleared line the height of the last failure until
// the dialog closes, so that the dialog keeps its height as failures come and go.
export function showProblem(text) {
  const { problem } = dialog;
  if (!text && !dialog.scrim.hidden)
    problem.style.minHeight = `${problem.offsetHeight}px`;
  problem.replaceChildren();
  piecesAtSeparators(text).forEach((piece, k) => {
    if (k > 0)
      problem.append(document.createElement("wbr"));
    problem.append(piece);
  });
  problem.hidden = !text;
}

// The dialog opens in the middle of the window, with the room its problem line keeps, and keeps
// its top while it is open: a failure longer than that room makes it grow downwards only, so that
// its title bar and the name field stay where they are, and past the whole lines that fit below
// it the failure scrolls in its line.
function pin() {
  const { scrim, box, problem } = dialog;
  const top = Math.max(0, Math.round((scrim.clientHeight - box.offsetHeight) / 2));
  box.style.marginTop = `${top}px`;
  const room = problem.offsetHeight + Math.max(0, scrim.clientHeight - top - box.offsetHeight - ROOM_BELOW);
  const line = parseFloat(getComputedStyle(problem).lineHeight);
  problem.style.maxHeight = `${Math.floor(room / line) * line}px`;
}

export function openSaveDialog(currentName) {
  dialog.problem.style.minHeight = "";
  showProblem("");
  dialog.scrim.hidden = false;
  pin();
  // The pointer rests on the scrim, over what opened the dialog: that one's tooltip never shows.
  retakeTooltip();
  dialog.field.value = currentName;
  dialog.field.focus();
  dialog.field.select();
}

function closeSaveDialog() {
  showProblem("");
  dialog.scrim.hidden = true;
}

// The last failure goes as the name is sent: it would otherwise stand as the answer to this save
// until the answer comes.
async function save() {
  showProblem("");
  const answer = await action("quv_savePreset", dialog.field.value);
  if (answer && !answer.error)
    closeSaveDialog();
}

export function buildSaveDialog() {
  const scrim = part(document.body, "div", "quv-dialog-scrim");
  scrim.hidden = true;
  const box = part(scrim, "div", "quv-dialog");
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-label", "save preset");
  window.QUV.checkerShadow(box, { shape: "square" });
  part(box, "div", "quv-dialog-title").textContent = "save preset";
  const body = part(box, "div", "quv-dialog-body");

  const field = part(body, "input", "quv-dialog-field");
  field.type = "text";
  field.placeholder = "preset name";
  field.spellcheck = false;
  field.dataset.quvKit = "save-name";
  // The field's keys are the field's: never the window's shortcuts.
  field.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Enter")
      save();
    else if (event.key === "Escape")
      closeSaveDialog();
  });

  const problem = part(body, "div", "quv-dialog-error");
  problem.hidden = true;
  const buttons = part(body, "div", "quv-dialog-buttons");
  const cancel = newButton("cancel", { role: "save-cancel", title: "close without saving" });
  const ok = newButton("ok", { role: "save-ok", title: "save under this name" });
  buttons.append(cancel, ok);
  cancel.addEventListener("click", closeSaveDialog);
  ok.addEventListener("click", save);
  dialog = { scrim, box, field, problem };
}
