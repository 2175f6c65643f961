// Where a text too long for its box is cut, free of the DOM. The look ends a cut text with an
// ellipsis of its own drawing, ELLIPSIS_WIDTH design pixels wide, right after the last character
// that leaves room for it; a text that ends in a typed ellipsis gets the drawn one in its place.

// Wider than the three dots (8 design pixels with the space before them), and even, so that the
// box is a whole number of screen pixels at 150 % too.
export const ELLIPSIS_WIDTH = 10;
export const ELLIPSIS_HEIGHT = 2;

const TYPED = "\u2026";

// How many characters (code points) of `chars` show before the drawn ellipsis, or null when the
// whole text shows as it is. end(k): where the first k characters end, in design pixels from the
// text's start (end(0) is 0); room: the width from the text's start to the end of its box. Blanks
// just before the cut go with the cut.
export function keptCharacters(chars, end, room) {
  const typed = chars.at(-1) === TYPED;
  if (!typed && end(chars.length) <= room)
    return null;
  // The widths grow with k: the largest k up to `last` that leaves room for the ellipsis.
  let [low, high] = [0, typed ? chars.length - 1 : chars.length];
  while (low < high) {
    const k = Math.ceil((low + high) / 2);
    if (end(k) + ELLIPSIS_WIDTH <= room)
      low = k;
    else
      high = k - 1;
  }
  while (low > 0 && /\s/u.test(chars[low - 1]))
    low--;
  return low;
}
