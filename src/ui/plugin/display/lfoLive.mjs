// The LFO between the plug-in's "velmo_lfo" messages, and the scope-like sweep its dot runs on.
// Times are page times in ms; phases are in cycles.

// A message counts as fresh when the one before is older than this; the dot moves only this long
// after the last one.
export const LFO_STALE_MS = 100;

// A division's length in quarter notes: "a/b" is 4 a / b whole notes' quarters, "t" two thirds of
// that and "d" half again; a text that isn't one counts a whole note.
export function beatsOf(text) {
  const match = /^(\d+)\/(\d+)([td]?)$/i.exec(String(text).trim());
  if (!match || Number(match[2]) === 0)
    return 4;
  const kind = match[3].toLowerCase();
  return 4 * Number(match[1]) / Number(match[2]) * (kind === "t" ? 2 / 3 : kind === "d" ? 1.5 : 1);
}

// The wave at phase p (its fractional part): 0 a sine, 1 a triangle; both rise from 0.
export function wave(p, shape) {
  const f = p - Math.floor(p);
  if (shape === 0)
    return Math.sin(2 * Math.PI * f);
  return f < 0.25 ? 4 * f : f < 0.75 ? 2 - 4 * f : 4 * f - 4;
}

export class LiveLfo {
  // The last message: phase, rate (Hz), page arrival and the plug-in's send time (its "t", ms;
  // null when it carried none); null arrival before any.
  phase = 0;
  hz = 0;
  arrival = null;
  sent = null;
  // The sweep: where it started (page time) and the phase there.
  sweepStart = null;
  sweepPhase = 0;

  // Takes a message with a finite phase; says whether it was fresh and whether the rate moved.
  // A pause is measured between the plug-in's send times where both messages carry one: a page
  // busy for over 100 ms takes the messages sent meanwhile late and all at once, and judged by
  // arrival each such burst would start a new sweep, whose redraw keeps the page busy in turn.
  take(payload, now) {
    if (!Number.isFinite(payload?.phase))
      return { fresh: false, rateChanged: false };
    const sent = Number.isFinite(payload.t) ? payload.t : null;
    const pause = sent !== null && this.sent !== null ? sent - this.sent : now - this.arrival;
    const fresh = this.arrival === null || pause > LFO_STALE_MS;
    const hz = Number.isFinite(payload.hz) ? Math.max(0, payload.hz) : 0;
    const rateChanged = Math.abs(hz - this.hz) > 1e-6;
    Object.assign(this, { phase: payload.phase, hz, arrival: now, sent });
    if (fresh || this.sweepStart === null)
      Object.assign(this, { sweepStart: now, sweepPhase: payload.phase });
    return { fresh, rateChanged };
  }

  // The phase at page time t, extrapolated at most LFO_STALE_MS past the message.
  phaseAt(t) {
    return this.phase + this.hz * Math.min(Math.max(0, t - this.arrival), LFO_STALE_MS) / 1000;
  }

  // The dot on a sweep `span` seconds long at page time `now`: its seconds into the sweep,
  // whether it still moves, and whether the sweep started again (the view then redraws from the
  // new anchor). null before any message.
  dot(now, span) {
    if (this.arrival === null)
      return null;
    const t = Math.min(now, this.arrival + LFO_STALE_MS);
    let elapsed = (t - this.sweepStart) / 1000;
    const restarted = elapsed >= span;
    if (restarted) {
      Object.assign(this, { sweepPhase: this.phaseAt(t), sweepStart: t });
      elapsed = 0;
    }
    return { elapsed, moving: now - this.arrival < LFO_STALE_MS, restarted };
  }
}
