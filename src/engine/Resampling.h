#pragma once

#include <array>
#include <atomic>

namespace velmo
{
struct Sample;

namespace resampling
{
// The three tables below are shared by the whole process: each is built on first use (the
// processor touches all three before any audio runs) and read-only afterwards, so any thread may
// read them without locks.

// 32-tap Kaiser-windowed sinc for reading at or below a level's own rate. Row i belongs to the
// fraction i / 256 (257 rows, so row i + 1 always exists); tap j weights the level sample at
// position - 15 + j. Every row sums to 1. deltas row i = rows row i + 1 - rows row i, so that
// rows + f x deltas interpolates between two phases without a transcendental per tap.
struct SincTable
{
    static constexpr int taps = 32;
    static constexpr int phases = 256;

    alignas (64) float rows[(phases + 1) * taps];
    float deltas[phases * taps];

    static const SincTable& get();
};

// Low-pass prototype (cutoff 0.86 of the reading rate, Kaiser window over +-16) sampled 512
// times per unit from x = -18 to 18, for building stretched kernels: point i stands for
// x = i / 512 - 18, deltas[i] = points[i + 1] - points[i]. Scaled so that its points sum to 512,
// which makes a kernel sampled at spacing 1 / factor sum to about factor.
struct StretchTable
{
    static constexpr int pointsPerUnit = 512;
    static constexpr int pointCount = 36 * pointsPerUnit + 1;
    static constexpr int centre = 18 * pointsPerUnit; // index of x = 0
    static constexpr int stride = 18448;              // pointCount + 1 zero point, padded to 64 bytes

    alignas (64) float points[stride];
    float deltas[stride];

    static const StretchTable& get();
};

// Half of the symmetric 511-tap low-pass that halves a level's rate: entry 255 is the centre
// tap, entry 255 - d the tap at distance d. The full filter sums to 1.
const std::array<double, 256>& decimatorTaps();

// Kernel length for a reading step (level frames per output sample): 32 up to step 1, then the
// smallest multiple of 4 not below 32 x min (step, 2).
int tapsForStep (double step) noexcept;

// Tap sums run up to this many lanes at a time (eight or four). Coefficient rows of stretch
// kernels are stored with rowLength (taps) floats, the ones past `taps` zero, so that no sum
// needs a remainder.
constexpr int rowLanes = 8;

constexpr int rowLength (int taps) noexcept
{
    return (taps + rowLanes - 1) / rowLanes * rowLanes;
}

// Writes `taps` coefficients of the prototype stretched by `factor` (1 < factor <= 2, taps as
// tapsForStep gives for it) for one fraction 0..1: tap k weights the level sample at
// position - (taps / 2 - 1) + k. Writes nothing when taps <= 0. Safe on the audio thread.
void stretchedCoefficients (double factor, int taps, double fraction, float* out) noexcept;
} // namespace resampling

// Replaces the sample's stretch kernels by the set for `outputRate`: one kernel per semitone
// class whose reading factor falls within (1, 2], rows padded to rowLength (taps). Called off
// the audio thread: by the patch loader before it publishes a sample, and while no block renders
// for a new output rate. `cancel` (may be null) is read before each kernel is made; once it is
// set the preparation stops, leaves the sample's kernels as they were and returns false.
bool prepareStretchKernels (Sample& sample, double outputRate, const std::atomic<bool>* cancel = nullptr);
} // namespace velmo
