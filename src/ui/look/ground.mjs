// The window's dotted ground and the short dotted rules between groups, both kit patterns painted
// in whole screen pixels.
import { fillRects } from "./canvasOn.mjs";
import { groundDots, groupRuleDots } from "./cells.mjs";
import { theme } from "./theme.mjs";

// The theme "grey" (this page's) names this recipe: an ink dot every 4 design pixels.
export const ground = (element) =>
  QUV.pattern(element, {
    draw: (context, { width, height, scale }) => {
      fillRects(context, [[0, 0, width, height]], theme().ground);
      fillRects(context, groundDots({ width: element.clientWidth, height: element.clientHeight, scale }), theme().ink);
    },
  });

export function groupRule(element) {
  element.classList.add("quv-group-rule");
  return QUV.pattern(element, {
    draw: (context, { scale }) =>
      fillRects(context, groupRuleDots({ width: element.clientWidth, height: element.clientHeight, scale }), theme().ink),
  });
}
