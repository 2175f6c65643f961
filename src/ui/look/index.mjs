// The look script: gives the kit's page the maker's look once the page selects it.
import "./dropdown.mjs";
import { checkerShadow } from "./checkerShadow.mjs";
import { ground, groupRule } from "./ground.mjs";
import { checkKnobOptions } from "./knobFace.mjs";
import { lookChoice, lookSlider, lookStepper, lookToggle } from "./lookControls.mjs";
import { lookKnob } from "./lookKnob.mjs";
import { LOOK, checkLookName } from "./lookName.mjs";
import "./zoomBox.mjs";

// The look's styles all hang on this attribute of the root element, so the page selects the look
// before it builds anything that the look draws.
QUV.look = (name) => {
  document.documentElement.dataset.quvLook = checkLookName(name);
  return name;
};

QUV.checkerShadow = checkerShadow;
QUV.ground = ground;
QUV.groupRule = groupRule;

const lookChosen = () => document.documentElement.dataset.quvLook === LOOK;

// Each control is built by the kit first; under the look it is then given the look's form. The
// knob's own options are checked before anything is built.
const kit = { knob: QUV.knob, toggle: QUV.toggle, choice: QUV.choice, slider: QUV.slider, stepper: QUV.stepper };

QUV.knob = (container, paramId, options = {}) => {
  const look = checkKnobOptions(options);
  const state = kit.knob(container, paramId, options);
  if (lookChosen())
    lookKnob(container, state, look);
  return state;
};

// The other controls take the look on their container (the toggle: its button).
for (const [name, give] of [["toggle", lookToggle], ["choice", lookChoice], ["slider", lookSlider], ["stepper", lookStepper]])
  QUV[name] = (element, ...args) => {
    const state = kit[name](element, ...args);
    if (lookChosen())
      give(element);
    return state;
  };
