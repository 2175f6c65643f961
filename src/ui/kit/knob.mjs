// A knob: a label line, the disc's SVG (the look draws it) and a value line.
import { bindDrag, bindKeys, bindReset, bindWheel, controlName, defaultFormat, follow, gestures, part } from "./controlParts.mjs";
import { knobDrag } from "./steps.mjs";

const SVG_NS = "http://www.w3.org/2000/svg";

export function knob(container, paramId, { label, format } = {}) {
  const state = Juce.getSliderState(paramId);
  container.dataset.quvParam = paramId;
  container.classList.add("quv-knob");
  const labelLine = part(container, "div", "quv-label");
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("class", "quv-knob-disc");
  svg.setAttribute("tabindex", "0");
  container.append(svg);
  const valueLine = part(container, "div", "quv-value");
  const text = format || defaultFormat(state);
  follow(state, () => {
    labelLine.textContent = controlName(label, state, paramId);
    valueLine.textContent = text(state.getScaledValue());
  });

  const owner = {};
  let start = null;
  bindDrag(svg, state, owner, {
    press: (event) => {
      start = { y: event.clientY, value: state.getNormalisedValue() };
    },
    move: (event) => gestures.set(state, owner, knobDrag(start.value, start.y, event.clientY, event.shiftKey)),
  });
  bindReset(svg, paramId);
  bindWheel(container, state, owner);
  bindKeys(svg, state, owner);
  return state;
}
