// The toolbar's rules, free of the DOM: its options, the name slot's width, the preset menu's
// rows, the history buttons' titles, where a kit message goes and where it may break.

// The value of the preset menu's last item, which opens the presets folder.
export const REVEAL_PRESETS = "__quv_reveal_presets__";

// Throws for options the toolbar can't take: one plug-in action of the plug-in's own names.
export function checkAction(action) {
  if (action == null)
    return;
  if (Array.isArray(action))
    throw new Error("QUV.kitBar: the toolbar has one slot for a plugin action, not a list");
  const { name } = action;
  if (typeof name !== "string" || !/^[a-z][a-z0-9_]*$/.test(name) || name.startsWith("quv_"))
    throw new Error(`QUV.kitBar: the plugin action "${name}" isn't one of the plugin's own action names`);
}

// The name slot's width in whole design pixels: the name's drawn width (screen pixels at the
// page scale), rounded up, plus one when that leaves an odd width to the two sides, so both get
// the same whole width and the name sits exactly in the middle. contentWidth and gap are the
// toolbar's, rounded.
export function nameSlotWidth(drawnWidth, scale, contentWidth, gap) {
  const width = Math.ceil(drawnWidth / (scale || 1) - 0.01);
  return (contentWidth - 2 * gap - width) % 2 === 0 ? width : width + 1;
}

// The preset menu: each group under its heading when it has presets, the names as saved, and
// last the item that opens the presets folder.
export function presetMenuItems(presets, revealLabel) {
  const group = (label, factory) => {
    const names = presets.filter((preset) => Boolean(preset.factory) === factory).map((preset) => preset.name);
    return names.length ? [{ heading: true, label }, ...names.map((name) => ({ value: name, label: name }))] : [];
  };
  return [
    ...group("factory", true),
    ...group("user", false),
    { value: REVEAL_PRESETS, label: revealLabel.toLowerCase(), data: { quvRevealPresets: "menu-item" } },
  ];
}

export const isUserPreset = (presets, name) =>
  Boolean(name) && presets.some((preset) => preset.name === name && !preset.factory);

// Only a Mac has the Command key; elsewhere the titles name Control, which the shortcut takes too.
export const historyTitles = (mac) => (mac
  ? { undo: "undo (\u2318z)", redo: "redo (\u21e7\u2318z)" }
  : { undo: "undo (ctrl+z)", redo: "redo (shift+ctrl+z)" });

// Where a kit message goes: nowhere when empty, the save dialog's problem line while it is open,
// else the page's kit-message listeners, else the toast.
export function messageTarget(text, { dialogOpen, listeners }) {
  if (!text)
    return "none";
  if (dialogOpen)
    return "dialog";
  return listeners > 0 ? "listeners" : "toast";
}

// A kit message in pieces, cut after each slash or backslash, so that a long path can break between
// its folders' names rather than inside one.
export const piecesAtSeparators = (text) => text.split(/(?<=[/\\])/);
