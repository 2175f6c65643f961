// The look's drawings as the cells they fill, its knob face, its theme fallbacks and the texts it
// throws, free of the DOM.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  checkShape, checkerCells, checkerTile, chevronRows, ditherRegion, ellipsisDots, frameRects, groundDots, groundGrid, groupRuleDots,
  insideShape, shadowRegion,
} from "../../src/ui/look/cells.mjs";
import { ELLIPSIS_HEIGHT, ELLIPSIS_WIDTH, keptCharacters } from "../../src/ui/look/ellipsisRules.mjs";
import { checkKnobOptions, knobDot } from "../../src/ui/look/knobFace.mjs";
import { checkLookName } from "../../src/ui/look/lookName.mjs";
import { themeValues } from "../../src/ui/look/theme.mjs";

const cellOf = (scale) => Math.max(1, Math.round(scale));
// What a checker painted over a drawing's region fills.
const shadowCells = (box) => checkerCells(shadowRegion(box), box.cell);
const key = ([x, y]) => `${x},${y}`;
// A cell's middle in design pixels.
const middle = ([x, y, size], scale) => [(x + size / 2) / scale, (y + size / 2) / scale];

describe("checker shadow", () => {
  // For a square the shadow is the checker's cells in the band right of and below the box, the
  // box moved by the depth: [w, w + d) x [d, h + d) and [d, w + d) x [h, h + d).
  test("a square's shadow is exactly the checker in the L-shaped band, at every scale, pressed or not", () => {
    const [width, height] = [40, 24];
    for (const scale of [1, 1.5, 2, 4])
      for (const depth of [3, 1]) {
        const cell = cellOf(scale);
        const got = shadowCells({ shape: "square", width, height, depth, radius: 4, scale, cell });
        const expected = [];
        for (let row = 0; row < Math.ceil(((height + depth) * scale) / cell); row++)
          for (let col = 0; col < Math.ceil(((width + depth) * scale) / cell); col++) {
            const [x, y] = middle([col * cell, row * cell, cell], scale);
            const band = (x >= width && x < width + depth && y >= depth && y < height + depth)
              || (y >= height && y < height + depth && x >= depth && x < width + depth);
            if ((col + row) % 2 === 0 && band)
              expected.push([col * cell, row * cell, cell, cell]);
          }
        assert.ok(expected.length > 0);
        assert.deepEqual(got.map(key).sort(), expected.map(key).sort(), `scale ${scale} depth ${depth}`);
        assert.ok(got.every(([, , w, h]) => w === cell && h === cell), "every cell is whole screen pixels");
      }
  });

  test("at scale 1 the shadow is a 1-pixel checker 3 pixels deep, 1 deep while pressed", () => {
    const columns = (cells) => [...new Set(cells.filter(([, y]) => y < 24).map(([x]) => x))].sort((a, b) => a - b);
    const base = { shape: "square", width: 40, height: 24, radius: 4, scale: 1, cell: 1 };
    assert.deepEqual(columns(shadowCells({ ...base, depth: 3 })), [40, 41, 42]);
    assert.deepEqual(columns(shadowCells({ ...base, depth: 1 })), [40]);
    // Rows of the right band alternate: a cell, a gap.
    assert.deepEqual(shadowCells({ ...base, depth: 3 }).filter(([x]) => x === 40).map(([, y]) => y).slice(0, 3), [4, 6, 8]);
  });

  // Every checker cell of the canvas, tested one by one: what the drawing skips must hold no ink.
  function everyCell({ shape, width, height, depth, radius, scale, cell }) {
    const cells = [];
    for (let row = 0; row < Math.ceil(((height + depth) * scale) / cell); row++)
      for (let col = 0; col < Math.ceil(((width + depth) * scale) / cell); col++) {
        const [x, y] = middle([col * cell, row * cell, cell], scale);
        if ((col + row) % 2 === 0 && insideShape(shape, width, height, radius, x - depth, y - depth)
          && !insideShape(shape, width, height, radius, x, y))
          cells.push([col * cell, row * cell, cell, cell]);
      }
    return cells;
  }

  test("every shape falls right and down only, on exactly the cells a full search finds; a disabled element has none", () => {
    for (const shape of ["square", "rounded", "round"])
      for (const scale of [1, 1.25, 1.5, 2, 4])
        for (const depth of [3, 1]) {
          const size = { shape, width: 64, height: 64, depth, radius: 4, scale, cell: cellOf(scale) };
          const cells = shadowCells(size);
          assert.ok(cells.length > 0, `${shape} ${scale}`);
          for (const box of [size, { ...size, width: 37, height: 22 }])
            assert.deepEqual(shadowCells(box), everyCell(box), `${shape} ${box.width} x ${box.height} at ${scale}, depth ${depth}`);
          for (const cell of cells) {
            const [x, y] = middle(cell, scale);
            assert.ok(x + y > 64 && x >= depth && y >= depth, `${shape} ${scale} ${depth}: ${cell}`);
            assert.ok(x < 64 + depth && y < 64 + depth);
          }
          assert.deepEqual(shadowCells({ ...size, disabled: true }), []);
        }
  });

  test("a round disc's shadow is a crescent, mirrored on its diagonal; a rounded box's spares the corners", () => {
    const round = shadowCells({ shape: "round", width: 64, height: 64, depth: 3, radius: 4, scale: 1, cell: 1 });
    const set = new Set(round.map(key));
    assert.ok(round.every(([x, y]) => set.has(`${y},${x}`)));
    // Straight right of the centre the crescent is as deep as the shadow; it thins out towards
    // where the two circles cross, near (56, 11) and (11, 56).
    assert.deepEqual(round.filter(([, y]) => y === 34).map(([x]) => x), [64, 66]);
    assert.ok(round.every(([x, y]) => x >= 11 && y >= 11));

    const box = { width: 40, height: 24, depth: 3, radius: 4, scale: 1, cell: 1 };
    const square = new Set(shadowCells({ shape: "square", ...box }).map(key));
    const rounded = new Set(shadowCells({ shape: "rounded", ...box }).map(key));
    assert.notDeepEqual(rounded, square);
    const nearCorner = (x, y) => [[40, 0], [0, 24], [40, 24]].some(([cx, cy]) => Math.abs(x - cx - 2) <= 6 && Math.abs(y - cy - 2) <= 6);
    for (const cell of [...square].filter((c) => !rounded.has(c)).concat([...rounded].filter((c) => !square.has(c))))
      assert.ok(nearCorner(...cell.split(",").map(Number)), `rounded and square differ away from a corner at ${cell}`);
    assert.ok(!rounded.has("41,3") && square.has("41,3"), "the top right corner is round");
  });

  test("a shape it does not know throws", () => {
    for (const shape of ["circle", "", undefined, "Square"])
      assert.throws(() => checkShape(shape), { message: `QUV.checkerShadow: shape is square, rounded or round, not "${shape}"` });
  });
});

test("a checker fills the tile's top-left and bottom-right cells; the dither covers the whole box in same-parity cells", () => {
  assert.deepEqual(checkerTile(2), [[0, 0, 2, 2], [2, 2, 2, 2]]);
  for (const [scale, count] of [[1, (30 * 24) / 2], [1.5, (23 * 18) / 2], [2, (30 * 24) / 2], [4, (30 * 24) / 2]]) {
    const cell = cellOf(scale);
    const cells = checkerCells(ditherRegion({ width: 30, height: 24, scale }), cell);
    assert.equal(cells.length, count, `scale ${scale}`);
    for (const [x, y, w] of cells) {
      assert.equal(w, cell);
      assert.equal((x / cell) % 2, (y / cell) % 2);
    }
  }
});

test("a shadow's region is a few rectangles: a square's two bands, merged across rows", () => {
  const region = shadowRegion({ shape: "square", width: 40, height: 24, depth: 3, radius: 4, scale: 1, cell: 1 });
  assert.deepEqual(region, [[40, 3, 3, 21], [3, 24, 40, 3]]);
});

test("the ground: an ink dot every 4 design pixels, each max(1, round(scale)) screen pixels", () => {
  for (const [scale, size, step] of [[1, 1, 4], [1.5, 2, 6], [2, 2, 8], [4, 4, 16]]) {
    const dots = groundDots(groundGrid({ width: 936, height: 560, scale }));
    assert.equal(dots.length, 234 * 140);
    assert.deepEqual(dots.slice(0, 3), [[0, 0, size, size], [step, 0, size, size], [2 * step, 0, size, size]]);
    assert.deepEqual(dots.at(-1), [233 * step, 139 * step, size, size]);
  }
});

test("a group rule: 2 x 2 dots, 2 on and 2 off, centred", () => {
  const span = (dots) => dots.at(-1)[1] + dots.at(-1)[3] - dots[0][1];
  for (const [width, height, scale, count, first, spanned] of [
    [2, 40, 1, 10, [0, 1, 2, 2], 38],
    [2, 40, 2, 10, [0, 2, 4, 4], 76],
    [10, 40, 1.5, 10, [6, 2, 3, 3], 57],
    [2, 1, 1, 1, [0, -1, 2, 2], 2],
  ]) {
    const dots = groupRuleDots({ width, height, scale });
    assert.equal(dots.length, count, `${width} x ${height} at ${scale}`);
    assert.deepEqual(dots[0], first);
    assert.equal(span(dots), spanned);
  }
});

describe("the drawn menu's marks", () => {
  test("the chevron: 8 x 4 as stairs of whole pixels, each row centred and narrower than the one above, down to 2", () => {
    assert.deepEqual(chevronRows({ width: 8, height: 4, scale: 1 }), [[0, 0, 8, 1], [1, 1, 6, 1], [2, 2, 4, 1], [3, 3, 2, 1]]);
    for (const [scale, columns, rows] of [[1.25, 10, 5], [1.5, 12, 6], [2, 16, 8], [4, 32, 16]]) {
      const drawn = chevronRows({ width: 8, height: 4, scale });
      assert.equal(drawn.length, rows, `scale ${scale}`);
      drawn.forEach(([x, y, w, h], k) => {
        assert.deepEqual([y, h], [k, 1]);
        assert.equal(2 * x + w, columns, `row ${k} at ${scale} is centred`);
        assert.ok(k === 0 ? w === columns : w < drawn[k - 1][2], `row ${k} at ${scale} narrows`);
      });
      assert.equal(drawn.at(-1)[2], 2);
    }
  });

  // Each screen pixel of the canvas counted: the frame covers exactly those within `cell` of an edge.
  test("the active row's frame: one design pixel as whole screen pixels along every edge, each pixel once", () => {
    for (const [scale, cell] of [[1, 1], [1.25, 1], [1.5, 2], [2, 2]]) {
      const [width, height] = [Math.round(256 * scale), Math.round(20 * scale)];
      const count = new Map();
      for (const [x0, y0, w, h] of frameRects({ width: 256, height: 20, scale, cell }))
        for (let y = y0; y < y0 + h; y++)
          for (let x = x0; x < x0 + w; x++)
            count.set(`${x},${y}`, (count.get(`${x},${y}`) ?? 0) + 1);
      let edge = 0;
      for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++)
          if (Math.min(x, y, width - 1 - x, height - 1 - y) < cell) {
            edge++;
            assert.equal(count.get(`${x},${y}`), 1, `${x},${y} at ${scale}`);
          }
      assert.equal(count.size, edge, `nothing inside the frame at ${scale}`);
    }
  });
});

describe("the look's ellipsis", () => {
  test("three square dots of one cell on the box's bottom, evenly spaced and inside the box, at every scale", () => {
    for (const [scale, dots] of [[1, [1, 4, 7]], [1.5, [2, 7, 12]], [2, [2, 8, 14]], [3, [3, 12, 21]], [4, [4, 16, 28]]]) {
      const cell = cellOf(scale);
      const [width, height] = [Math.round(ELLIPSIS_WIDTH * scale), Math.round(ELLIPSIS_HEIGHT * scale)];
      assert.equal(ELLIPSIS_WIDTH * scale, width, `the box is whole screen pixels at ${scale}`);
      const drawn = ellipsisDots({ height: ELLIPSIS_HEIGHT, scale, cell });
      assert.deepEqual(drawn.map(([x]) => x), dots, `scale ${scale}`);
      for (const [x, y, w, h] of drawn) {
        assert.deepEqual([y, w, h], [height - cell, cell, cell], `scale ${scale}`);
        assert.ok(x + w <= width);
      }
    }
  });

  // The text face at 11 px with its tracking: 6.14 design pixels a character.
  const mono = (k) => k * 6.14;
  const chars = (text) => [...text];
  test("a cut keeps the most characters that leave room for the ellipsis; a text that fits is left whole", () => {
    const text = chars("abcdefghijklmnopqrstuvwxyz");
    for (const [room, kept] of [[26 * 6.14, null], [100, 14], [96, 14], [95.9, 13], [10, 0], [4, 0]])
      assert.equal(keptCharacters(text, mono, room), kept, `room ${room}`);
    for (let room = 12; room < 160; room += 0.37) {
      const k = keptCharacters(text, mono, room);
      assert.ok(k * 6.14 + ELLIPSIS_WIDTH <= room && (k + 1) * 6.14 + ELLIPSIS_WIDTH > room, `room ${room}`);
    }
  });

  test("a typed ellipsis at the end gives way to the drawn one; blanks before a cut go with it; a character is a code point", () => {
    const typed = chars("open presets folder\u2026");
    assert.equal(keptCharacters(typed, mono, 200), 19);
    assert.equal(keptCharacters(typed, mono, 19 * 6.14 + 9.9), 18);
    const spaced = chars("layer a \u00b7 zz tiny");
    assert.equal(keptCharacters(spaced, mono, 8 * 6.14 + ELLIPSIS_WIDTH), 7, "no blank before the ellipsis");
    const astral = chars("\u{1F3B9}\u{1F3B9}\u{1F3B9}\u{1F3B9}");
    assert.equal(keptCharacters(astral, mono, 2 * 6.14 + ELLIPSIS_WIDTH), 2);
  });
});

describe("knob", () => {
  test("the dot stands 21 pixels from a standard knob's centre (9 on a small one), from -135 to +135 degrees", () => {
    const near = (a, b) => Math.abs(a - b) < 1e-9;
    const at = (d, v) => {
      const { x, y } = knobDot(d, v);
      return [x - d / 2, y - d / 2];
    };
    const r = Math.SQRT1_2;
    for (const [d, v, [dx, dy]] of [
      [64, 0, [-21 * r, 21 * r]], // lower left
      [64, 1, [21 * r, 21 * r]], // lower right
      [64, 0.5, [0, -21]], // straight up
      [64, -3, [-21 * r, 21 * r]], // clamped
      [64, 7, [21 * r, 21 * r]],
      [40, 0.5, [0, -9]],
      [40, 0, [-9 * r, 9 * r]],
    ]) {
      const [x, y] = at(d, v);
      assert.ok(near(x, dx) && near(y, dy), `${d} at ${v}: ${x}, ${y}`);
    }
  });

  test("size and under take only their own words", () => {
    assert.deepEqual(checkKnobOptions({}), { size: "standard", under: "name+value" });
    assert.deepEqual(checkKnobOptions({ size: "small", under: "value" }), { size: "small", under: "value" });
    for (const size of ["large", "", "Small"])
      assert.throws(() => checkKnobOptions({ size }), { message: `QUV.knob: size is 'standard' or 'small', not "${size}"` });
    for (const under of ["name", "value+name", null])
      assert.throws(() => checkKnobOptions({ under }), { message: `QUV.knob: under is 'value' or 'name+value', not "${under}"` });
  });
});

test("theme numbers that aren't numbers and missing colours fall back", () => {
  const given = { "--shadow-depth": " 5px", "--radius-button": "round", "--plugin-ink": " #112233", "--quv-theme": " grey" };
  assert.deepEqual(themeValues((token) => given[token] ?? ""), {
    name: "grey", shadowDepth: 5, shadowPressedDepth: 1, radiusButton: 4, knobSize: 64, knobSizeSmall: 40, borderWidth: 2,
    ink: "#112233", ground: "#808080", panel: "#ffffff",
  });
});

test("the kit knows the look morvask and refuses any other name", () => {
  assert.equal(checkLookName("morvask"), "morvask");
  for (const name of ["Morvask", "", "plain", undefined])
    assert.throws(() => checkLookName(name), {
      message: `QUV.look: the kit has one look besides its own, "morvask", not "${name}"`,
    });
});
