/*
 * Computes windowed-sinc filter coefficients for reading samples at a changed rate. The
 * namespace-local helpers combine a sinc with a Kaiser window. From them come a normalised table
 * for steps up to 1, a finely sampled prototype for steps up to 2, and half of a symmetric halving
 * filter, each held in a function-local static. prepareStretchKernels works at load time: it folds
 * twelve semitone ratios into one octave, sizes each kernel with tapsForStep and fills its rows
 * through stretchedCoefficients, which interpolates the prototype.
 */
#include "engine/Resampling.h"

#include "engine/Cancel.h"
#include "engine/Sample.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace velmo::resampling
{
namespace
{
// Modified Bessel function of the first kind, order 0, from its power series.
double besselI0 (double y)
{
    const double half = 0.5 * y;
    double sum = 1.0, term = 1.0;

    for (int k = 1; k < 200; ++k)
    {
        // After this step term is (y/2)^k / k!, whose square is the k-th term of the series. The
        // loop ends once a term is too small to change a double sum.
        term *= half / k;
        const double squared = term * term;
        sum += squared;

        if (squared < 1.0e-21 * sum)
            break;
    }

    return sum;
}

// Kaiser window over -1..1, zero outside.
double kaiser (double x, double beta)
{
    // Also keeps the square root below from seeing a negative argument.
    if (std::abs (x) > 1.0)
        return 0.0;

    return besselI0 (beta * std::sqrt (1.0 - x * x)) / besselI0 (beta);
}

// Ideal low-pass with cutoff `cut` (fraction of Nyquist), unit gain at DC after integration.
double lowPass (double cut, double x)
{
    const double a = cut * x;

    // The limit of the formula at 0, where it would divide 0 by 0.
    if (std::abs (a) < 1.0e-12)
        return cut;

    return cut * std::sin (std::numbers::pi * a) / (std::numbers::pi * a);
}

std::unique_ptr<SincTable> makeSincTable()
{
    constexpr int taps = SincTable::taps;
    auto table = std::make_unique<SincTable>();

    for (int i = 0; i <= SincTable::phases; ++i)
    {
        const double offset = double (i) / SincTable::phases;
        double row[taps];
        double sum = 0.0;

        for (int j = 0; j < taps; ++j)
        {
            // Distance from tap j to the reading point: at i = 128 the offset is 0.5, so taps 15
            // and 16 lie at -0.5 and +0.5.
            const double o = (j - (taps / 2 - 1)) - offset;
            row[j] = lowPass (1.0, o) * kaiser (o / 16.0, 10.06);
            sum += row[j];
        }

        // Dividing by the row's own sum gives every fraction the same gain at DC, so the level
        // does not ripple as the fraction moves.
        for (int j = 0; j < taps; ++j)
            table->rows[i * taps + j] = float (row[j] / sum);
    }

    for (int i = 0; i < SincTable::phases * taps; ++i)
        table->deltas[i] = table->rows[i + taps] - table->rows[i];

    return table;
}

std::unique_ptr<StretchTable> makeStretchTable()
{
    constexpr int count = StretchTable::pointCount;
    auto table = std::make_unique<StretchTable>();
    std::vector<double> values ((size_t) count);
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
    {
        const double x = double (i - StretchTable::centre) / StretchTable::pointsPerUnit;
        values[(size_t) i] = std::abs (x) < 16.0 ? lowPass (0.86, x) * kaiser (x / 16.0, 9.6) : 0.0;
        sum += values[(size_t) i];
    }

    // The delta loop reads points[count], one past the last computed point, so that entry has to
    // be zero.
    std::fill (std::begin (table->points), std::end (table->points), 0.0f);
    std::fill (std::begin (table->deltas), std::end (table->deltas), 0.0f);

    for (int i = 0; i < count; ++i)
        table->points[i] = float (values[(size_t) i] * StretchTable::pointsPerUnit / sum);

    for (int i = 0; i < count; ++i)
        table->deltas[i] = table->points[i + 1] - table->points[i];

    return table;
}

std::array<double, 256> makeDecimator()
{
    std::array<double, 256> taps {};
    double sum = 0.0;

    for (int i = 0; i < 256; ++i)
    {
        const double a = i - 255;
        taps[(size_t) i] = lowPass (0.3847, a) * kaiser (a / 256.0, 12.27);
        // Each tap but the centre stands for two mirrored ones: 2 x 255 + 1 = 511.
        sum += i < 255 ? 2.0 * taps[(size_t) i] : taps[(size_t) i];
    }

    for (auto& t : taps)
        t /= sum;

    return taps;
}
} // namespace

const SincTable& SincTable::get()
{
    static const std::unique_ptr<const SincTable> table = makeSincTable();
    return *table;
}

const StretchTable& StretchTable::get()
{
    // C++ runs this initialiser once even when threads race to it. The first call allocates and
    // computes, so it belongs ahead of audio rendering.
    static const std::unique_ptr<const StretchTable> table = makeStretchTable();
    return *table;
}

const std::array<double, 256>& decimatorTaps()
{
    static const std::array<double, 256> taps = makeDecimator();
    return taps;
}

int tapsForStep (double step) noexcept
{
    if (step <= 1.0)
        return SincTable::taps;

    // Step 1.3 gives ceil (10.4) = 11, hence 44 taps; step 2 and above give 64.
    return 4 * (int) std::ceil (8.0 * std::min (step, 2.0));
}

void stretchedCoefficients (double factor, int taps, double fraction, float* out) noexcept
{
    if (taps <= 0)
        return;

    jassert (factor >= 1.0 && factor <= 2.0 && taps <= tapsForStep (factor)); // stays inside the table

    // The prototype is walked in 32.32 fixed point: 512 / factor table points per tap.
    constexpr double unit = 4294967296.0;
    const auto& table = StretchTable::get();
    const double pointsPerTap = StretchTable::pointsPerUnit / factor;
    const auto step = (int64_t) std::llround (unit * pointsPerTap);
    // Position of tap 0. Just above factor 1 there are 36 taps, so at fraction 1 it lies 18 /
    // factor below the centre, barely inside the table's 18 units. It must not go negative, since
    // the index is taken by shifting.
    auto position = (int64_t) (((-fraction - (taps / 2 - 1)) * pointsPerTap + StretchTable::centre) * unit);

    for (int k = 0; k < taps; ++k)
    {
        const auto index = (size_t) (position >> 32);
        const float f = float (position & 0xffffffff) * (1.0f / 4294967296.0f);
        out[k] = table.points[index] + f * table.deltas[index];
        position += step;
    }
}
} // namespace velmo::resampling

namespace velmo
{
namespace
{
StretchKernel makeKernel (double factor, int taps)
{
    constexpr int rows = StretchKernel::phases;
    const int length = resampling::rowLength (taps);
    StretchKernel kernel;
    kernel.factor = factor;
    kernel.taps = taps;
    kernel.rowLength = length;
    // resize zero-fills, which supplies the padding past taps: 44 taps occupy rows of 48. The
    // extra row holds fraction 1.
    kernel.rows.resize ((size_t) ((rows + 1) * length));

    for (int p = 0; p <= rows; ++p)
        resampling::stretchedCoefficients (factor, taps, double (p) / rows, kernel.rows.data() + p * length);

    return kernel;
}
} // namespace

bool prepareStretchKernels (Sample& sample, double outputRate, const std::atomic<bool>* cancel)
{
    std::vector<StretchKernel> made;

    // Otherwise the list stays empty, and the sample still has its old kernels replaced by none.
    if (outputRate > 0.0 && sample.numChannels > 0)
    {
        for (int semitone = 0; semitone < 12; ++semitone)
        {
            // The reading factor of this semitone class, moved by octaves into (1, 2].
            double r = std::exp2 (sample.fineTuneCents / 1200.0 + semitone / 12.0) * sample.sampleRate / outputRate;

            // Written as a negation so that NaN is rejected too.
            if (! (r > 0.0) || ! std::isfinite (r))
                continue;

            // At 44.1 kHz into 48 kHz without fine tuning, semitone 0 starts at 0.91875 and is
            // doubled to 1.8375, giving 60 taps. Exactly 2 stays, while exactly 1 becomes 2.
            for (int i = 0; i < 64 && r > 2.0; ++i)
                r *= 0.5;

            for (int i = 0; i < 64 && r <= 1.0; ++i)
                r *= 2.0;

            // Drops ratios so extreme that 64 octave steps did not bring them into range.
            if (! (r > 1.0 && r <= 2.0))
                continue;

            const int taps = resampling::tapsForStep (r);
            const bool known = std::any_of (made.begin(), made.end(), [&] (const StretchKernel& k)
                                            { return k.taps == taps && std::abs (k.factor - r) <= 1.0e-9 * r; });
            if (known)
                continue;

            if (cancelled (cancel))
                return false;

            made.push_back (makeKernel (r, taps));
        }
    }

    // The sample is first modified here, after the last possible cancellation, so rate and entries
    // change together.
    sample.kernels.outputRate = outputRate;
    sample.kernels.entries = std::move (made);
    return true;
}
} // namespace velmo
