// Writes the editor page ("index.html") and the fonts' licence texts into a folder.
// Usage: node make-page.mjs <JUCE's javascript folder> <output folder> <mark sheet PNG> <web address>
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { buildPage } from "./tools/page.mjs";

const [juceFrontendDir, outDir, markSheetFile, websiteUrl] = process.argv.slice(2);
if (!juceFrontendDir || !outDir || !markSheetFile || !websiteUrl) {
  console.error("usage: node make-page.mjs <JUCE's javascript folder> <output folder> <mark sheet PNG> <web address>");
  process.exit(2);
}

const { html, licences } = await buildPage({ juceFrontendDir, markSheetPng: await readFile(markSheetFile), websiteUrl });
await mkdir(outDir, { recursive: true });
await writeFile(join(outDir, "index.html"), html);
for (const { file, text } of licences) await writeFile(join(outDir, file), text);
