// The theme values the look draws with, read once from the root's computed style.

// Numbers (design pixels) used when the theme's value is not a number.
export const THEME_NUMBERS = {
  shadowDepth: ["--shadow-depth", 3],
  shadowPressedDepth: ["--shadow-pressed-depth", 1],
  radiusButton: ["--radius-button", 4],
  knobSize: ["--knob-size", 64],
  knobSizeSmall: ["--knob-size-small", 40],
  borderWidth: ["--border-width", 2],
};

// Colours used when the theme gives none: a grey ground and black ink.
export const THEME_COLOURS = {
  ink: ["--plugin-ink", "#000000"],
  ground: ["--plugin-ground", "#808080"],
  panel: ["--plugin-panel", "#ffffff"],
};

// read(token) gives the token's text as the computed style has it ("" when unset).
export function themeValues(read) {
  const values = { name: read("--quv-theme").trim() };
  for (const [key, [token, fallback]] of Object.entries(THEME_NUMBERS)) {
    const number = Number.parseFloat(read(token));
    values[key] = Number.isFinite(number) ? number : fallback;
  }
  for (const [key, [token, fallback]] of Object.entries(THEME_COLOURS))
    values[key] = read(token).trim() || fallback;
  return values;
}

let known = null;

// The theme never changes while the page lives.
export function theme() {
  if (!known) {
    const style = getComputedStyle(document.documentElement);
    known = themeValues((token) => style.getPropertyValue(token));
  }
  return known;
}
