// Assembles the one document of the editor page from its parts and writes the policy that lets
// exactly those inline blocks run. Pure: no file or DOM access.
import { createHash } from "node:crypto";

// The CSP source expression for one inline block: the SHA-256 of its exact text (as UTF-8).
export function hashSource(text) {
  return `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
}

// Nothing but the page's own hashed blocks runs or styles; fonts and images come only as data
// URLs; no base, no form target; DOM sinks that parse text as markup refuse it.
export function contentSecurityPolicy(styles, scripts) {
  return [
    "default-src 'none'",
    `script-src ${scripts.map(hashSource).join(" ")}`,
    `style-src ${styles.map(hashSource).join(" ")}`,
    "font-src data:",
    "img-src data:",
    "base-uri 'none'",
    "form-action 'none'",
    "require-trusted-types-for 'script'",
    "trusted-types 'none'",
  ].join("; ");
}

// A block's text must not end its element early or switch the parser into a comment state, or
// the browser would hash (and run) something other than what the policy names.
function checkBlock(tag, text) {
  const lower = text.toLowerCase();
  for (const bad of [`</${tag}`, "<!--"])
    if (lower.includes(bad))
      throw new Error(`a ${tag} block of the page holds "${bad}"`);
  return text;
}

// The document is ASCII through and through: JUCE's Linux web view hands the page's bytes on in a
// way that doubles the encoding of every byte above 0x7F, and a block that changed on the way
// would no longer match its hash. Markup writes any other character as a character reference,
// style sheets as a CSS escape; esbuild writes scripts in ASCII already.
const nonAscii = /[^\x00-\x7f]/gu;
const hex = (c) => c.codePointAt(0).toString(16).toUpperCase();
const markupInAscii = (text) => text.replace(nonAscii, (c) => `&#x${hex(c)};`);
const styleInAscii = (text) => text.replace(nonAscii, (c) => `\\${hex(c)} `);
function checkAscii(text) {
  const found = text.match(nonAscii);
  if (found)
    throw new Error(`a script block of the page holds a character outside ASCII (U+${hex(found[0])})`);
  return text;
}

// A block stands on lines of its own between its tags; the policy hashes it in that form.
const asBlock = (text) => `\n${text.trim()}\n`;

// styles: the four style blocks in order (kit base, look, theme, window); markup: the window's
// markup; scripts: the four scripts in order (JUCE's frontend, kit, look, plug-in).
export function assembleDocument({ styles: styleTexts, markup, scripts: scriptTexts }) {
  const styles = styleTexts.map((text) => asBlock(styleInAscii(text)));
  const scripts = scriptTexts.map((text) => asBlock(checkAscii(text)));
  const lines = [
    "<!doctype html>",
    '<html lang="en">',
    "<head>",
    '<meta charset="utf-8">',
    `<meta http-equiv="Content-Security-Policy" content="${contentSecurityPolicy(styles, scripts)}">`,
    "<title>velmo24</title>",
    ...styles.map((text) => `<style>${checkBlock("style", text)}</style>`),
    "</head>",
    "<body>",
    markupInAscii(markup.trimEnd()),
    ...scripts.map((text) => `<script>${checkBlock("script", text)}</script>`),
    "</body>",
    "</html>",
    "",
  ];
  return lines.join("\n");
}
