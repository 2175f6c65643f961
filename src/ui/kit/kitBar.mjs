// The kit's toolbar: presets on the left, the plug-in's name in the middle, one plug-in action,
// undo, redo, the A/B compare and the zoom on the right. Everything goes through the kit's
// actions and comes back as kit state, which is all the toolbar draws from.
import { cutText } from "../look/ellipsis.mjs";
import { chevron } from "../look/menuMarks.mjs";
import { REVEAL_PRESETS, checkAction, historyTitles, isUserPreset, nameSlotWidth, presetMenuItems } from "./barRules.mjs";
import { part } from "./controlParts.mjs";
import { newButton } from "./newButton.mjs";
import { buildToast, tellKitMessage } from "./messages.mjs";
import { isMenuOpen, menu, pageScale } from "./menu.mjs";
import { action, call, onKitState } from "./native.mjs";
import { isMac } from "./presetsLabel.mjs";
import { buildSaveDialog, isDialogOpen, openSaveDialog } from "./saveDialog.mjs";
import { cornerVersion } from "./versionLabel.mjs";

const nameClickListeners = [];

export const onNameClick = (fn) => nameClickListeners.push(fn);

// A flex row of buttons in parent, each [text, role, title, onClick] or an element of its own;
// the row's elements in order.
function cluster(parent, entries) {
  const row = part(parent, "div", "quv-bar-cluster");
  return entries.map((entry) => {
    let element = entry;
    if (Array.isArray(entry)) {
      const [text, role, title, onClick] = entry;
      element = newButton(text, { role, title });
      element.addEventListener("click", onClick);
    }
    row.append(element);
    return element;
  });
}

// Both sides get the same whole width, so the name sits exactly in the middle.
function snapNameSlot(container, slot) {
  const name = slot.firstElementChild;
  if (!name)
    return;
  const style = getComputedStyle(container);
  const content = Math.round(container.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight));
  const gap = Math.round(parseFloat(style.columnGap) || 0);
  slot.style.width = `${nameSlotWidth(name.getBoundingClientRect().width, pageScale(), content, gap)}px`;
}

function presetBox() {
  const box = newButton("", { role: "presets", title: "presets", className: "quv-preset-box" });
  const name = part(box, "span", "quv-preset-name");
  const dot = part(box, "span", "quv-edited");
  dot.title = "changed since the preset was loaded";
  dot.hidden = true;
  chevron(box);
  return { box, name, dot };
}

export function kitBar(container, { name, action: pluginAction } = {}) {
  checkAction(pluginAction);
  let state = null;
  const ab = (slot) => () => {
    if (state && state.ab !== slot)
      action("quv_toggleAb");
  };

  container.classList.add("quv-bar", "quv-look-bar");
  container.dataset.quvKit = "bar";
  window.QUV.checkerShadow(container, { shape: "square" });

  const left = part(container, "div", "quv-bar-side quv-bar-left");
  const preset = presetBox();
  cluster(left, [
    ["<", "prev", "previous preset", () => action("quv_stepPreset", -1)],
    preset.box,
    [">", "next", "next preset", () => action("quv_stepPreset", 1)],
  ]);
  const [, remove] = cluster(left, [
    ["save", "save", "save as a user preset", () => openSaveDialog(state?.current || "")],
    ["delete", "delete", "delete this user preset", () => {
      if (state?.current)
        action("quv_deletePreset", state.current);
    }],
  ]);

  const slot = part(container, "div", "quv-bar-name quv-name-clickable");
  slot.dataset.quvKit = "name";
  slot.addEventListener("click", () => {
    for (const fn of nameClickListeners)
      fn();
  });
  const typed = name ? null : part(slot, "span", "quv-plugin-name");
  if (name)
    slot.append(name);

  const right = part(container, "div", "quv-bar-side quv-bar-right");
  if (pluginAction) {
    const label = (pluginAction.label || pluginAction.name).toLowerCase();
    const [button] = cluster(right, [[label, undefined, label, () => call(pluginAction.name).catch(() => {})]]);
    button.dataset.quvAction = pluginAction.name;
  }
  const titles = historyTitles(isMac(navigator.platform, navigator.userAgent));
  const [undo, redo] = cluster(right, [
    ["undo", "undo", titles.undo, () => action("quv_undo")],
    ["redo", "redo", titles.redo, () => action("quv_redo")],
  ]);
  const [slotA, slotB] = cluster(right, [
    ["1", "ab-a", "compare: settings 1", ab("A")],
    ["2", "ab-b", "compare: settings 2", ab("B")],
    ["copy", "copy", "copy these settings to the other slot", () => action("quv_copyAb")],
  ]);
  window.QUV.zoom(part(right, "div"));

  const presets = menu(preset.box, {
    draw: false,
    touch: false, // a preset load is never a touch
    onPick: (value) => (value === REVEAL_PRESETS ? window.QUV.revealPresets() : action("quv_loadPreset", value)),
  });

  const snap = () => snapNameSlot(container, slot);
  if (window.ResizeObserver) {
    const observer = new ResizeObserver(snap);
    observer.observe(container);
    observer.observe(slot.firstElementChild);
  }
  document.fonts?.ready.then(snap);

  const draw = (next) => {
    state = next;
    if (typed && typed.textContent !== next.name) {
      typed.textContent = next.name;
      snap();
    }
    const current = next.current || "";
    const list = next.presets || [];
    cutText(preset.name, current || "no preset");
    preset.dot.hidden = !next.modified;
    presets.set(presetMenuItems(list, window.QUV.revealPresetsLabel()), current || undefined);
    remove.disabled = !isUserPreset(list, current);
    undo.disabled = !next.canUndo;
    redo.disabled = !next.canRedo;
    slotA.classList.toggle("quv-on", next.ab === "A");
    slotB.classList.toggle("quv-on", next.ab === "B");
    if (next.error)
      tellKitMessage(next.error);
  };

  // Command on a Mac, Control elsewhere; never while the dialog or a menu has the keys.
  window.addEventListener("keydown", (event) => {
    if (!(event.metaKey || event.ctrlKey) || event.key.toLowerCase() !== "z" || isDialogOpen() || isMenuOpen())
      return;
    event.preventDefault();
    action(event.shiftKey ? "quv_redo" : "quv_undo");
  });

  buildSaveDialog();
  cornerVersion();
  buildToast();
  onKitState(draw);
  action("quv_kitState");
  snap();
}
