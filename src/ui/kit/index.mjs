// The kit script: publishes the kit's one global object, which the look and the page extend.
import { cutText } from "../look/ellipsis.mjs";
import { choice } from "./choice.mjs";
import { knob } from "./knob.mjs";
import { action, call, onEvent, onKitState } from "./native.mjs";
import { param } from "./param.mjs";
import { pattern } from "./pattern.mjs";
import { presetsLabel } from "./presetsLabel.mjs";
import { slider } from "./slider.mjs";
import { stepper } from "./stepper.mjs";
import { toggle } from "./toggle.mjs";
import { toolbar } from "./toolbar.mjs";
import { onUserTouch } from "./touch.mjs";
import { onZoom } from "./zoom.mjs";

window.QUV = {
  call,
  onEvent,
  action,
  onKitState,
  onZoom,
  onUserTouch,
  pattern,
  cutText,
  revealPresets: () => action("quv_revealPresets"),
  revealPresetsLabel: () => presetsLabel(navigator.platform, navigator.userAgent),
  knob,
  toggle,
  choice,
  slider,
  stepper,
  param,
  ...toolbar,
};
