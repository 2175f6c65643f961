// The display's frame: the view drawn on a whole-pixel pattern canvas, the overlay, the labels,
// the axis row and the reading in the caption. The views draw; the frame keeps what they draw
// from (the outlines, the heads, the drag in progress) and places what they collect.
import { requestRedraw } from "../redraw.mjs";
import { seams } from "../seams.mjs";
import { Drawing } from "./Drawing.mjs";
import { Overlay } from "./Overlay.mjs";
import { headsFrom } from "./playheads.mjs";
import { DH, DW } from "./plot.mjs";

const makeCanvas = (width, height) => Object.assign(document.createElement("canvas"), { width, height });

function themeColours() {
  const style = getComputedStyle(document.documentElement);
  const token = (name) => style.getPropertyValue(`--plugin-${name}`).trim();
  return { screen: token("screen"), signal: token("signal"), selected: token("selected"), onSelected: token("on-selected") };
}

// A label at design coordinates in the plot; a right-aligned one ends at x.
function labelElement({ x, y, text, right, keepCapitals }) {
  const span = document.createElement("span");
  span.textContent = text;
  span.style.top = `${y}px`;
  if (right)
    span.style.right = `${DW - x}px`;
  else
    span.style.left = `${x}px`;
  if (keepCapitals)
    span.className = "lr";
  return span;
}

// A tick in the axis row, left-, centre- or right-aligned on its x.
function tickElement({ x, text, align, wide }) {
  const span = document.createElement("span");
  span.textContent = text;
  span.classList.add(align);
  if (wide)
    span.classList.add("wide");
  if (align === "right")
    span.style.right = `${DW - x}px`;
  else
    span.style.left = `${align === "centre" ? x - 20 : x}px`;
  return span;
}

export class Display {
  // Each layer's last outline payload, [a, b].
  outlines = [null, null];
  // The last playheads and the page time (ms) they arrived.
  heads = [];
  arrival = 0;
  // The handle being dragged: {kind, handle, anchor: {x, value}, fine, lastX}.
  drag = null;
  // The checkers' sheets, kept between drawings.
  #sheets = new Map();

  // elements: {vstat, phc, vlab, vax, capr}; views: view name -> its drawing.
  constructor(elements, views) {
    this.elements = elements;
    this.views = views;
    this.colours = themeColours();
    this.overlay = new Overlay(elements.phc, (context, scale, now) =>
      this.view()?.overlay?.(this.drawingOn(context, scale), this, Math.max(0, now - this.arrival) / 1000, now) ?? false);
    QUV.onZoom((record) => this.overlay.resize(record.scale));
    this.pattern = QUV.pattern(elements.vstat, { draw: (context, { scale }) => this.#paint(context, scale) });
  }

  view() {
    return this.views[seams.view];
  }

  drawingOn(context, scale) {
    return new Drawing(context, scale, this.colours, makeCanvas, this.#sheets);
  }

  // Draws the view now; the window's redraw calls this at most once per animation frame.
  draw() {
    this.pattern.redraw();
  }

  // An outline payload; one that is missing, carries an error or names no layer is ignored.
  takeOutline(payload) {
    if (!payload || typeof payload !== "object" || "error" in payload || (payload.layer !== 0 && payload.layer !== 1))
      return;
    this.outlines[payload.layer] = payload;
    requestRedraw();
  }

  takeHeads(payload) {
    this.heads = headsFrom(payload);
    this.arrival = performance.now();
    this.overlay.start();
  }

  #paint(context, scale) {
    const d = this.drawingOn(context, scale);
    d.rect(0, 0, DW, DH, this.colours.screen);
    this.view()?.draw(d, this);
    const { vlab, vax, capr } = this.elements;
    vlab.replaceChildren(...d.labels.map(labelElement));
    vax.replaceChildren(...d.ticks.map(tickElement));
    QUV.cutText(capr, d.reading);
    // The live drawings sit on the view's scales.
    this.overlay.start();
  }
}
