// The patch menus, the notice line, the about panel, the name artwork and the layer letters,
// fed by the panels' seams and by the plug-in's own events.
import { seams } from "../seams.mjs";
import { AboutPanel } from "./AboutPanel.mjs";
import { Letters } from "./Letters.mjs";
import { NameArt } from "./NameArt.mjs";
import { notices } from "./Notices.mjs";
import { PatchMenus } from "./PatchMenus.mjs";

const reducedMotion = window.matchMedia?.("(prefers-reduced-motion: reduce)");
const motionAllowed = () => document.visibilityState === "visible" && !reducedMotion?.matches;

function start() {
  const menus = new PatchMenus();
  const drawPatches = (payload) => menus.draw(payload);
  seams.patches.push(drawPatches);
  QUV.onEvent("velmo_patches", drawPatches);

  const queue = notices();
  const takeMessages = (payload) => queue.take(payload);
  seams.messages.push(takeMessages);
  QUV.onEvent("velmo_messages", takeMessages);
  QUV.onKitMessage((message) => queue.kit(message));

  // Only one thing moves at a time: the letter's flow holds while the about panel's mark moves.
  const about = new AboutPanel(motionAllowed, () => letters.restart());
  const letters = new Letters(() => motionAllowed() && !about.isOpen());
  QUV.onNameClick(() => about.open());

  const nameArt = new NameArt();
  QUV.onZoom((record) => {
    nameArt.draw(record.scale);
    letters.drawAll(record.scale);
  });
  seams.viewChange.push(() => {
    letters.drawAll();
    letters.restart();
  });

  const restartMotion = () => {
    about.restart();
    letters.restart();
  };
  document.addEventListener("visibilitychange", restartMotion);
  reducedMotion?.addEventListener?.("change", restartMotion);
  letters.restart();
}

// Imports run before the page's script selects the look and builds the toolbar, and the menus
// are the look's: they are built once that script has run, before any answer or event can come
// (a microtask runs before the next task).
queueMicrotask(start);
