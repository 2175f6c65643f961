// The patch menus' rows, current slot and state word from a patches payload, free of the DOM.

export const NO_SOUNDS = "warning: velmo24's sounds are missing. reinstall velmo24.";
export const FEWER_THAN_TWO = "fewer than two patches installed.";
export const LAYER_LETTERS = ["a", "b"];

// Answers and events that are missing, refused or malformed leave the menus as they were.
export const isPatchesPayload = (payload) =>
  payload != null && typeof payload === "object" && payload.error === undefined && Array.isArray(payload.layers);

const playingSlot = (layer) => (Number.isInteger(layer?.playing) ? layer.playing : -1);
const lower = (text) => String(text ?? "").toLowerCase();
const quoted = (name) => `"${name}"`;

// The rows of layer `layer` (0 or 1): installed patches in the payload's order, then the names
// past the 256-slot limit, which can never be picked.
function rows(payload, layer, playing, other) {
  const items = Array.isArray(payload.items) ? payload.items : [];
  const otherLetter = LAYER_LETTERS[1 - layer];
  const installed = items.filter((item) => Number.isInteger(item?.slot)).map((item) => {
    const row = { value: item.slot, label: lower(item.name) };
    if (item.failed === true)
      return { ...row, disabled: true, failed: true, reason: `failed: ${item.reason ? lower(item.reason) : "couldn't be read"}` };
    if (item.slot === other && item.slot !== playing)
      return { ...row, disabled: true, reason: `on layer ${otherLetter}` };
    return row;
  });
  const overLimit = (Array.isArray(payload.overLimit) ? payload.overLimit : []).map((name, k) => ({
    value: `over-${k}`,
    label: lower(name),
    disabled: true,
    reason: "over the 256-patch limit",
  }));
  return [...installed, ...overLimit];
}

// The state word's tooltip; name is what the layer plays, stored what its parameter asks for.
function stateTitle(state, { name, stored, wanted, items }) {
  switch (state) {
    case "missing":
      return `${quoted(wanted || stored)} isn't installed. kept ${quoted(name)}.`;
    case "failed":
      return `${quoted(stored)} couldn't be read. playing ${quoted(name)}.`;
    case "moved":
      return `stored: ${quoted(stored)} (on layer a). playing ${quoted(name)}.`;
    case "silent":
      return items.length === 0 ? NO_SOUNDS : FEWER_THAN_TWO;
    default:
      return "";
  }
}

const STATE_WORDS = ["missing", "failed", "moved", "silent"];

// One layer's menu: {items, current (a slot, or null for none), word, title}.
export function layerMenu(payload, layer) {
  const own = payload.layers[layer] ?? {};
  const playing = playingSlot(own);
  const other = playingSlot(payload.layers[1 - layer]);
  const items = Array.isArray(payload.items) ? payload.items : [];
  const nameAt = (slot) => lower(items.find((item) => item?.slot === slot)?.name ?? "");
  const word = STATE_WORDS.includes(own.state) ? own.state : "";
  const title = stateTitle(word, {
    name: nameAt(playing),
    stored: nameAt(own.control),
    wanted: lower(own.wanted),
    items,
  });
  return { items: rows(payload, layer, playing, other), current: playing >= 0 ? playing : null, word, title };
}
