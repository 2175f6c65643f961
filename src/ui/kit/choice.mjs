// A row of options, one per choice text; JUCE's attachment makes each pick one complete gesture.
import { controlName, follow, part } from "./controlParts.mjs";
import { touch } from "./touch.mjs";

export function choice(container, paramId, { label, vertical = false, size } = {}) {
  const state = Juce.getComboBoxState(paramId);
  container.dataset.quvParam = paramId;
  container.classList.add("quv-choice");
  const labelLine = part(container, "div", "quv-label");
  const row = part(container, "div", "quv-choice-row");
  row.setAttribute("role", "radiogroup");
  row.classList.toggle("quv-choice-vertical", vertical);
  row.classList.toggle("quv-choice-small", size === "small");

  let built = "";
  const build = (choices) => {
    row.replaceChildren(...choices.map((text, index) => {
      const option = document.createElement("button");
      option.type = "button";
      option.setAttribute("role", "radio");
      option.textContent = text;
      option.addEventListener("click", () => {
        touch(paramId, "click");
        state.setChoiceIndex(index);
        show();
      });
      return option;
    }));
  };
  const show = () => {
    const choices = state.properties.choices || [];
    if (JSON.stringify(choices) !== built) {
      built = JSON.stringify(choices);
      build(choices);
    }
    labelLine.textContent = controlName(label, state, paramId);
    const index = state.getChoiceIndex();
    [...row.children].forEach((option, i) => {
      option.classList.toggle("quv-on", i === index);
      option.setAttribute("aria-checked", String(i === index));
    });
  };
  follow(state, show);
  return state;
}
