// The look's forms of the kit's toggle, choice, slider and stepper: the kit builds each control
// and keeps its behaviour; these give it the look.
import { checkerShadow } from "./checkerShadow.mjs";
import { lookButton } from "./lookButton.mjs";

export const lookToggle = (button) => lookButton(button);

// The strip carries the shadow, so the kit may rebuild the row's options at any time.
export function lookChoice(container) {
  container.classList.add("quv-look-choice");
  const row = container.querySelector(".quv-choice-row");
  const strip = document.createElement("div");
  strip.className = "quv-choice-strip";
  row.replaceWith(strip);
  strip.append(row);
  checkerShadow(strip, { shape: "rounded" });
}

export function lookSlider(container) {
  container.classList.add("quv-look-slider");
  checkerShadow(container.querySelector(".quv-slider-thumb"), { shape: "rounded" });
}

export function lookStepper(container) {
  container.classList.add("quv-look-stepper");
  for (const button of container.querySelectorAll(".quv-stepper-button"))
    lookButton(button);
}
