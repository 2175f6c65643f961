// The display: its frame, its views and handles, fed by the panels' seams and the plug-in's
// outline, playhead, envelope and LFO events.
import { requestRedraw } from "../redraw.mjs";
import { seams } from "../seams.mjs";
import { AmpView } from "./AmpView.mjs";
import { DelayView } from "./DelayView.mjs";
import { Display } from "./Display.mjs";
import { FenvView } from "./FenvView.mjs";
import { FilterView } from "./FilterView.mjs";
import { FlfoView } from "./FlfoView.mjs";
import { LayerView } from "./LayerView.mjs";
import { ReverbView } from "./ReverbView.mjs";
import { LiveEnvelopes } from "./envelopes.mjs";
import { attachHandles } from "./handles.mjs";
import { LiveLfo } from "./lfoLive.mjs";
import { readSoundControls } from "./soundControls.mjs";

const byId = (id) => document.getElementById(id);

const envelopes = new LiveEnvelopes();
const lfo = new LiveLfo();
const display = new Display(
  { vstat: byId("vstat"), phc: byId("phc"), vlab: byId("vlab"), vax: byId("vax"), capr: byId("capr") },
  {
    a: new LayerView("a", 0, QUV.param),
    b: new LayerView("b", 1, QUV.param),
    filter: new FilterView(readSoundControls),
    fenv: new FenvView(readSoundControls, envelopes),
    flfo: new FlfoView(readSoundControls, lfo),
    amp: new AmpView(readSoundControls, QUV.param),
    delay: new DelayView(readSoundControls),
    reverb: new ReverbView(readSoundControls),
  },
);
attachHandles(display, byId("plot"));

const takeOutline = (payload) => display.takeOutline(payload);
seams.outline.push(takeOutline);
QUV.onEvent("velmo_outline", takeOutline);
QUV.onEvent("velmo_playheads", (payload) => display.takeHeads(payload));
QUV.onEvent("velmo_envelopes", (payload) => {
  envelopes.take(payload, performance.now());
  display.overlay.start();
});
// A fresh message or a new rate moves the wave's anchor, so the LFO view is drawn again.
QUV.onEvent("velmo_lfo", (payload) => {
  const { fresh, rateChanged } = lfo.take(payload, performance.now());
  if (seams.view === "flfo" && (fresh || rateChanged))
    requestRedraw();
  display.overlay.start();
});
seams.redraw.push(() => display.draw());
seams.viewChange.push(() => display.overlay.start());
document.addEventListener("visibilitychange", () => display.overlay.start());
