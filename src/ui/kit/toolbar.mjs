// What the kit publishes for its drawn menu, toolbar, save dialog and messages.
import { menu } from "./menu.mjs";

export const toolbar = { menu };
