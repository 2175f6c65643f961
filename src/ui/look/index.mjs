// The look script: gives the kit's page the maker's look once the page selects it.
import "./dropdown.mjs";
import { checkLookName } from "./lookName.mjs";
import "./zoomBox.mjs";

// The look's styles all hang on this attribute of the root element, so the page selects the look
// before it builds anything that the look draws.
QUV.look = (name) => {
  document.documentElement.dataset.quvLook = checkLookName(name);
  return name;
};
