// The two layers' patch menus. The plug-in picks and steps (it skips what can't play and makes
// each change one undo step); the page only draws what it answers.
import { seams, tell } from "../seams.mjs";
import { callOrNull } from "../nativeCall.mjs";
import { isPatchesPayload, layerMenu } from "./patchRows.mjs";

const MENU_IDS = ["pm-a", "pm-b"];
const PARAM_IDS = ["patch_a", "patch_b"];
const ARROW_TITLES = ["previous patch", "next patch"];

export class PatchMenus {
  constructor() {
    this.menus = MENU_IDS.map((id, layer) => this.build(document.getElementById(id), layer));
  }

  build(element, layer) {
    element.dataset.quvParam = PARAM_IDS[layer];
    element.dataset.quvAction = "velmo_pick_patch velmo_step_patch";
    const menu = QUV.menu(element, {
      items: [],
      wide: true,
      placeholder: "no patch",
      step: { onStep: (dir) => this.answer(callOrNull("velmo_step_patch", layer, dir)) },
      onPick: (slot) => this.answer(callOrNull("velmo_pick_patch", layer, slot)),
    });
    element.querySelectorAll(".quv-menu-step").forEach((arrow, k) => (arrow.title = ARROW_TITLES[k]));
    return menu;
  }

  async answer(pending) {
    this.draw(await pending);
  }

  // An event, a start-up answer or a function's answer: all drawn alike.
  draw(payload) {
    if (!isPatchesPayload(payload))
      return;
    this.menus.forEach((menu, layer) => {
      const { items, current, word, title } = layerMenu(payload, layer);
      menu.set(items, current);
      menu.setWord(word, title);
    });
    tell(seams.redraw);
  }
}
