#include "engine/OctaveDecimator.h"

#include "engine/Resampling.h"

#include <algorithm>
#include <vector>

namespace velmo
{
namespace
{
constexpr int blockSize = 4096; // outputs between two reads of the cancel flag
constexpr int group = 8;        // outputs summed together, held in vector registers
constexpr int half = 128;       // taps on each side of the centre, per phase

// Filters `count` outputs (at most blockSize) from the source split into its even and odd
// samples, converted to double: with the centre at source index 2q + 256, the taps at odd
// distance 2j - 1 read odd[q + 128 - j] and odd[q + 127 + j], those at even distance 2j read
// even[q + 128 - j] and even[q + 128 + j]. Distances are summed in increasing order.
void filterBlock (const double* even, const double* odd, float* destination, int count)
{
    const auto& taps = resampling::decimatorTaps();

    for (int q0 = 0; q0 < count; q0 += group)
    {
        double sum[group];

        for (int l = 0; l < group; ++l)
            sum[l] = taps[255] * even[q0 + half + l];

        for (int j = 1; j <= half; ++j)
        {
            const double oddTap = taps[(size_t) (256 - 2 * j)];
            const double* before = odd + q0 + half - j;
            const double* after = odd + q0 + half - 1 + j;

            for (int l = 0; l < group; ++l)
                sum[l] += oddTap * (before[l] + after[l]);

            if (j < half)
            {
                const double evenTap = taps[(size_t) (255 - 2 * j)];
                const double* earlier = even + q0 + half - j;
                const double* later = even + q0 + half + j;

                for (int l = 0; l < group; ++l)
                    sum[l] += evenTap * (earlier[l] + later[l]);
            }
        }

        const int n = std::min (group, count - q0);

        for (int l = 0; l < n; ++l)
            destination[q0 + l] = (float) sum[l];
    }
}
} // namespace

bool decimateOctave (const float* source, float* destination, int count, const std::atomic<bool>* cancel)
{
    // Each phase holds the block's outputs plus the filter's reach, rounded up to whole groups.
    const int span = blockSize + 2 * half + group;
    std::vector<double> even ((size_t) span), odd ((size_t) span);

    for (int p0 = 0; p0 < count; p0 += blockSize)
    {
        if (cancel != nullptr && cancel->load (std::memory_order_relaxed))
            return false;

        const int n = std::min (blockSize, count - p0);
        const int used = n + 2 * half - 1; // phase samples the block reads
        const float* x = source + 2 * p0;

        for (int i = 0; i < used; ++i)
        {
            even[(size_t) i] = x[2 * i];
            odd[(size_t) i] = x[2 * i + 1];
        }

        std::fill (even.begin() + used, even.end(), 0.0);
        std::fill (odd.begin() + used, odd.end(), 0.0);
        filterBlock (even.data(), odd.data(), destination + p0, n);
    }

    return true;
}
} // namespace velmo
