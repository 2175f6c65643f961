/*
 * Checks the coefficient tables used for resampling, the decimator that halves a signal's rate,
 * and the stretch kernels stored in a sample. The tables are tested through their sums, symmetry
 * and the differences between neighbours, the decimator by measuring tones through it. A sample's
 * kernels start empty and are filled for one output rate by prepareStretchKernels, so the last
 * tests build a sample first and then prepare it, stop it or clear it.
 */
#include "engine/OctaveDecimator.h"
#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/TestPatches.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace velmo::resampling;

TEST (Resampling, SincRowsSumToOneAndInterpolateBetweenPhases)
{
    const auto& table = SincTable::get();
    EXPECT_EQ (reinterpret_cast<uintptr_t> (&table) % 64, 0u);
    // The exact size pins the layout. It has to be a multiple of the 64-byte alignment: 65664 =
    // 1026 x 64.
    EXPECT_EQ (sizeof (SincTable), 65664u);

    // There is one row more than there are phases, so the last phase also has a row above it to
    // interpolate towards.
    for (int i = 0; i <= SincTable::phases; ++i)
    {
        const float* row = table.rows + i * SincTable::taps;
        EXPECT_NEAR (std::accumulate (row, row + SincTable::taps, 0.0), 1.0, 1.0e-6) << "row " << i;
    }

    // At fraction 0 the kernel passes the sample at the read position (tap 15) through; at
    // fraction 1 the next one (tap 16).
    for (int j = 0; j < SincTable::taps; ++j)
    {
        EXPECT_NEAR (table.rows[j], j == 15 ? 1.0 : 0.0, 1.0e-6) << j;
        EXPECT_NEAR (table.rows[SincTable::phases * SincTable::taps + j], j == 16 ? 1.0 : 0.0, 1.0e-6) << j;
    }

    // Each delta is the way to the same tap in the next row, so row + t x delta arrives at that
    // row when t is 1.
    for (int i = 0; i < SincTable::phases * SincTable::taps; ++i)
        ASSERT_NEAR (table.rows[i] + table.deltas[i], table.rows[i + SincTable::taps], 1.0e-7) << i;
}

TEST (Resampling, StretchTableIsNormalisedAndSymmetric)
{
    const auto& table = StretchTable::get();
    EXPECT_EQ (reinterpret_cast<uintptr_t> (&table) % 64, 0u);
    EXPECT_EQ (sizeof (StretchTable), 147584u);

    // With a sum of 512, taps spaced 512 points apart add up to 1 on average over the 512 possible
    // offsets.
    const double sum = std::accumulate (table.points, table.points + StretchTable::pointCount, 0.0);
    EXPECT_NEAR (sum, 512.0, 1.0e-3);
    // An extra point beyond the counted ones; the delta of the last counted point leads to it, as
    // the loop at the end relies on.
    EXPECT_FLOAT_EQ (table.points[StretchTable::pointCount], 0.0f);
    EXPECT_NEAR (table.points[StretchTable::centre], 0.86f, 1.0e-3); // 0.86 x 512 / 512

    for (int d = 1; d <= StretchTable::centre; ++d)
        ASSERT_FLOAT_EQ (table.points[StretchTable::centre - d], table.points[StretchTable::centre + d]) << d;

    for (int i = 0; i < StretchTable::pointCount; ++i)
        ASSERT_NEAR (table.points[i] + table.deltas[i], table.points[i + 1], 1.0e-7) << i;
}

TEST (Resampling, StretchedKernelsSumToTheirFactor)
{
    for (const double factor : { 1.01, 1.25, 1.5, 1.8877, 2.0 })
    {
        const int taps = tapsForStep (factor);

        for (const double fraction : { 0.0, 0.3, 0.999 })
        {
            // 64 is the largest count tapsForStep gives for these factors, reached at 2.0.
            float coefficients[64];
            stretchedCoefficients (factor, taps, fraction, coefficients);
            // The kernels are not normalised to 1: a constant signal comes out `factor` times
            // larger unless the result is scaled by 1 / factor.
            const double sum = std::accumulate (coefficients, coefficients + taps, 0.0);
            EXPECT_NEAR (sum / factor, 1.0, 1.0e-4) << "factor " << factor << " fraction " << fraction;
        }
    }

    float untouched = 7.0f;
    // With zero taps nothing may be written, not even the first coefficient.
    stretchedCoefficients (1.5, 0, 0.5, &untouched);
    EXPECT_FLOAT_EQ (untouched, 7.0f);
}

TEST (Resampling, TapsGrowWithTheStep)
{
    // The expected counts are 32 x step rounded up to a multiple of 4 and kept within 32 to 64:
    // 1.13 gives 36.16, so 40, and 7.5 stops at 64.
    const std::pair<double, int> cases[] { { 0.5, 32 }, { 1.0, 32 }, { 1.0001, 36 }, { 1.125, 36 }, { 1.13, 40 },
                                           { 1.25, 40 }, { 1.875, 60 }, { 1.9, 64 }, { 2.0, 64 }, { 7.5, 64 } };

    for (const auto& [step, taps] : cases)
        EXPECT_EQ (tapsForStep (step), taps) << step;
}

TEST (Resampling, DecimatorTapsSumToOne)
{
    const auto& taps = decimatorTaps();
    // The array holds one half of a symmetric filter with its centre last, so the other taps count
    // twice.
    const double sum = 2.0 * std::accumulate (taps.begin(), taps.end() - 1, 0.0) + taps.back();
    EXPECT_NEAR (sum, 1.0, 1.0e-12);
    EXPECT_EQ (std::max_element (taps.begin(), taps.end()), taps.end() - 1); // the centre is largest
}

// Halves a tone of `cycles` periods over the source and returns the output's level in dB
// relative to the input amplitude, from its RMS over those whole periods.
static double halvedLevel (int cycles)
{
    constexpr int outputs = 8192;
    // The extra 512 samples give the filter's taps something to read at the last outputs.
    std::vector<float> source (2 * outputs + 512);

    for (size_t i = 0; i < source.size(); ++i)
        source[i] = (float) std::sin (2.0 * std::numbers::pi * cycles * (double) i / (2.0 * outputs));

    std::vector<float> halved (outputs);
    EXPECT_TRUE (velmo::decimateOctave (source.data(), halved.data(), outputs, nullptr));

    double sum = 0.0;

    for (const float v : halved)
        sum += (double) v * v;

    // A sine of amplitude 1 has a mean square of 0.5, so doubling it makes an unchanged tone read
    // 0 dB.
    return testPatches::decibels (std::sqrt (2.0 * sum / outputs));
}

TEST (Resampling, DecimatorPassesTheLowBandAndStopsWhatWouldAlias)
{
    struct Case
    {
        int cycles; // in 16384 source samples
        double minDb, maxDb;
    };
    // The new Nyquist lies at 4096 cycles. A tone above it folds back, 4260 to 8192 - 4260 = 3932,
    // which is still a whole number of periods, so the RMS stays exact.
    const Case cases[] {
        { 164, -0.001, 0.001 },   // 0.01 of the source rate: pass band
        { 2785, -0.001, 0.001 },  // 0.17: top of the pass band
        { 4260, -200.0, -100.0 }, // 0.26: just above the new Nyquist
        { 5734, -200.0, -100.0 }, // 0.35
        { 8028, -200.0, -100.0 }, // 0.49
    };

    for (const auto& c : cases)
    {
        const double level = halvedLevel (c.cycles);
        EXPECT_GE (level, c.minDb) << c.cycles;
        EXPECT_LE (level, c.maxDb) << c.cycles;
    }
}

TEST (Resampling, KernelsCoverEverySemitoneClassForTheOutputRate)
{
    auto sample = testPatches::build (testPatches::noise (1, 48000.0, 1000, 3), { 0, 1000, 0 });
    ASSERT_NE (sample, nullptr);
    EXPECT_DOUBLE_EQ (sample->kernels.outputRate, 0.0);
    EXPECT_TRUE (sample->kernels.entries.empty());

    velmo::prepareStretchKernels (*sample, 48000.0);
    EXPECT_DOUBLE_EQ (sample->kernels.outputRate, 48000.0);
    ASSERT_EQ (sample->kernels.entries.size(), 12u);

    for (const auto& kernel : sample->kernels.entries)
    {
        EXPECT_GT (kernel.factor, 1.0);
        EXPECT_LE (kernel.factor, 2.0);
        EXPECT_EQ (kernel.taps, tapsForStep (kernel.factor));
        // Rows are padded to a multiple of 8: a kernel of 36 taps needs at least 40 entries. The
        // padding must be zero so that summing over the whole row changes nothing.
        const int length = rowLength (kernel.taps);
        EXPECT_EQ (length % 8, 0);
        EXPECT_EQ (kernel.rowLength, length);
        EXPECT_EQ (kernel.rows.size(), (size_t) (513 * length));

        // 513 rows, because phase 512 is fraction 1, the upper neighbour of phase 511.
        for (int p = 0; p <= 512; ++p)
        {
            std::vector<float> expected ((size_t) length);
            stretchedCoefficients (kernel.factor, kernel.taps, p / 512.0, expected.data());
            ASSERT_TRUE (std::equal (expected.begin(), expected.end(), kernel.coefficients (p))) << p;

            for (int k = kernel.taps; k < length; ++k)
                ASSERT_EQ (kernel.coefficients (p)[k], 0.0f) << p;
        }
    }

    // The root itself reads at step 1 or 2 depending on the octave, so its class holds factor 2.
    EXPECT_DOUBLE_EQ (sample->kernels.entries[0].factor, 2.0);

    // An output rate of 0 takes the kernels away again.
    velmo::prepareStretchKernels (*sample, 0.0);
    EXPECT_DOUBLE_EQ (sample->kernels.outputRate, 0.0);
    EXPECT_TRUE (sample->kernels.entries.empty());

    // A sample without audio still records the rate it was prepared for, so an empty list alone
    // does not mean unprepared.
    velmo::Sample empty;
    velmo::prepareStretchKernels (empty, 44100.0);
    EXPECT_DOUBLE_EQ (empty.kernels.outputRate, 44100.0);
    EXPECT_TRUE (empty.kernels.entries.empty());
}

TEST (Resampling, AStoppedPreparationKeepsTheKernelsTheSampleHad)
{
    auto sample = testPatches::build (testPatches::noise (1, 48000.0, 1000, 3), { 0, 1000, 0 });
    ASSERT_NE (sample, nullptr);
    ASSERT_TRUE (velmo::prepareStretchKernels (*sample, 48000.0));
    const auto* first = sample->kernels.entries.data();

    // The flag is set before the call, so the preparation for 44100 Hz must give up and return
    // false. The same data pointer afterwards shows that the old entries were left in place, not
    // rebuilt.
    const std::atomic<bool> stop { true };
    EXPECT_FALSE (velmo::prepareStretchKernels (*sample, 44100.0, &stop));
    EXPECT_DOUBLE_EQ (sample->kernels.outputRate, 48000.0);
    EXPECT_EQ (sample->kernels.entries.size(), 12u);
    EXPECT_EQ (sample->kernels.entries.data(), first);
}
