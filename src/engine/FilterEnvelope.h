#pragma once

namespace velmo
{
// A voice's filter envelope: a linear rise from 0 to 1 over the attack (skipped when the attack
// is 0), then a linear fall to 0 over the decay. The attack counts as at least 1 ms once it is
// above 0, the decay as at least 10 ms. Audio thread only (and prepareToPlay).
struct FilterEnvelope
{
    double sampleRate = 48000.0;
    double decaySeconds = 2.0;
    double attackSeconds = 0.0;
    double decayStep = 1.0 / 96000.0; // value per sample
    double attackStep = 1.0 / 48.0;
    double value = 0.0; // 0..1
    bool rising = false;

    void setSampleRate (double rate) noexcept;

    // Non-finite times are ignored; a negative attack counts as 0.
    void setTimes (double attack, double decay) noexcept;

    void start() noexcept;
    void clear() noexcept;

    // Moves on by count samples, writing the value before every stride-th one's step: out[k]
    // for sample k x stride.
    void render (float* out, int count, int stride) noexcept;

private:
    void updateSteps() noexcept;
};
} // namespace velmo
