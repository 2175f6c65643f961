// The page's two faces: each one @font-face rule holding its package's latin WOFF2 file.
export const FONTS = [
  {
    family: "Tiny5",
    packageName: "@fontsource/tiny5",
    file: "files/tiny5-latin-400-normal.woff2",
    licenceFile: "OFL-Tiny5.txt",
  },
  {
    family: "Share Tech Mono",
    packageName: "@fontsource/share-tech-mono",
    file: "files/share-tech-mono-latin-400-normal.woff2",
    licenceFile: "OFL-Share-Tech-Mono.txt",
  },
];

// A face embedded as a base64 data URL, so that the page never fetches it. "block" keeps the
// fallback face from flashing while the data is decoded.
export function fontFaceRule(family, woff2Bytes) {
  const data = Buffer.from(woff2Bytes).toString("base64");
  return [
    "@font-face {",
    `  font-family: "${family}";`,
    "  font-style: normal;",
    "  font-weight: 400;",
    "  font-display: block;",
    `  src: url(data:font/woff2;base64,${data}) format("woff2");`,
    "}",
  ].join("\n");
}
