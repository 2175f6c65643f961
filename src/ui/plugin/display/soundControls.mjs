// The sound views' controls as one plain record: each float parameter's scaled value by id (a
// value that isn't a finite number counts 0), the toggles as booleans and each choice as its
// index and text (`<id>_text`).
import { num } from "./plot.mjs";

const FLOATS = ["cutoff", "resonance", "filter_env", "filter_attack", "filter_decay", "lfo_rate", "lfo_depth",
  "attack", "release", "delay_time", "delay_feedback", "delay_tone", "delay_mix",
  "rev_size", "rev_decay", "rev_damping", "rev_predelay", "rev_lowcut", "rev_mix"];
const TOGGLES = ["lfo_sync", "delay_sync"];
const CHOICES = ["slope", "lfo_div", "lfo_shape", "delay_div"];

// Reads the relays' states of the bound parameters (the Juce frontend's global).
export function readSoundControls() {
  const controls = {};
  for (const id of FLOATS)
    controls[id] = num(Juce.getSliderState(id).getScaledValue());
  for (const id of TOGGLES)
    controls[id] = Boolean(Juce.getToggleState(id).getValue());
  for (const id of CHOICES) {
    const state = Juce.getComboBoxState(id);
    const index = num(state.getChoiceIndex());
    controls[id] = index;
    controls[`${id}_text`] = String(state.properties.choices?.[index] ?? "");
  }
  return controls;
}
