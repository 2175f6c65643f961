// A stepper: "-", a text box and "+". A choice parameter steps its choice index, any other its
// scaled value.
import { defaultFormat, follow, gestures, part } from "./controlParts.mjs";
import { stepperRange, toNormalised, typedValue } from "./steps.mjs";
import { touch } from "./touch.mjs";

// A held button steps once at once, then after REPEAT_DELAY_MS every REPEAT_MS.
const REPEAT_DELAY_MS = 400;
const REPEAT_MS = 80;

export function stepper(container, paramId, { vertical = false, format } = {}) {
  const isChoice = window.__JUCE__.initialisationData.__juce__comboBoxes.includes(paramId);
  const state = isChoice ? Juce.getComboBoxState(paramId) : Juce.getSliderState(paramId);
  const choices = () => (isChoice ? state.properties.choices : null);
  const range = () => stepperRange(state, choices());
  const current = () => (isChoice ? state.getChoiceIndex() : state.getScaledValue());
  const owner = {};

  container.dataset.quvParam = paramId;
  container.dataset.quvControl = "stepper";
  container.classList.add("quv-stepper", vertical ? "quv-stepper-vertical" : "quv-stepper-horizontal");
  const button = (label, title) => {
    const element = part(container, "button", "quv-stepper-button");
    element.type = "button";
    element.textContent = label;
    element.title = title;
    return element;
  };
  const [first, last] = [["+", "one step up"], ["-", "one step down"]];
  const top = vertical ? button(...first) : button(...last);
  const box = part(container, "input", "quv-stepper-box");
  box.type = "text";
  const bottom = vertical ? button(...last) : button(...first);
  const [down, up] = vertical ? [bottom, top] : [top, bottom];

  const text = format || ((value) => (isChoice
    ? choices()[value] ?? ""
    : `${Math.round(value)} ${state.properties.label}`.trim()));
  const draw = () => {
    const { min, max } = range();
    const value = current();
    if (document.activeElement !== box)
      box.value = text(value);
    down.disabled = value <= min;
    up.disabled = value >= max;
  };
  follow(state, draw);

  // A choice's every set is a complete gesture of its own; other values go inside the open one.
  const setValue = (value) => {
    const { min, max } = range();
    const v = Math.min(max, Math.max(min, value));
    if (isChoice)
      state.setChoiceIndex(v);
    else
      gestures.set(state, owner, toNormalised(state.properties, v));
    draw();
  };
  const step = (dir) => setValue(current() + dir * range().step);
  const inGesture = (fn) => {
    if (isChoice)
      fn();
    else
      gestures.once(state, owner, fn);
  };

  let delay = null;
  let repeat = null;
  const stop = () => {
    if (delay === null)
      return;
    clearTimeout(delay);
    clearInterval(repeat);
    delay = repeat = null;
    if (!isChoice)
      gestures.end(state, owner);
  };
  for (const [element, dir] of [[down, -1], [up, 1]]) {
    element.addEventListener("pointerdown", (event) => {
      if (event.button !== 0 || element.disabled)
        return;
      event.preventDefault();
      stop();
      touch(paramId, "click");
      if (!isChoice)
        gestures.begin(state, owner);
      step(dir);
      delay = setTimeout(() => {
        repeat = setInterval(() => step(dir), REPEAT_MS);
      }, REPEAT_DELAY_MS);
    });
    for (const type of ["pointerup", "pointerleave", "pointercancel"])
      element.addEventListener(type, stop);
  }

  container.addEventListener("wheel", (event) => {
    event.preventDefault();
    if (event.deltaY === 0)
      return;
    touch(paramId, "wheel");
    inGesture(() => step(event.deltaY < 0 ? 1 : -1));
  }, { passive: false });

  box.addEventListener("focus", () => box.select());
  box.addEventListener("blur", draw);
  box.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Escape")
      box.blur();
    if (event.key !== "Enter")
      return;
    const value = typedValue(box.value, range(), choices());
    if (Number.isFinite(value)) {
      touch(paramId, "key");
      inGesture(() => setValue(value));
    }
    box.blur();
  });
  return state;
}
