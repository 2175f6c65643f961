// Native calls, the plug-in's events and the kit state. The kit's own functions and events all
// begin "quv_" and answer with the kit state, so they go through action and onKitState.
import { applyZoom } from "./zoom.mjs";

const isKitName = (name) => String(name).startsWith("quv_");

export function call(name, ...args) {
  if (isKitName(name))
    return Promise.reject(new Error(`${name} is one of the kit's actions: use QUV.action`));
  return Juce.getNativeFunction(name)(...args);
}

export function onEvent(name, fn) {
  if (isKitName(name))
    throw new Error(`${name} is one of the kit's events: use QUV.onKitState`);
  window.__JUCE__.backend.addEventListener(name, fn);
}

let kitState = null;
const kitListeners = [];

// The zoom comes first, so listeners lay out in the new scale.
function takeKitState(state) {
  if (state == null)
    return;
  kitState = state;
  applyZoom(state);
  for (const fn of kitListeners)
    fn(state);
}

export async function action(name, ...args) {
  const result = await Juce.getNativeFunction(name)(...args);
  takeKitState(result);
  return result;
}

export function onKitState(fn) {
  kitListeners.push(fn);
  if (kitState)
    fn(kitState);
}

window.__JUCE__.backend.addEventListener("quv_kitState", takeKitState);
// A zoom window is scaled even before anything on the page asks for the state.
document.addEventListener("DOMContentLoaded", () => action("quv_kitState"));
