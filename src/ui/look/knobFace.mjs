// The look's knob face, free of the DOM: its options and where its dot stands.

export const KNOB_SIZES = ["standard", "small"];
export const KNOB_UNDER = ["value", "name+value"];

export function checkKnobOptions({ size = "standard", under = "name+value" } = {}) {
  if (!KNOB_SIZES.includes(size))
    throw new Error(`QUV.knob: size is 'standard' or 'small', not "${size}"`);
  if (!KNOB_UNDER.includes(under))
    throw new Error(`QUV.knob: under is 'value' or 'name+value', not "${under}"`);
  return { size, under };
}

// The dot's radius and how far its edge stays in from the disc's edge, in design pixels.
export const DOT_RADIUS = 4;
const DOT_INSET = 7;

// The dot's centre on a disc of diameter d for a normalised value v: from -135 degrees (v = 0)
// through straight up to +135 degrees (v = 1), measured clockwise from straight up.
export function knobDot(d, v) {
  const clamped = Math.min(1, Math.max(0, Number(v) || 0));
  const angle = ((-135 + 270 * clamped) * Math.PI) / 180;
  const arm = d / 2 - DOT_INSET - DOT_RADIUS;
  return { x: d / 2 + arm * Math.sin(angle), y: d / 2 - arm * Math.cos(angle), arm };
}
