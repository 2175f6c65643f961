#include "engine/OctaveDecimator.h"

#include "engine/Cancel.h"
#include "engine/Resampling.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velmo
{
namespace
{
constexpr int chunk = 4096; // outputs between two reads of the cancel flag
constexpr int block = 512;  // outputs summed together: sums and phase samples stay in the L1 cache
constexpr int half = 128;   // distances of each parity on either side of the centre

// Taps by distance from the centre, 1..256; distance 256 lies outside the filter and weighs 0,
// so that distances can be taken four at a time.
using FoldedTaps = std::array<double, 2 * half + 1>;

FoldedTaps foldTaps()
{
    const auto& taps = resampling::decimatorTaps();
    FoldedTaps folded {};

    for (int d = 1; d < 2 * half; ++d)
        folded[(size_t) d] = taps[(size_t) (255 - d)];

    return folded;
}

// Filters `count` outputs (at most `block`) from the source split into its even and odd samples,
// converted to double. With the centre of output q at source index 2q + 256, a sample at odd
// distance 2m - 1 is odd[q + 128 - m] or odd[q + 127 + m], one at even distance 2m is
// even[q + 128 -+ m]. Each pass over the outputs adds four distances, so that every loop is a
// plain element-wise loop over q that the compiler vectorises.
VELMO_VECTOR_CLONES
void filterBlock (const double* even, const double* odd, float* destination, int count, const FoldedTaps& taps,
                  double centreTap)
{
    const double* e = even + half;
    const double* o = odd + half;
    double sum[block];

    for (int q = 0; q < count; ++q)
        sum[q] = centreTap * e[q];

    for (int m = 1; m <= half; m += 2)
    {
        const double* t = taps.data() + 2 * m - 1;
        const double *o1 = o - m, *o2 = o + m - 1, *e1 = e - m, *e2 = e + m;

        for (int q = 0; q < count; ++q)
            sum[q] += (t[0] * (o1[q] + o2[q]) + t[1] * (e1[q] + e2[q]))
                      + (t[2] * (o1[q - 1] + o2[q + 1]) + t[3] * (e1[q - 1] + e2[q + 1]));
    }

    for (int q = 0; q < count; ++q)
        destination[q] = (float) sum[q];
}
} // namespace

bool decimateOctave (const float* source, float* destination, int count, const std::atomic<bool>* cancel)
{
    const FoldedTaps taps = foldTaps();
    const double centreTap = resampling::decimatorTaps()[255];

    // Each phase holds a chunk's outputs plus the filter's reach (distance 256 included).
    const int span = chunk + 2 * half + 1;
    std::vector<double> even ((size_t) span), odd ((size_t) span);

    for (int p0 = 0; p0 < count; p0 += chunk)
    {
        if (cancelled (cancel))
            return false;

        const int n = std::min (chunk, count - p0);
        const int used = n + 2 * half - 1; // phase samples the filter reads
        const float* x = source + 2 * p0;

        for (int i = 0; i < used; ++i)
        {
            even[(size_t) i] = x[2 * i];
            odd[(size_t) i] = x[2 * i + 1];
        }

        // Read only by the zero-weight distance 256.
        std::fill (even.begin() + used, even.end(), 0.0);
        std::fill (odd.begin() + used, odd.end(), 0.0);

        for (int b = 0; b < n; b += block)
            filterBlock (even.data() + b, odd.data() + b, destination + p0 + b, std::min (block, n - b), taps, centreTap);
    }

    return true;
}
} // namespace velmo
