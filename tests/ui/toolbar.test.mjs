// The drawn menu's and the toolbar's rules, free of the DOM: row movement, neighbours, placement
// under the zoom, the name slot's snapping, the preset menu, where kit messages go and the
// toolbar's refused options.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { moveActive, neighbour, placeList } from "../../src/ui/kit/menuRules.mjs";

const heading = (label) => ({ heading: true, label });
const item = (value, more) => ({ value, label: String(value), ...more });

// heading, a, b (disabled), heading, c, d
const rows = [heading("one"), item("a"), item("b", { disabled: true }), heading("two"), item("c"), item("d")];

describe("drawn menu", () => {
  test("the keyboard's active row wraps over pickable rows, skipping headings and disabled rows", () => {
    for (const [active, step, expected, what] of [
      [-1, -1, 5, "ArrowUp with no active row takes the last pickable row"],
      [-1, 1, 1, "ArrowDown with no active row takes the first pickable row"],
      [5, 1, 1, "ArrowDown on the last pickable row wraps to the first"],
      [1, -1, 5, "ArrowUp on the first pickable row wraps to the last"],
      [1, 1, 4, "a disabled row and a heading are skipped"],
      [4, -1, 1, "the same upwards"],
    ])
      assert.equal(moveActive(rows, active, step), expected, what);
    assert.equal(moveActive([heading("h"), item("x", { disabled: true })], -1, 1), -1, "nothing pickable: no row");
  });

  test("an arrow's neighbour is the next pickable row that way, without wrapping", () => {
    for (const [from, dir, expected] of [
      [1, 1, 4], [4, -1, 1], [5, 1, -1], [1, -1, -1], [-1, 1, 1], [-1, -1, -1],
    ])
      assert.equal(neighbour(rows, from, dir), expected, `from ${from} by ${dir}`);
  });

  test("a list opens under its box unless it would run past the bottom and fits above", () => {
    // A box 160 wide and 24 tall at (x, y) of a 936 x 560 page, drawn at the scale s; the body
    // is drawn from the window's top-left corner.
    const at = (x, y, s) => ({ left: x * s, top: y * s, bottom: (y + 24) * s });
    const body = { left: 0, top: 0 };
    for (const s of [1, 1.5, 2]) {
      for (const [x, y, height, expected, what] of [
        [16, 24, 276, { left: 16, top: 48, above: false }, "room below"],
        [16, 400, 276, { left: 16, top: 124, above: true }, "no room below, room above"],
        [16, 200, 400, { left: 16, top: 224, above: false }, "no room either way: below"],
        [16, 516, 20, { left: 16, top: 540, above: false }, "ends exactly at the bottom: below"],
        [16, 517, 20, { left: 16, top: 497, above: true }, "one pixel more: above"],
      ])
        assert.deepEqual(placeList({ anchor: at(x, y, s), body, scale: s, height, limit: 560 }), expected,
          `${what} at scale ${s}`);
    }
    const shifted = placeList({ anchor: { left: 120.6, top: 60, bottom: 96 }, body: { left: 0.6, top: 12 }, scale: 1.5, height: 50, limit: 560 });
    assert.deepEqual(shifted, { left: 80, top: 56, above: false }, "measured from the body's corner, rounded");
  });
});
