// The kit's buttons in the look: its class and its rounded checker shadow, which the look script
// draws once it provides the shadow.
export function lookButton(button) {
  button.classList.add("quv-look-button");
  window.QUV.checkerShadow?.(button, { shape: "rounded" });
  return button;
}

// A new look button with its text and title; className and role (data-quv-kit) when given.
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
