// Value arithmetic of the kit's controls, free of the DOM. A "state" is JUCE's slider state (or
// anything with its getters and properties); normalised values run 0..1.

export const clamp01 = (v) => Math.min(1, Math.max(0, v));

const skewOf = (props) => props.skew || 1;

// Scaled value to normalised: ((v - start) / (end - start)) ^ skew, an empty range taken as 1.
export function toNormalised(props, value) {
  const span = props.end - props.start || 1;
  return clamp01(Math.pow(clamp01((value - props.start) / span), skewOf(props)));
}

// One arrow-key step as a normalised value, unclamped (the control clamps). A stepped range moves
// by whole intervals of its scaled value; any other by a hundredth of the travel, a thousandth
// when fine.
export function keyStep(state, dir, fine) {
  const { start, end, interval } = state.properties;
  if (interval > 0 && end > start) {
    const scaled = Math.min(end, Math.max(start, state.getScaledValue() + dir * interval));
    return Math.pow((scaled - start) / (end - start), skewOf(state.properties));
  }
  return state.getNormalisedValue() + dir * (fine ? 0.001 : 0.01);
}

// Pixels of pointer travel, in the window's own pixels, for the whole travel of a knob.
export const KNOB_RANGE = 200;
export const KNOB_RANGE_FINE = 1200;

// A knob drag: up raises. y in window pixels, so the range does not grow with the zoom.
export const knobDrag = (startValue, startY, y, fine) =>
  clamp01(startValue + (startY - y) / (fine ? KNOB_RANGE_FINE : KNOB_RANGE));

// Wheel travel for the whole range, in deltaY units.
export const wheelStep = (value, deltaY, fine) => clamp01(value - deltaY / (fine ? 3000 : 600));

// A slider's drawing along a track of `length` pixels with a thumb `half` pixels from its centre
// to its leading edge: the fill's whole-pixel length and the thumb's centre, placed so that its
// leading edge lies on an even pixel (whole screen pixels at 150 % too).
export function sliderPlacement(norm, length, half, vertical) {
  const n = clamp01(norm);
  const where = (vertical ? 1 - n : n) * length;
  return { fill: Math.round(vertical ? length - where : where), thumb: 2 * Math.round((where - half) / 2) + half };
}

// A stepper's range: a choice's indices, else the parameter's own range in steps of its interval.
export function stepperRange(state, choices) {
  if (choices)
    return { min: 0, max: choices.length - 1, step: 1 };
  const { start, end, interval } = state.properties;
  return { min: start, max: end, step: interval > 0 ? interval : 1 };
}

const NUMBER = /[-+]?\d+(?:\.\d+)?/;

// A typed stepper value: a choice's text (ignoring case), else the first number in the text,
// rounded to the step; NaN when there is neither.
export function typedValue(text, range, choices) {
  const typed = text.trim();
  if (choices) {
    const index = choices.findIndex((choice) => choice.toLowerCase() === typed.toLowerCase());
    if (index >= 0)
      return index;
  }
  const found = typed.match(NUMBER);
  const n = found ? Number(found[0]) : NaN;
  return Number.isFinite(n) ? Math.round(n / range.step) * range.step : NaN;
}
