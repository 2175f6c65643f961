// A button in the look: outlined, with the rounded checker shadow, sinking 2 pixels while pressed
// and dithered (never faded) while disabled.
import { canvasOn, fillRects } from "./canvasOn.mjs";
import { ditherCells } from "./cells.mjs";
import { checkerShadow } from "./checkerShadow.mjs";
import { theme } from "./theme.mjs";

export function lookButton(button, shape = "rounded") {
  button.classList.add("quv-look-button");
  // Painted over the whole button, its outline and words included; the styles show it only while
  // the button is disabled.
  canvasOn(button, "quv-shadow quv-dither", 0, (context, size) => fillRects(context, ditherCells(size), theme().panel));
  checkerShadow(button, { shape });
  button.addEventListener("pointerdown", (event) => {
    if (event.button === 0 && !button.disabled)
      button.classList.add("quv-pressed");
  });
  for (const type of ["pointerup", "pointercancel", "pointerleave"])
    button.addEventListener(type, () => button.classList.remove("quv-pressed"));
  return button;
}
