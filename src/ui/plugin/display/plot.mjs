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

// A field of a payload as a number: anything but a finite number counts 0.
export const num = (value) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

export const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
