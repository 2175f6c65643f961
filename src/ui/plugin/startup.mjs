// What the plug-in's events may have sent before the page listened: asked once per load and
// handed to the seams' listeners, which draw at once.
import { callOrNull as ask } from "./nativeCall.mjs";
import { seams, tell } from "./seams.mjs";

// The questions go out at once, so that the plug-in answers while the page builds; the answers
// can only be taken once the start script has run to its end (they arrive as events of their
// own), so every control and listener exists by then. The page marks itself ready once all four
// have been drawn; tests and the page's benchmark wait for the mark.
export function askForStartUpAnswers() {
  const answers = [
    ask("velmo_get_patches").then((patches) => tell(seams.patches, patches)),
    ask("velmo_get_outline", 0).then((outline) => tell(seams.outline, outline)),
    ask("velmo_get_outline", 1).then((outline) => tell(seams.outline, outline)),
    ask("velmo_get_messages").then((messages) => tell(seams.messages, messages)),
  ];
  return Promise.all(answers).then(() => performance.mark("velmo-ready"));
}
