// What the plug-in's events may have sent before the page listened: asked once per load and
// handed to the seams' listeners, which draw at once.
import { seams, tell } from "./seams.mjs";

// A refused call or one that throws gives null; the listeners keep what they had.
const ask = (name, ...args) => Promise.resolve().then(() => QUV.call(name, ...args)).catch(() => null);

// Marks the page ready once all four answers have been drawn; tests and the page's benchmark wait
// for the mark.
export function askForStartUpAnswers() {
  const answers = [
    ask("velmo_get_patches").then((patches) => tell(seams.patches, patches)),
    ask("velmo_get_outline", 0).then((outline) => tell(seams.outline, outline)),
    ask("velmo_get_outline", 1).then((outline) => tell(seams.outline, outline)),
    ask("velmo_get_messages").then((messages) => tell(seams.messages, messages)),
  ];
  return Promise.all(answers).then(() => performance.mark("velmo-ready"));
}
