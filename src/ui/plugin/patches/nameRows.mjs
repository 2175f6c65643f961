// The product's name, "velmo24", as the display face ("Tiny5") sets it at 8 pixels with its own
// letter spacing: one bit per font pixel, rows from the top.
export const NAME_ROWS = [
  "000000001000000000001100001",
  "101001001011110001000010011",
  "101011101010101010100100101",
  "010010001010101010101000111",
  "010001101010101001001110001",
];

export const NAME_PIXEL = 4; // design pixels per font pixel

// Screen pixels per font pixel at `scale` screen pixels per design pixel.
export const namePixel = (scale) => Math.round(NAME_PIXEL * scale);
