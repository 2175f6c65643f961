// The kit's change gestures: at most one open gesture per parameter id across every control and
// handle, so a host never sees begin, begin, end, end. A new touch first ends the open one (a
// wheel burst holds its gesture open for a while after its last event). Each gesture has an
// owner, so an owner ends or sets only through a gesture it still holds.

// How long a wheel burst's gesture stays open after its last event, in ms.
export const WHEEL_BURST_MS = 300;

export class Gestures {
  #open = new Map(); // parameter id -> {state, owner, timer}
  #timers;

  constructor(timers = globalThis) {
    this.#timers = timers;
  }

  holds(state, owner) {
    return this.#open.get(state.name)?.owner === owner;
  }

  begin(state, owner) {
    const open = this.#open.get(state.name);
    if (open)
      this.end(state, open.owner);
    this.#open.set(state.name, { state, owner, timer: null });
    state.sliderDragStarted();
  }

  end(state, owner) {
    const open = this.#open.get(state.name);
    if (open?.owner !== owner)
      return;
    this.#timers.clearTimeout(open.timer);
    this.#open.delete(state.name);
    state.sliderDragEnded();
  }

  // The page goes away (the editor hides its window): nothing may stay open.
  endAll() {
    for (const { state, owner } of [...this.#open.values()])
      this.end(state, owner);
  }

  // JUCE's attachment takes slider values only as part of a gesture; a value from an owner whose
  // gesture another touch has ended is dropped.
  set(state, owner, normalised) {
    if (this.holds(state, owner))
      state.setNormalisedValue(Math.min(1, Math.max(0, normalised)));
  }

  // One complete gesture around fn.
  once(state, owner, fn) {
    this.begin(state, owner);
    fn();
    this.end(state, owner);
  }

  // A wheel event of a burst; true when it begins a new gesture. The gesture ends WHEEL_BURST_MS
  // after the burst's last event.
  wheel(state, owner) {
    const fresh = !this.holds(state, owner);
    if (fresh)
      this.begin(state, owner);
    const open = this.#open.get(state.name);
    this.#timers.clearTimeout(open.timer);
    open.timer = this.#timers.setTimeout(() => this.end(state, owner), WHEEL_BURST_MS);
    return fresh;
  }
}
