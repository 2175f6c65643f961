// The drawn menu's and the toolbar's rules, free of the DOM: row movement, neighbours, placement
// under the zoom, the name slot's snapping, the preset menu, where kit messages go and the
// toolbar's refused options.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  REVEAL_PRESETS, checkAction, historyTitles, isUserPreset, messageTarget, nameSlotWidth, piecesAtSeparators, presetMenuItems,
} from "../../src/ui/kit/barRules.mjs";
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

describe("toolbar", () => {
  test("the name slot leaves both sides the same whole width", () => {
    // The 936-pixel window: content 888, gap 8.
    for (const [drawn, scale, expected, what] of [
      [190.45, 1, 192, "191 rounded up, and 888 - 16 - 191 is odd"],
      [108, 1, 108, "the page's artwork keeps its width"],
      [162, 1.5, 108, "measured at 150 %"],
      [216, 2, 108, "measured at 200 %"],
      [108.005, 1, 108, "a hair over a whole pixel is that pixel"],
      [107.2, 1, 108, "107.2 rounds up to 108, which leaves an even width"],
    ])
      assert.equal(nameSlotWidth(drawn, scale, 888, 8), expected, what);
  });

  test("the preset menu shows each group under its heading only when it has presets", () => {
    const reveal = { value: REVEAL_PRESETS, label: "open presets folder\u2026", data: { quvRevealPresets: "menu-item" } };
    const factory = [{ name: "Init", factory: true }, { name: "Velmo", factory: true }];
    const user = [{ name: "My Pad", factory: false }];
    const label = "Open presets folder\u2026";
    assert.deepEqual(presetMenuItems(factory, label), [
      { heading: true, label: "factory" },
      { value: "Init", label: "Init" },
      { value: "Velmo", label: "Velmo" },
      reveal,
    ]);
    assert.deepEqual(presetMenuItems([...factory, ...user], label).slice(3), [
      { heading: true, label: "user" },
      { value: "My Pad", label: "My Pad" },
      reveal,
    ]);
    assert.deepEqual(presetMenuItems(user, label), [{ heading: true, label: "user" }, { value: "My Pad", label: "My Pad" }, reveal]);
    assert.ok(isUserPreset([...factory, ...user], "My Pad"));
    assert.ok(!isUserPreset([...factory, ...user], "Init"));
    assert.ok(!isUserPreset([...factory, ...user], ""));
  });

  test("a kit message goes to the open dialog, else the page's listeners, else the toast", () => {
    for (const [text, dialogOpen, listeners, expected] of [
      ["", true, 1, "none"],
      ["Only user presets can be deleted.", true, 1, "dialog"],
      ["Only user presets can be deleted.", false, 2, "listeners"],
      ["Only user presets can be deleted.", false, 0, "toast"],
    ])
      assert.equal(messageTarget(text, { dialogOpen, listeners }), expected, `${dialogOpen} ${listeners}`);
  });

  test("a message breaks after a path's separators only", () => {
    for (const [text, pieces] of [
      ["Couldn't create the preset folder /home/a b/Library/Audio", ["Couldn't create the preset folder /", "home/", "a b/", "Library/", "Audio"]],
      ["Couldn't write C:\\Users\\a\\x.quvpreset", ["Couldn't write C:\\", "Users\\", "a\\", "x.quvpreset"]],
      ["Give the preset a name first.", ["Give the preset a name first."]],
      ["//", ["/", "/"]],
    ])
      assert.deepEqual(piecesAtSeparators(text), pieces, text);
  });

  test("the toolbar takes one plug-in action of the plug-in's own names", () => {
    assert.throws(() => checkAction([{ name: "velmo_randomize" }]),
      { message: "QUV.kitBar: the toolbar has one slot for a plugin action, not a list" });
    for (const name of ["quv_undo", "Velmo", "9lives", "velmo-randomize", "", undefined])
      assert.throws(() => checkAction({ name }),
        { message: `QUV.kitBar: the plugin action "${name}" isn't one of the plugin's own action names` });
    for (const action of [undefined, { name: "velmo_randomize", label: "randomize" }, { name: "a1_b" }])
      assert.doesNotThrow(() => checkAction(action));
  });

  test("the history buttons name Command only on a Mac", () => {
    assert.deepEqual(historyTitles(true), { undo: "undo (\u2318z)", redo: "redo (\u21e7\u2318z)" });
    assert.deepEqual(historyTitles(false), { undo: "undo (ctrl+z)", redo: "redo (shift+ctrl+z)" });
  });
});
