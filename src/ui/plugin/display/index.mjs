// The display: its frame, its views and handles, fed by the panels' seams and the plug-in's
// outline and playhead events.
import { seams } from "../seams.mjs";
import { Display } from "./Display.mjs";
import { LayerView } from "./LayerView.mjs";
import { attachHandles } from "./handles.mjs";

const byId = (id) => document.getElementById(id);

const display = new Display(
  { vstat: byId("vstat"), phc: byId("phc"), vlab: byId("vlab"), vax: byId("vax"), capr: byId("capr") },
  { a: new LayerView("a", 0, QUV.param), b: new LayerView("b", 1, QUV.param) },
);
attachHandles(display, byId("plot"));

const takeOutline = (payload) => display.takeOutline(payload);
seams.outline.push(takeOutline);
QUV.onEvent("velmo_outline", takeOutline);
QUV.onEvent("velmo_playheads", (payload) => display.takeHeads(payload));
seams.redraw.push(() => display.draw());
seams.viewChange.push(() => display.overlay.start());
document.addEventListener("visibilitychange", () => display.overlay.start());
