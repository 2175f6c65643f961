// Writes the editor page ("index.html") and the fonts' licence texts into a folder.
// Usage: node make-page.mjs <JUCE's javascript folder> <output folder>
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { buildPage } from "./tools/page.mjs";

const [juceFrontendDir, outDir] = process.argv.slice(2);
if (!juceFrontendDir || !outDir) {
  console.error("usage: node make-page.mjs <JUCE's javascript folder> <output folder>");
  process.exit(2);
}

const { html, licences } = await buildPage({ juceFrontendDir });
await mkdir(outDir, { recursive: true });
await writeFile(join(outDir, "index.html"), html);
for (const { file, text } of licences) await writeFile(join(outDir, file), text);
