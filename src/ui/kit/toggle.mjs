// A toggle button; JUCE's attachment makes each change one complete gesture.
import { controlName, follow } from "./controlParts.mjs";
import { touch } from "./touch.mjs";

export function toggle(button, paramId, text) {
  const state = Juce.getToggleState(paramId);
  button.dataset.quvParam = paramId;
  const show = () => {
    button.textContent = controlName(text, state, paramId);
    button.classList.toggle("quv-on", Boolean(state.getValue()));
  };
  follow(state, show);
  button.addEventListener("click", () => {
    touch(paramId, "click");
    state.setValue(!state.getValue());
    show();
  });
  return state;
}
