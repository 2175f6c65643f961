// What the kit publishes for its drawn menu, toolbar, save dialog and messages.
import { kitBar, onNameClick } from "./kitBar.mjs";
import { menu } from "./menu.mjs";
import { onKitMessage } from "./messages.mjs";
import { versionLabel } from "./versionLabel.mjs";

export const toolbar = { menu, kitBar, onNameClick, onKitMessage, versionLabel };
