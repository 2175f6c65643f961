// The text face's family: the label type and every other text of the page.
export const TEXT_FAMILY = "Share Tech Mono";

// The page's two faces: each one @font-face rule holding its package's latin WOFF2 file.
export const FONTS = [
  {
    family: "Tiny5",
    packageName: "@fontsource/tiny5",
    file: "files/tiny5-latin-400-normal.woff2",
    licenceFile: "OFL-Tiny5.txt",
  },
  {
    family: TEXT_FAMILY,
    packageName: "@fontsource/share-tech-mono",
    file: "files/share-tech-mono-latin-400-normal.woff2",
    licenceFile: "OFL-Share-Tech-Mono.txt",
  },
];

// A face embedded as a base64 data URL, so that the page never fetches it. "block" keeps the
// fallback face from flashing while the data is decoded. `format` is the CSS format name of the
// bytes, and a face limited to some characters gives their `unicodeRange`.
export function fontFaceRule(family, bytes, { format = "woff2", unicodeRange } = {}) {
  const data = Buffer.from(bytes).toString("base64");
  const type = format === "truetype" ? "ttf" : format;
  return [
    "@font-face {",
    `  font-family: "${family}";`,
    "  font-style: normal;",
    "  font-weight: 400;",
    "  font-display: block;",
    `  src: url(data:font/${type};base64,${data}) format("${format}");`,
    ...(unicodeRange ? [`  unicode-range: ${unicodeRange};`] : []),
    "}",
  ].join("\n");
}
