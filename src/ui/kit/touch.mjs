// The page event that says a player's hand moved a control; never sent for changes without one
// (automation, preset loads, undo, redo, A/B, the plug-in's actions).
const USER_TOUCH = "quv-user-touch";

export const touch = (paramId, how) =>
  document.dispatchEvent(new CustomEvent(USER_TOUCH, { detail: { paramId, how } }));

export const onUserTouch = (fn) => document.addEventListener(USER_TOUCH, (event) => fn(event.detail));
