// A handle on a float or int parameter for the page's own drawings.
import { gestures } from "./controlParts.mjs";
import { clamp01, toNormalised } from "./steps.mjs";
import { touch } from "./touch.mjs";

export function param(paramId) {
  const state = Juce.getSliderState(paramId);
  const owner = {};
  // JUCE's attachment takes values only inside a gesture: a set outside begin/end is one of its own.
  const setNormalised = (value) => {
    if (gestures.holds(state, owner))
      gestures.set(state, owner, clamp01(value));
    else
      gestures.once(state, owner, () => gestures.set(state, owner, clamp01(value)));
  };
  return {
    get: () => state.getScaledValue(),
    getNormalised: () => state.getNormalisedValue(),
    set: (value) => setNormalised(toNormalised(state.properties, value)),
    setNormalised,
    begin: () => {
      if (gestures.holds(state, owner))
        return;
      gestures.begin(state, owner);
      touch(paramId, "drag");
    },
    end: () => gestures.end(state, owner),
    onChange: (fn) => state.valueChangedEvent.addListener(() => fn(state.getScaledValue())),
  };
}
