// The look's drop-down: a choice parameter in the kit's drawn menu. Only a pick is a touch; the
// menu's own are not, so the parameter's id names it.
import { touch } from "../kit/touch.mjs";

QUV.dropdown = (container, paramId) => {
  const state = Juce.getComboBoxState(paramId);
  container.dataset.quvParam = paramId;
  container.dataset.quvControl = "dropdown";
  container.classList.add("quv-dropdown", "quv-look-dropdown");
  container.replaceChildren();
  const list = QUV.menu(container, {
    listClass: "quv-dropdown-list",
    touch: false,
    onPick: (index) => {
      touch(paramId, "pick");
      state.setChoiceIndex(index);
    },
  });
  const show = () => list.set(
    (state.properties.choices || []).map((label, value) => ({ value, label })),
    state.getChoiceIndex(),
  );
  state.valueChangedEvent.addListener(show);
  state.propertiesChangedEvent.addListener(show);
  show();
  return state;
};
