// Where the panels meet the parts of the page that draw from their state. The panels own the
// followed view, the coalesced redraw and the start-up questions; the display, the patch menus,
// the notices and the letters each add their listener to the list they need, once at load.
export const seams = {
  // The followed view: "a", "b", "filter", "fenv", "flfo", "amp", "delay" or "reverb".
  view: "a",
  // Draw the display for seams.view; the panels call these at most once per animation frame.
  redraw: [],
  // The view changed (seams.view is already the new one): redraw letters, restart live drawings.
  viewChange: [],
  // The plug-in's answers and events, each with its payload (null when a call was refused).
  patches: [],
  outline: [],
  messages: [],
};

// Calls every listener of one list with the same arguments.
export function tell(list, ...args) {
  for (const listener of list) listener(...args);
}
