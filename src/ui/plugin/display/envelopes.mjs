// The voices' filter envelopes between the plug-in's "velmo_envelopes" messages. Levels run
// 0..1; attack and decay are the message's, in seconds.

// A voice's level `dt` seconds after its message: rising at 1 / attack per second up to 1, the
// rest of the time falling at 1 / decay per second to 0. The filter envelope ignores the key, so
// a released note keeps moving.
export function envNow(voice, dt, attack, decay) {
  let e = Math.min(1, Math.max(0, voice.e));
  if (voice.rising && attack > 0) {
    const toPeak = (1 - e) * attack;
    if (dt < toPeak)
      return { e: e + dt / attack, rising: true };
    dt -= toPeak;
    e = 1;
  }
  return { e: Math.max(0, e - (decay > 0 ? dt / decay : Infinity)), rising: false };
}

export class LiveEnvelopes {
  voices = [];
  attack = 0;
  decay = 1;
  arrival = 0;

  // A message's voices with a finite level, its times and the page time (ms) it came.
  take(payload, now) {
    const voices = Array.isArray(payload?.voices) ? payload.voices : [];
    this.voices = voices.filter((v) => Number.isFinite(v?.e)).map((v) => ({ e: v.e, rising: Boolean(v.rising) }));
    this.attack = Number.isFinite(payload?.attack) ? payload.attack : 0;
    this.decay = Number.isFinite(payload?.decay) ? payload.decay : 1;
    this.arrival = now;
  }

  // Every voice's level at page time `now`.
  levels(now) {
    const dt = Math.max(0, now - this.arrival) / 1000;
    return this.voices.map((voice) => envNow(voice, dt, this.attack, this.decay));
  }
}
