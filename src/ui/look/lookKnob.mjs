// The knob in the look: a round outlined disc with one ink dot, the round checker shadow, and the
// value (and, when asked, the name) under it.
import { checkerShadow } from "./checkerShadow.mjs";
import { DOT_RADIUS, knobDot } from "./knobFace.mjs";
import { theme } from "./theme.mjs";

const SVG_NS = "http://www.w3.org/2000/svg";

function circle(svg, className, r) {
  const element = document.createElementNS(SVG_NS, "circle");
  element.setAttribute("class", className);
  element.setAttribute("r", String(r));
  svg.append(element);
  return element;
}

// state: the kit's slider state of the knob built in container; options already checked.
export function lookKnob(container, state, { size, under }) {
  const d = size === "small" ? theme().knobSizeSmall : theme().knobSize;
  container.classList.add("quv-look-knob", size === "small" ? "quv-knob-small" : "quv-knob-standard");
  container.style.setProperty("--quv-knob-size", `${d}px`);

  const svg = container.querySelector("svg");
  const disc = document.createElement("div");
  disc.className = "quv-knob-disc";
  container.prepend(disc);
  disc.append(svg);
  if (under === "value")
    container.querySelector(".quv-label").remove();

  svg.setAttribute("viewBox", `0 0 ${d} ${d}`);
  svg.setAttribute("width", String(d));
  svg.setAttribute("height", String(d));
  const border = theme().borderWidth;
  const face = circle(svg, "quv-face", d / 2 - border / 2);
  face.setAttribute("cx", String(d / 2));
  face.setAttribute("cy", String(d / 2));
  face.setAttribute("stroke-width", String(border));
  const dot = circle(svg, "quv-dot", DOT_RADIUS);
  const draw = () => {
    const at = knobDot(d, state.getNormalisedValue());
    dot.setAttribute("cx", String(at.x));
    dot.setAttribute("cy", String(at.y));
  };
  state.valueChangedEvent.addListener(draw);
  state.propertiesChangedEvent.addListener(draw);
  draw();
  checkerShadow(disc, { shape: "round" });
}
