// The display's plot: its size and the numbers every view shares. All sizes are design pixels.

// The plot, on which every view draws.
export const DW = 584;
export const DH = 120;
// The sound views' plots start here; the 24 pixels to the left hold their level labels.
export const X0 = 24;
export const PW = DW - X0;
// A press within this many pixels of a point's middle, in x and in y, takes the point.
export const HIT = 7;
// The shortest loop the display's handles leave, in seconds of the patch's own audio.
export const MIN_LOOP_S = 0.02;

// The text face sets every character 0.54 em wide (540 of its 1000 units); letter-spacing follows
// each character. A text's width in design pixels in the axis type (8 px, no tracking) or, `wide`,
// the label type (11 px, tracking 0.2 px), as the display's labels and ticks are set.
export const textWidth = (text, wide = false) => [...text].length * (wide ? 11 * 0.54 + 0.2 : 8 * 0.54);

// A field of a payload as a number: anything but a finite number counts 0.
export const num = (value) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
