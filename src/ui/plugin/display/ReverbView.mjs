// The reverb view ("reverb"): how long each frequency rings, as a dithered map with its -60 dB
// edge, the pre-delay and the low cut.
import { reverbEdge, reverbMap, reverbReading, reverbSettings, reverbX, reverbY } from "./reverbGeometry.mjs";
import { cellGrid, paintCells } from "./cellSheet.mjs";
import { DH, DW, X0 } from "./plot.mjs";

const TIME_TICKS = [[0.1, "0.1"], [0.5, "0.5"], [1, "1 s"], [2, "2 s"], [5, "5 s"], [10, "10 s"], [15, "15 s"]];

export class ReverbView {
  // read(): the sound controls.
  constructor(read) {
    this.read = read;
  }

  draw(d) {
    const c = this.read();
    const s = reverbSettings(c);
    const { signal } = d.colours;
    const map = reverbMap(s, d.scale, d.cell);
    const grid = cellGrid(d);
    paintCells(d, grid, signal, (words, word) => {
      for (const { j, cells } of map.rows)
        for (const i of cells)
          words[j * grid.columns + i] = word;
    });
    d.stroke(reverbEdge(s));

    const px = reverbX(s.predelay), cy = reverbY(s.cut);
    // The pre-delay's line and label lie where the map is densest: each on a ground of its own.
    d.ground(px - 1, 0, px + 2, DH);
    d.dottedV(px, 0, DH, signal);
    d.label(px + 3, 0, "predelay", { ground: true });
    d.dottedH(px, cy, DW - px, signal);
    d.label(582, cy - 10, "lowcut", { right: true });
    for (const [f, text] of [[10000, "10k"], [1000, "1k"], [100, "100"]])
      d.levelLabel(reverbY(f), text);
    d.tick(X0, "0", "left");
    for (const [t, text] of TIME_TICKS)
      d.tick(reverbX(t), text);
    d.reading = reverbReading(c, s);
  }
}
