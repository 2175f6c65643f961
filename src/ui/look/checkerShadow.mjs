// The look's only shadow: a hard 1-pixel checker of ink, the element's shape moved down and right
// by the shadow depth, drawn only outside the element.
import { canvasOn, fillRects } from "./canvasOn.mjs";
import { checkShape, shadowCells } from "./cells.mjs";
import { theme } from "./theme.mjs";

const isDisabled = (element) => element.disabled === true || element.hasAttribute("disabled");

export function checkerShadow(element, { shape } = {}) {
  checkShape(shape);
  const depth = () => (element.classList.contains("quv-pressed") ? theme().shadowPressedDepth : theme().shadowDepth);
  const shadow = canvasOn(element, "quv-shadow", depth, (context, { width, height, extent, scale, cell }) => {
    const hidden = isDisabled(element) || element.classList.contains("quv-no-shadow");
    const cells = shadowCells({ shape, width, height, depth: extent, radius: theme().radiusButton, scale, cell, disabled: hidden });
    fillRects(context, cells, theme().ink);
  });
  // A mutation record arrives before the next frame, so a change of state never shows a stale shadow.
  new MutationObserver(shadow.redraw).observe(element, { attributes: true, attributeFilter: ["disabled", "class"] });
  return shadow;
}
