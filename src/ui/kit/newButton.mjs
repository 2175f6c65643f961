// A new button of the kit's own parts (toolbar, menus, dialog) in the look.
import { lookButton } from "../look/lookButton.mjs";

// Its text and title; className and role (data-quv-kit) when given.
export function newButton(text, { title, className, role } = {}) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = text;
  if (title)
    button.title = title;
  if (className)
    button.className = className;
  if (role)
    button.dataset.quvKit = role;
  return lookButton(button);
}
