// What the kit's parameter controls share: their parts, the default value text, and the press,
// wheel, key and reset behaviour, all through the one gesture keeper.
import { Gestures } from "./Gestures.mjs";
import { action } from "./native.mjs";
import { keyStep, wheelStep } from "./steps.mjs";
import { touch } from "./touch.mjs";

export const gestures = new Gestures();
// The editor unloads the page when its window hides; a wheel burst's timer would never fire.
window.addEventListener("pagehide", () => gestures.endAll());

export function part(parent, tag, className) {
  const element = document.createElement(tag);
  if (className)
    element.className = className;
  parent.append(element);
  return element;
}

export const controlName = (given, state, paramId) => given || state.properties.name || paramId;

export const defaultFormat = (state) => (value) => `${value.toFixed(1)} ${state.properties.label}`.trim();

// Calls show now and at every change of the state's value or properties.
export function follow(state, show) {
  state.valueChangedEvent.addListener(show);
  state.propertiesChangedEvent.addListener(show);
  show();
}

// A scripted pointer can't be captured; the drag works without it.
function capture(element, pointerId) {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // nothing to do
  }
}

// A primary-button press that begins a gesture and drags until release or cancel. press(event)
// and move(event) set values through the gesture of `owner`.
export function bindDrag(element, state, owner, { press, move }) {
  let dragging = false;
  element.addEventListener("pointerdown", (event) => {
    if (event.button !== 0)
      return;
    capture(element, event.pointerId);
    element.focus({ preventScroll: true });
    gestures.begin(state, owner);
    touch(state.name, "drag");
    dragging = true;
    press(event);
  });
  element.addEventListener("pointermove", (event) => {
    if (dragging)
      move(event);
  });
  const release = () => {
    if (!dragging)
      return;
    dragging = false;
    gestures.end(state, owner);
  };
  element.addEventListener("pointerup", release);
  element.addEventListener("pointercancel", release);
}

// A wheel burst is one gesture; the page never scrolls. deltaOf(event) gives the travel.
export function bindWheel(element, state, owner, deltaOf = (event) => event.deltaY) {
  element.addEventListener("wheel", (event) => {
    event.preventDefault();
    if (gestures.wheel(state, owner))
      touch(state.name, "wheel");
    gestures.set(state, owner, wheelStep(state.getNormalisedValue(), deltaOf(event), event.shiftKey));
  }, { passive: false });
}

const ARROWS = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };

// Each arrow key is one gesture around one step, Shift for fine; other keys pass.
export function bindKeys(element, state, owner) {
  element.addEventListener("keydown", (event) => {
    const dir = ARROWS[event.key];
    if (!dir)
      return;
    event.preventDefault();
    event.stopPropagation();
    touch(state.name, "key");
    gestures.once(state, owner, () => gestures.set(state, owner, keyStep(state, dir, event.shiftKey)));
  });
}

// The kit resets the parameter to its default inside one gesture of its own.
export function bindReset(element, paramId) {
  element.addEventListener("dblclick", () => {
    touch(paramId, "click");
    action("quv_resetParam", paramId);
  });
}
