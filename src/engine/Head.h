#pragma once

#include <cstdint>

namespace velmo
{
struct Sample;

// A read position in one octave level of a Sample, advanced by `step` level frames per output
// sample, with the interpolation kernel that turns the level samples around it into one output
// value. At or below the level's own rate it uses the shared 32-tap sinc table; faster (step in
// (1, 2], or up to 8 on the top level) a stretched low-pass kernel of the sample, or coefficients
// computed for every output sample when the sample has no matching kernel.
//
// Audio thread only (started from a voice's note start); a plain value that voices copy into
// their fade tail. It holds pointers into the sample and its kernels, so the sample must outlive
// it and its kernels must not be remade while it is on.
struct Head
{
    const Sample* sample = nullptr; // null = off

    const float* rows = nullptr;   // coefficient rows: sinc table or stretch kernel; null when perSample
    const float* deltas = nullptr; // the sinc table's delta rows; null where the head works out each
                                   // delta from the row and the next (stretch kernels)
    int rowStride = 0;             // floats from one row to the next, for both
    double phases = 0.0;           // rows per unit of fraction: 256, 512, or 0 when perSample
    bool perSample = false;
    double factor = 1.0; // 1 for the sinc table, else the stretch factor

    // Level channels at buffer index pad - taps / 2 + 1, so tap k reads readLeft[position + k].
    const float* readLeft = nullptr;
    const float* readRight = nullptr; // null for a mono sample

    int taps = 0;
    int rowLength = 0; // floats per coefficient row: taps rounded up to the lanes, the rest 0
    uint8_t level = 0;      // octave level 0..5
    int position = 0;       // level frames from the content start
    double fraction = 0.0;  // 0 <= fraction < 1
    double step = 0.0;      // level frames per output sample
    double wrapPosition = 0.0;
    int loopWhole = 0;
    double loopFraction = 0.0;
    float gain = 0.0f; // sample gain x fade / factor
    float fade = 0.0f; // 1 up to 48 semitones from the root, falling to 0 at 60

    // The reading loop for this head's channels, rows and processor, chosen when it starts.
    using Reader = void (*) (Head&, float*, float*, int) noexcept;
    Reader reader = nullptr;

    // Starts the head on `note` for `outputRate` output samples per second, at source frame
    // `startFrame` (clamped to 0..loopStart). Leaves it off when the note cannot sound: no output
    // rate, the empty sample, 60 or more semitones from the root, or a pitch too high to read
    // even from the top level.
    void start (const Sample& sampleToRead, int note, double outputRate, double startFrame) noexcept;

    bool isOn() const noexcept { return sample != nullptr; }
    void stop() noexcept { sample = nullptr; }

    // Writes `count` output samples to left and right (a mono sample writes the same value to
    // both), advancing after each. An off head writes zeros.
    void read (float* left, float* right, int count) noexcept;

    // Advances `count` output samples exactly as reading does, without computing values.
    void skip (int count) noexcept;

    // The read position in source frames: 2^level x (position + fraction).
    double sourceFrame() const noexcept;

    // The highest step a head reads at, on the top level.
    static constexpr double maxStep = 8.0;
};
} // namespace velmo
