import assert from "node:assert/strict";
import { test } from "node:test";
import { checkLookName } from "../../src/ui/look/lookName.mjs";

test("the kit knows the look morvask and refuses any other name", () => {
  assert.equal(checkLookName("morvask"), "morvask");
  for (const name of ["Morvask", "", "plain", undefined])
    assert.throws(() => checkLookName(name), {
      message: `QUV.look: the kit has one look besides its own, "morvask", not "${name}"`,
    });
});
