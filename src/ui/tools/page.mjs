// Builds the editor page from the sources beside this folder: reads the style sheets and the
// markup, bundles the four scripts with esbuild and embeds the two fonts and the mark sheet.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import * as esbuild from "esbuild";
import { assembleDocument } from "./document.mjs";
import { ELLIPSIS, ellipsisFontBytes } from "./ellipsisFont.mjs";
import { FONTS, TEXT_FAMILY, fontFaceRule } from "./fonts.mjs";

export const UI_DIR = dirname(dirname(fileURLToPath(import.meta.url)));
const require = createRequire(import.meta.url);

const read = (path) => readFile(path, "utf8");
const packageFile = (font, file) => join(dirname(require.resolve(`${font.packageName}/package.json`)), file);

// Paths in the bundle's module comments are relative to the working folder given, so that the
// page's bytes do not depend on where the sources lie.
async function bundle(workingDir, entryPoint, options) {
  const result = await esbuild.build({
    absWorkingDir: workingDir,
    entryPoints: [entryPoint],
    bundle: true,
    write: false,
    platform: "browser",
    logLevel: "silent",
    ...options,
  });
  return result.outputFiles[0].text;
}

// JUCE's frontend library ships as an ES module; as a classic script it publishes its exports as
// the global Juce.
const juceFrontend = (juceFrontendDir) =>
  bundle(resolve(juceFrontendDir), "./index.js", { format: "iife", globalName: "Juce" });

// The page's own scripts each run as one strict-mode function, which keeps their names out of the
// global scope (the kit publishes QUV on purpose).
// `define` gives build settings to the script as constants (name: value).
async function strictScript(entryPoint, define = {}) {
  const constants = Object.fromEntries(Object.entries(define).map(([name, value]) => [name, JSON.stringify(value)]));
  const body = await bundle(UI_DIR, `./${entryPoint}`, { format: "esm", define: constants });
  return `(function () {\n"use strict";\n${body.trim()}\n})();`;
}

// Returns the document's text and the fonts' licence texts ({file, text}). markSheetPng: the
// maker's mark sheet (PNG bytes); websiteUrl: the maker's web address, the link text of the
// about panel (the address the plug-in opens comes from the same build setting).
export async function buildPage({ juceFrontendDir, markSheetPng, websiteUrl }) {
  const fonts = await Promise.all(
    FONTS.map(async (font) => ({
      rule: fontFaceRule(font.family, await readFile(packageFile(font, font.file))),
      licence: { file: font.licenceFile, text: await read(packageFile(font, "LICENSE")) },
    })),
  );
  // Of a family's faces that hold a character, the last one declared draws it: the ellipsis face
  // follows the text face.
  const ellipsis = fontFaceRule(TEXT_FAMILY, ellipsisFontBytes(),
    { format: "truetype", unicodeRange: `U+${ELLIPSIS.toString(16).toUpperCase()}` });
  const theme = [...fonts.map((font) => font.rule), ellipsis, await read(join(UI_DIR, "theme.css"))].join("\n\n");

  const html = assembleDocument({
    styles: [
      await read(join(UI_DIR, "kit/base.css")),
      [await read(join(UI_DIR, "look/look.css")), await read(join(UI_DIR, "look/menu.css")), await read(join(UI_DIR, "look/bar.css"))].join("\n\n"),
      theme,
      await read(join(UI_DIR, "plugin/window.css")),
    ],
    markup: await read(join(UI_DIR, "window.html")),
    scripts: [
      await juceFrontend(juceFrontendDir),
      await strictScript("kit/index.mjs"),
      await strictScript("look/index.mjs"),
      await strictScript("plugin/main.mjs", {
        VELMO_MARK_SHEET: `data:image/png;base64,${Buffer.from(markSheetPng).toString("base64")}`,
        VELMO_WEBSITE_URL: websiteUrl,
      }),
    ],
  });
  return { html, licences: fonts.map((font) => font.licence) };
}
