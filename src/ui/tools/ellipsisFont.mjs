// The text face's ellipsis. The text face draws "…" as three dots inside one 6-pixel cell, which
// at the label's 11 pixels run together into what reads as an underscore. This face holds one
// glyph, U+2026: three square dots on the label type's pixel grid, two pixels apart. The theme
// declares it as a face of the text face's family for that character alone, so every ellipsis
// in the text face, the ones that cut an overflowing text included, is drawn with it. The same
// source always gives the same bytes (no time stamps).

// Design units per em: at the label type's 11 pixels one pixel is 100 units.
const UNITS_PER_EM = 1100;
export const ELLIPSIS = 0x2026;
const PIXEL = UNITS_PER_EM / 11;

// The glyph in label pixels: dots DOT wide and tall on the baseline, PITCH apart, with BEARING
// on either side: 9 pixels in all.
const DOT = 1;
const PITCH = 3;
const BEARING = 1;
const ADVANCE = 2 * BEARING + 2 * PITCH + DOT;

// The text face's ascent and descent (885 and 242 of its 1000 units), so that a line is no taller
// for holding the ellipsis.
const ASCENT = 974;
const DESCENT = 266;

// The dots as rectangles [x, y, width, height] in design units, y up from the baseline.
const ellipsisDots = () =>
  [0, 1, 2].map((k) => [(BEARING + k * PITCH) * PIXEL, 0, DOT * PIXEL, DOT * PIXEL]);

const u16 = (value) => [(value >> 8) & 0xff, value & 0xff];
const u32 = (value) => [(value >>> 24) & 0xff, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff];
const fixed = (major, minor) => [...u16(major), ...u16(minor)];

// A glyph of filled rectangles: one clockwise contour of four on-curve points each.
function rectanglesGlyph(rects) {
  const points = rects.flatMap(([x, y, w, h]) => [[x, y], [x, y + h], [x + w, y + h], [x + w, y]]);
  const xs = points.map(([x]) => x);
  const ys = points.map(([, y]) => y);
  const deltas = (values) => values.map((v, i) => v - (i ? values[i - 1] : 0));
  return [
    ...u16(rects.length),
    ...u16(Math.min(...xs)), ...u16(Math.min(...ys)), ...u16(Math.max(...xs)), ...u16(Math.max(...ys)),
    ...rects.flatMap((_, k) => u16(4 * k + 3)),
    ...u16(0), // no instructions
    ...points.map(() => 0x01), // on the curve; coordinates as 16-bit deltas
    ...deltas(xs).flatMap(u16),
    ...deltas(ys).flatMap(u16),
  ];
}

// A name record's string for the Windows platform: UTF-16, big-endian.
const utf16 = (text) => [...text].flatMap((c) => u16(c.charCodeAt(0)));

function nameTable(names) {
  const strings = names.map(([, text]) => utf16(text));
  const records = [];
  let offset = 0;
  names.forEach(([id], k) => {
    records.push(...u16(3), ...u16(1), ...u16(0x409), ...u16(id), ...u16(strings[k].length), ...u16(offset));
    offset += strings[k].length;
  });
  return [...u16(0), ...u16(names.length), ...u16(6 + 12 * names.length), ...records, ...strings.flat()];
}

// One segment for the ellipsis and the closing one, format 4.
function cmapTable() {
  const subtable = [
    ...u16(4), ...u16(32), ...u16(0), // format, length, language
    ...u16(4), ...u16(4), ...u16(1), ...u16(0), // 2 x segments, search range, entry selector, range shift
    ...u16(ELLIPSIS), ...u16(0xffff), // end codes
    ...u16(0), // reserved pad
    ...u16(ELLIPSIS), ...u16(0xffff), // start codes
    ...u16((1 - ELLIPSIS) & 0xffff), ...u16(1), // deltas: the ellipsis to glyph 1
    ...u16(0), ...u16(0), // range offsets
  ];
  return [...u16(0), ...u16(1), ...u16(3), ...u16(1), ...u32(12), ...subtable];
}

const checksum = (bytes) => {
  let sum = 0;
  for (let i = 0; i < bytes.length; i += 4)
    sum = (sum + ((bytes[i] << 24) | ((bytes[i + 1] ?? 0) << 16) | ((bytes[i + 2] ?? 0) << 8) | (bytes[i + 3] ?? 0))) >>> 0;
  return sum;
};

// The face as TrueType bytes.
export function ellipsisFontBytes() {
  const dots = ellipsisDots();
  const glyph = rectanglesGlyph(dots);
  const advance = ADVANCE * PIXEL;
  const [xMin, yMin, xMax, yMax] = [BEARING * PIXEL, 0, advance - BEARING * PIXEL, DOT * PIXEL];
  const glyf = glyph.length % 2 ? [...glyph, 0] : glyph;

  const tables = {
    "OS/2": [
      ...u16(4), ...u16(advance), ...u16(400), ...u16(5), ...u16(0), // version, average width, weight, width, embedding
      ...new Array(16).fill(0), // sub- and superscript sizes and offsets
      ...u16(PIXEL), ...u16(3 * PIXEL), ...u16(0), // strikeout size and position, family class
      ...new Array(10).fill(0), // PANOSE
      ...u32(0), ...u32(0), ...u32(0), ...u32(0), // Unicode ranges
      ..."none".split("").map((c) => c.charCodeAt(0)), // vendor
      ...u16(0x40), ...u16(ELLIPSIS), ...u16(ELLIPSIS), // regular; first and last character
      ...u16(ASCENT), ...u16(-DESCENT), ...u16(0), ...u16(ASCENT), ...u16(DESCENT),
      ...u32(1), ...u32(0), // code pages: Latin 1
      ...u16(0), ...u16(0), ...u16(0), ...u16(0x20), ...u16(1), // x-height, cap height, default, break, context
    ],
    cmap: cmapTable(),
    glyf,
    head: [
      ...fixed(1, 0), ...fixed(1, 0), ...u32(0), ...u32(0x5f0f3cf5), // version, revision, checksum adjustment, magic
      ...u16(0b1011), ...u16(UNITS_PER_EM), ...new Array(16).fill(0), // baseline and left side at 0, whole ppem; no dates
      ...u16(xMin), ...u16(yMin), ...u16(xMax), ...u16(yMax),
      ...u16(0), ...u16(8), ...u16(2), ...u16(0), ...u16(0), // style, smallest size, direction, short offsets, format
    ],
    hhea: [
      ...fixed(1, 0), ...u16(ASCENT), ...u16(-DESCENT), ...u16(0), ...u16(advance),
      ...u16(xMin), ...u16(BEARING * PIXEL), ...u16(xMax), // least left and right side bearings, greatest extent
      ...u16(1), ...u16(0), ...u16(0), ...new Array(8).fill(0), ...u16(0), ...u16(2), // caret upright; 2 metrics
    ],
    hmtx: [...u16(advance), ...u16(0), ...u16(advance), ...u16(xMin)],
    loca: [...u16(0), ...u16(0), ...u16(glyf.length / 2)],
    maxp: [
      ...fixed(1, 0), ...u16(2), ...u16(4 * dots.length), ...u16(dots.length), ...u16(0), ...u16(0),
      ...u16(2), ...new Array(16).fill(0),
    ],
    name: nameTable([[1, "Text Face Ellipsis"], [2, "Regular"], [4, "Text Face Ellipsis"], [6, "TextFaceEllipsis"]]),
    post: [...fixed(3, 0), ...new Array(28).fill(0)],
  };

  const tags = Object.keys(tables).sort();
  const power = 2 ** Math.floor(Math.log2(tags.length));
  const header = [...fixed(1, 0), ...u16(tags.length), ...u16(16 * power), ...u16(Math.log2(power)), ...u16(16 * (tags.length - power))];
  let offset = header.length + 16 * tags.length;
  const records = [];
  const bodies = [];
  let headAt = 0;
  for (const tag of tags) {
    const body = tables[tag];
    records.push(...[...tag].map((c) => c.charCodeAt(0)), ...u32(checksum(body)), ...u32(offset), ...u32(body.length));
    if (tag === "head")
      headAt = offset;
    const padded = [...body, ...new Array((4 - (body.length % 4)) % 4).fill(0)];
    bodies.push(...padded);
    offset += padded.length;
  }
  const font = Uint8Array.from([...header, ...records, ...bodies]);
  // The whole font sums to 0xB1B0AFBA once head's adjustment is in.
  font.set(u32((0xb1b0afba - checksum(font)) >>> 0), headAt + 8);
  return font;
}
