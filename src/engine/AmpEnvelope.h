#pragma once

namespace velmo
{
// A voice's amplitude envelope: a linear attack from 0 to 1, a hold for as long as the note is
// held, and an exponential release that ends the note at -90 dB. Times in seconds, shorter
// than 1 ms counting as 1 ms. Audio thread only (and prepareToPlay while no block renders).
struct AmpEnvelope
{
    enum Stage
    {
        idle = 0,
        attack = 1,
        sustain = 2,
        release = 3
    };

    double sampleRate = 48000.0;
    double attackSeconds = 0.3;
    double releaseSeconds = 9.4;
    double attackStep = 0.0;    // level per sample
    double releaseFactor = 1.0; // level multiplier per sample
    double floor = 0.0;         // the release ends at or below this level
    double releaseStartLevel = 1.0;
    int stage = idle;
    double level = 0.0;

    void setSampleRate (double rate) noexcept;

    // Non-finite times are ignored. The release keeps the level it began at, so a new release
    // time changes only the rest of a running release.
    void setTimes (double newAttack, double newRelease) noexcept;

    void start() noexcept;
    void clear() noexcept;

    // Moves attack or sustain into the release; a running release goes on unchanged.
    void beginRelease() noexcept;

    // Writes one amplitude per sample, each the level before that sample's step. Returns the
    // samples that belong to the note: fewer than count when it ended, the last one written
    // being its final sample (the stage is then idle).
    int render (float* out, int count) noexcept;

private:
    void updateSteps() noexcept;
};
} // namespace velmo
