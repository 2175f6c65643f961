// The value texts of the window's controls, by format name. v is the parameter's scaled value in
// its own unit (Hz, ms, s, %, dB, octaves, semitones).

// A number with d decimals as the window shows it. A number that shows as zero never carries a
// minus sign, and a "+" goes only before a number that shows above zero: the sign is judged on the
// text, so -0.04 dB reads "0.0 db" and never "-0.0" or "+0.0".
function shown(v, d, signed = false) {
  const text = v.toFixed(d);
  const n = Number(text);
  if (n === 0)
    return text.replace("-", "");
  return signed && n > 0 ? `+${text}` : text;
}

// Values that round to 0 within e show as plain 0.
const nz = (v, e) => (Math.abs(v) < e ? 0 : v);

// Below 999.5 in whole base units; below 9995 in thousands with 2 decimals; above with 1, so the
// text changes unit exactly where the rounded number would reach 1000.
const thousands = (base, big) => (v) => {
  if (v < 999.5)
    return `${shown(v, 0)} ${base}`;
  return `${shown(v / 1000, v < 9995 ? 2 : 1)} ${big}`;
};

export const fmt = {
  pct0: (v) => `${shown(v, 0)} %`,
  pct1: (v) => `${shown(v, 1)} %`,
  spct: (v) => `${shown(v, 0, true)} %`,
  st: (v) => `${shown(v, 0, true)} st`,
  db1: (v) => `${shown(v, 1)} db`,
  sdb1: (v) => `${shown(nz(v, 0.05), 1, true)} db`,
  hz: thousands("hz", "khz"),
  time: thousands("ms", "s"),
  ms0: (v) => `${shown(v, 0)} ms`,
  oct: (v) => `${shown(nz(v, 0.005), 2, true)} oct`,
  two: (v) => shown(v, 2),
  one: (v) => shown(v, 1),
  s2: (v) => `${shown(v, 2)} s`,
  lfo: (v) => `${shown(v, v < 9.995 ? 2 : 1)} hz`,
  oct0: (v) => `${shown(nz(v, 0.005), 2)} oct`,
};
