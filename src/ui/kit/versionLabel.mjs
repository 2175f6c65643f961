// Where the kit's version shows: a label the page places, or else the kit's own in the corner.
import { part } from "./controlParts.mjs";
import { onKitState } from "./native.mjs";

let target = null;
let inCorner = false;
let version = "";
let listening = false;

// The corner's label says "v" before the figures; a placed label shows them bare.
const show = () => {
  if (target)
    target.textContent = inCorner ? `v${version}` : version;
};

function follow(element, corner) {
  target = element;
  inCorner = corner;
  element.dataset.quvKit = "version";
  if (!listening) {
    listening = true;
    onKitState((state) => {
      version = state.version ?? "";
      show();
    });
  }
  show();
}

export function versionLabel(element) {
  for (const other of document.querySelectorAll('[data-quv-kit="version"]'))
    if (other !== element)
      other.remove();
  element.classList.add("quv-look-version");
  follow(element, false);
  return element;
}

// Only when the page has placed no label of its own.
export function cornerVersion() {
  if (target)
    return;
  const label = part(document.body, "div", "quv-version");
  label.title = "the version of this copy of the plugin";
  follow(label, true);
}
