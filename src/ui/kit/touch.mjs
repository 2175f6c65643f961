// The page event that says a player's hand moved a control; never sent for changes without one
// (automation, preset loads, undo, redo, A/B, the plug-in's actions).
const USER_TOUCH = "quv-user-touch";

const dispatch = (detail) => document.dispatchEvent(new CustomEvent(USER_TOUCH, { detail }));

export const touch = (paramId, how) => dispatch({ paramId, how });

// A drawn menu of the page's own (not bound to a parameter) names its element instead.
export const touchMenu = (menu, how) => dispatch({ menu, how });

export const onUserTouch = (fn) => document.addEventListener(USER_TOUCH, (event) => fn(event.detail));
