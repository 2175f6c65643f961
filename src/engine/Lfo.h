#pragma once

#include <array>
#include <cstdint>

namespace velmo
{
// One block's LFO settings, gathered from the parameters and the host's play head.
struct LfoSettings
{
    double rate = 0.25;       // free rate in Hz
    bool sync = false;        // tempo-synced
    int division = 10;        // index into Lfo::divisionBeatsTable ("1/1")
    double tempo = 120.0;     // host tempo in beats per minute
    bool hostPlaying = false; // the host's transport runs
    bool hasPosition = false; // the host reported a position in quarter notes
    double position = 0.0;    // the host's position in quarter notes
    int shape = 0;            // 0 sine, 1 triangle
};

// The one LFO shared by all voices: a sine, a triangle or a blend of the two while the shape
// changes, free in Hz or synced to a note division, following the host's position when synced
// and playing. Jumps of that position and shape changes are blended over 20 ms so that the
// cutoff never steps.
// Threads: prepare and reset from prepareToPlay (no block renders then); update and next on
// the audio thread. Nothing here allocates.
class Lfo
{
public:
    // Beats (quarter notes) per cycle of each division, "1/16" to "8/1".
    static constexpr std::array<double, 14> divisionBeatsTable {
        1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 3.0 / 4.0, 2.0 / 3.0, 1.0, 3.0 / 2.0,
        4.0 / 3.0, 2.0, 3.0, 4.0, 8.0, 16.0, 32.0
    };

    // A rate that is not above 0 means 48 kHz. The increment keeps its value until the next update.
    void prepare (double sampleRate, bool triangle) noexcept;

    // Phase and value to 0, the shape set at once with no blend, no sync blend running.
    void reset (bool triangle) noexcept;

    // Once per block, before the first sample. A rate that is not positive and finite leaves
    // the increment as it was.
    void update (const LfoSettings& settings) noexcept;

    // The next value (-1..1); advances the phase by one sample.
    double next() noexcept;

    // numSamples calls of next() for a stretch whose values nobody reads: only the last value is
    // worked out. The phase takes its steps in one sum, equal to the one at a time up to rounding.
    void skip (int numSamples) noexcept;

    double getPhase() const noexcept { return phase; } // 0 <= phase < 1, of the next sample
    double getValue() const noexcept { return value; } // the last value returned by next

private:
    double shapeAt (double p) const noexcept;

    double sampleRate = 48000.0;
    double step = 1.0 / 960.0;         // per-sample step of both blends: 20 ms
    double phase = 0.0;
    double increment = 0.25 / 48000.0; // cycles per sample
    double value = 0.0;
    double morph = 0.0;                // 0 sine .. 1 triangle
    double morphTarget = 0.0;
    double syncOffset = 0.0;           // value difference blended out after a phase jump
    double syncRamp = 0.0;             // weight of syncOffset, 1 -> 0
};

// The LFO as the editor sees it, in one 64-bit word so that phase and value are always read
// together: the phase's float bits low, the value's high; a part that is not finite is 0.
struct LfoCell
{
    float phase = 0.0f;
    float value = 0.0f;
};

uint64_t packLfoCell (double phase, double value) noexcept;
LfoCell unpackLfoCell (uint64_t word) noexcept;
} // namespace velmo
