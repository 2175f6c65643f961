// The plug-in's own script, run once when the page loads, after the whole markup exists.
import { bindControls } from "./bindings.mjs";
import "./display/index.mjs";
import { bindFollowing, followElement } from "./followedView.mjs";
import "./patches/index.mjs";
import { askForStartUpAnswers } from "./startup.mjs";
import { bindSyncSwaps } from "./syncSwaps.mjs";
import { bindTabs } from "./tabs.mjs";

const $ = (id) => document.getElementById(id);

// Asked first, answered and drawn after the steps below.
askForStartUpAnswers();

QUV.look("morvask");
QUV.ground(document.body);
for (const panel of document.querySelectorAll(".pan, #aboutp"))
  QUV.checkerShadow(panel, { shape: "square" });
for (const button of document.querySelectorAll(".btn"))
  QUV.checkerShadow(button, { shape: "rounded" });
for (const rule of document.querySelectorAll(".rule"))
  QUV.groupRule(rule);

QUV.versionLabel($("cap-ver"));
// Randomize is one gesture in the plug-in; its answer is not needed and it switches no view.
QUV.kitBar($("toolbar"), { name: $("name-wrap"), action: { name: "velmo_randomize", label: "randomize" } });

bindControls();
bindSyncSwaps();
bindTabs(followElement);
bindFollowing();
