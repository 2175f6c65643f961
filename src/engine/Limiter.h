#pragma once

#include "engine/DelayRing.h"

#include <cstdint>
#include <vector>

namespace velmo
{
// Look-ahead peak limiter that keeps the output within +-1. The signal is delayed by 1 ms (the
// plug-in's latency) while the gain needed for the loudest sample ahead is found with a sliding
// minimum over the look-ahead; a short moving average smooths the gain's attack so it reaches
// 1 / peak exactly when that peak leaves the delay, and the gain recovers over 300 ms.
//
// Threads: prepare() on the thread that prepares playback while no block renders; process() and
// reset() on the audio thread.
class Limiter
{
public:
    // Sizes everything for sampleRate (48 kHz when not above 0) and resets.
    void prepare (double sampleRate);

    // Back to the prepared state (silent delay, gain 1) without resizing.
    void reset() noexcept;

    // In place; right may be null (one channel). Non-finite input samples become 0. Does nothing
    // before prepare().
    void process (float* left, float* right, int numSamples) noexcept;

    // process() for a block known to be all zeros (still written back, so the look-ahead's
    // remaining samples come out). Once the look-ahead holds only zeros and the gain has
    // recovered to 1, such a block changes nothing, and it returns at once.
    void processSilence (float* left, float* right, int numSamples) noexcept;

    // The look-ahead in samples: the delay every sample goes through.
    [[nodiscard]] int getLatencySamples() const noexcept { return lookahead; }

private:
    // Adds this sample's gain candidate and returns the smallest of the last lookahead + 1.
    double slidingMinimum (double candidate) noexcept;
    // The gain to apply now, from the release-smoothed gain.
    double smoothedGain() noexcept;

    int lookahead = 48;      // N = 1 ms in samples
    int meanLength = 5;      // M = 0.098 ms in samples, 1 .. N + 1
    double releaseCoefficient = 0.0;

    DelayRing delayLeft, delayRight; // N frames each (1 when N is 0, then unused)

    // Monotonic queue (a ring of N + 1 entries): candidates rising from head, with their sample
    // numbers, so the front is the minimum of the window.
    std::vector<double> windowValues;
    std::vector<int64_t> windowStamps;
    int windowHead = 0, windowCount = 0;
    int64_t sampleNumber = 0;

    double gain = 1.0;                 // follows reductions at once, recovers over 300 ms
    std::vector<double> meanBuffer;    // the last M gains
    int meanIndex = 0;
    int run = 5;                       // samples in a row with gain >= 1, up to M
};
} // namespace velmo
