// The fonts' licence texts, as their packages hold them, in every place a built format is
// installed from.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { test } from "node:test";
import { FONTS } from "../../src/ui/tools/fonts.mjs";

const require = createRequire(new URL("../../src/ui/package.json", import.meta.url));
const dirs = (process.env.VELMO_LICENCE_DIRS ?? "").split(":").filter(Boolean);

test("each font's licence lies in the VST3 and LV2 bundles and beside the Standalone", () => {
  assert.equal(dirs.length, 3, "VELMO_LICENCE_DIRS names the three places (CTest sets it)");
  for (const font of FONTS) {
    const licence = readFileSync(require.resolve(`${font.packageName}/LICENSE`), "utf8");
    assert.match(licence, /SIL Open Font License/);
    for (const dir of dirs)
      assert.equal(readFileSync(join(dir, font.licenceFile), "utf8"), licence, join(dir, font.licenceFile));
  }
});
