#pragma once

#include <atomic>

namespace velmo
{
// Halves a level's rate with the shared 511-tap low-pass (resampling::decimatorTaps):
// destination[p] is the filter centred on source[2p + 256], so source must hold
// 2 x (count - 1) + 512 samples. Sums run in double precision. Reads `cancel` (may be null)
// before every 4096 outputs, starting with the first, and returns false as soon as it is set.
// Runs off the audio thread.
bool decimateOctave (const float* source, float* destination, int count, const std::atomic<bool>* cancel);
} // namespace velmo
