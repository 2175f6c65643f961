// Writes the maker's mark sheet (a PNG the page embeds) from the theme's colours.
// Usage: node make-mark-sheet.mjs <output file>
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { markSheetPng } from "./tools/markSheet.mjs";

const [outFile] = process.argv.slice(2);
if (!outFile) {
  console.error("usage: node make-mark-sheet.mjs <output file>");
  process.exit(2);
}

await mkdir(dirname(outFile), { recursive: true });
await writeFile(outFile, markSheetPng(await readFile(join(dirname(fileURLToPath(import.meta.url)), "theme.css"), "utf8")));
