// Which view of the display an element of the window belongs to. Elements name views with
// data-view: a layer panel its layer, each filter page its view, the amp panel "amp", the delay
// and reverb panel its current tab's name (kept there by its tabs), and the layer mix and output
// panels "none".

// The element that stands for each view's panel.
export const PANEL_OF_VIEW = {
  a: "p-a",
  b: "p-b",
  filter: "p-filter",
  fenv: "p-filter",
  flfo: "p-filter",
  amp: "p-amp",
  delay: "fx",
  reverb: "fx",
};

function nearest(element, holds) {
  for (let e = element; e; e = e.parentElement)
    if (holds(e))
      return e;
  return null;
}

// The view named by the nearest enclosing element that names one; null for none.
export function viewOf(element) {
  const named = nearest(element, (e) => e.dataset?.view !== undefined)?.dataset.view;
  return named && named !== "none" ? named : null;
}

// A press on a title bar follows that bar's panel; anywhere else only a layer panel follows its
// layer (the other panels follow through their controls' touches and their tabs).
export function pressView(target) {
  const bar = nearest(target, (e) => e.classList?.contains("title"));
  if (bar)
    return viewOf(bar);
  const view = viewOf(target);
  return view === "a" || view === "b" ? view : null;
}

// A player's touch follows the touched menu's element, or the element that carries the touched
// parameter; elementOf(paramId) finds that element.
export function touchView(detail, elementOf) {
  if (detail?.menu)
    return viewOf(detail.menu);
  const element = detail?.paramId ? elementOf(detail.paramId) : null;
  return element ? viewOf(element) : null;
}
