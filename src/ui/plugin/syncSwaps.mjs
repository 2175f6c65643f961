// While a sync toggle is on, its division box stands in the time (or rate) knob's cell and the
// word under the toggle reads "on"; nothing else moves.
const $ = (id) => document.getElementById(id);

export const syncWord = (on) => (on ? "on" : "off");

function swap(syncId, knobId) {
  const state = Juce.getToggleState(syncId);
  const cell = $(`k-${knobId}`).parentElement;
  const word = $(`w-${syncId}`);
  const draw = () => {
    const on = Boolean(state.getValue());
    cell.classList.toggle("synced", on);
    word.textContent = syncWord(on);
  };
  state.valueChangedEvent.addListener(draw);
  // The toggle's own click sets the value without an event back; listened after the kit's handler,
  // this sees the new value.
  $(`tg-${syncId}`).addEventListener("click", draw);
  draw();
}

export function bindSyncSwaps() {
  swap("delay_sync", "delay_time");
  swap("lfo_sync", "lfo_rate");
}
