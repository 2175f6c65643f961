// The 38 parameters the window binds to the kit's controls, by parameter id; "patch_a" and
// "patch_b" move only through the patch menus.
import { fmt } from "./formats.mjs";
import { requestRedraw } from "./redraw.mjs";

const $ = (id) => document.getElementById(id);

// The knobs: [parameter id, label, format, size]. Every knob shows its name and value under the
// disc except the output knob, whose panel's title carries its name.
export const KNOBS = [
  ["start_a", "start", "pct1", "standard"],
  ["start_b", "start", "pct1", "standard"],
  ["cutoff", "cutoff", "hz", "standard"],
  ["resonance", "resonance", "two", "standard"],
  ["filter_env", "amount", "oct", "standard"],
  ["drive", "drive", "db1", "small"],
  ["keytrack", "keytrack", "pct0", "small"],
  ["attack", "attack", "time", "standard"],
  ["release", "release", "time", "standard"],
  ["delay_time", "time", "time", "standard"],
  ["delay_feedback", "feedback", "pct0", "standard"],
  ["delay_tone", "tone", "hz", "small"],
  ["delay_mix", "mix", "pct0", "standard"],
  ["rev_size", "size", "one", "standard"],
  ["rev_decay", "decay", "s2", "standard"],
  ["rev_damping", "damping", "two", "small"],
  ["rev_predelay", "predelay", "ms0", "small"],
  ["rev_lowcut", "lowcut", "hz", "small"],
  ["rev_mix", "mix", "pct0", "standard"],
  ["output", "output", "sdb1", "standard"],
  ["loop_start_a", "start", "pct1", "small"],
  ["loop_start_b", "start", "pct1", "small"],
  ["loop_end_a", "end", "pct1", "small"],
  ["loop_end_b", "end", "pct1", "small"],
  ["xfade_a", "xfade", "pct1", "small"],
  ["xfade_b", "xfade", "pct1", "small"],
  ["filter_decay", "decay", "time", "standard"],
  ["filter_attack", "attack", "time", "standard"],
  ["lfo_rate", "rate", "lfo", "standard"],
  ["lfo_depth", "depth", "oct0", "standard"],
];

// The slope's own value line: its first choice is the 2-pole slope.
export const slopeText = (index) => (index === 0 ? "12 db/oct" : "24 db/oct");

// Builds every control; each one's value and property changes ask for a redraw of the display.
export function bindControls() {
  const states = KNOBS.map(([id, label, format, size]) =>
    QUV.knob($(`k-${id}`), id, { label, format: fmt[format], size, under: id === "output" ? "value" : "name+value" }));

  const balance = $("sl-balance");
  balance.title = "layer balance: a only, both, b only";
  states.push(QUV.slider(balance, "balance", { format: fmt.spct }));
  states.push(QUV.stepper($("st-pitch"), "b_pitch", { vertical: true, format: fmt.st }));

  const slope = QUV.choice($("ch-slope"), "slope", { label: "slope", vertical: true, size: "small" });
  const slopeLine = $("v-slope");
  slope.valueChangedEvent.addListener(() => { slopeLine.textContent = slopeText(slope.getChoiceIndex()); });
  slopeLine.textContent = slopeText(slope.getChoiceIndex());
  states.push(slope, QUV.choice($("ch-lfo_shape"), "lfo_shape", { label: "shape", vertical: true, size: "small" }));

  for (const [id, box] of [["delay_div", "division"], ["lfo_div", "ldivision"]]) {
    QUV.dropdown($(box), id);
    states.push(Juce.getComboBoxState(id));
  }
  for (const id of ["delay_sync", "lfo_sync"])
    states.push(QUV.toggle($(`tg-${id}`), id, "sync"));

  for (const state of states) {
    state.valueChangedEvent.addListener(requestRedraw);
    state.propertiesChangedEvent.addListener(requestRedraw);
  }
}
