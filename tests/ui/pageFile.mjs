// The built document and its parts, for the page's Node tests.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";

export const pageFile = process.env.VELMO_PAGE_FILE;
export const juceFrontendDir = process.env.VELMO_JUCE_FRONTEND_DIR;
if (!pageFile || !juceFrontendDir)
  throw new Error("VELMO_PAGE_FILE and VELMO_JUCE_FRONTEND_DIR name the built page and JUCE's frontend (CTest sets them)");

export const html = readFileSync(pageFile, "utf8");

// The page's build inputs beside the document: the mark sheet that the build drew and the web
// address setting, so that a test can build the page again as the build did.
export const markSheetFile = join(dirname(pageFile), "mark-sheet.png");
export const buildInputs = { juceFrontendDir, markSheetPng: readFileSync(markSheetFile), websiteUrl: process.env.VELMO_WEBSITE_URL };

const blocks = (tag) => [...html.matchAll(new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, "g"))].map((m) => m[1]);
export const styles = blocks("style");
export const scripts = blocks("script");

// The document with every block emptied: what is left is markup.
export const skeleton = html.replace(/<(style|script)>[\s\S]*?<\/\1>/g, "<$1></$1>");
