#include "engine/Head.h"

#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace velmo
{
namespace
{
constexpr int maxTaps = 64;

// Delta row for coefficients computed at the exact fraction: nothing to interpolate.
alignas (64) constexpr float zeroDeltas[maxTaps] {};

constexpr int lanes = resampling::rowLanes;
static_assert (lanes == 8);
static_assert (resampling::rowLength (resampling::SincTable::taps) == resampling::SincTable::taps);

// Eight taps, or the lane sums of eight taps: one AVX instruction per operation in the AVX2
// clones, two SSE ones otherwise. Only ever passed by reference, since by value its calling
// convention would differ between the clones.
using Block = float __attribute__ ((vector_size (lanes * sizeof (float))));

inline void load (Block& block, const float* from) noexcept
{
    std::memcpy (&block, from, sizeof (Block));
}

// A fraction carried in both lanes of a vector: the vector compare and blend let the carry pick
// the new fraction without a branch.
using Fraction = double __attribute__ ((vector_size (2 * sizeof (double))));

// One output sample's advance, jumping back whole loop lengths once past the wrap position.
// The sum t = fraction + step lies in [whole, whole + 2] for whole = floor (step) (whole + 2 only
// when it rounds up), so t minus floor (t) is t minus whole or minus whole + 1, both exact. The
// two are computed and the comparison picks one, so that the chain from one sample's fraction to
// the next is an add, a subtract and a blend, with no branch on the carry to mispredict; the
// position takes floor (t) by truncation, off that chain.
class Advance
{
public:
    explicit Advance (const Head& head) noexcept
        : step (head.step), wholeValue (std::floor (head.step)), nextWholeValue (wholeValue + 1.0),
          wrapPosition (head.wrapPosition), loopFraction (head.loopFraction), loopWhole (head.loopWhole),
          checkFrom ((int) std::ceil (head.wrapPosition) - 1)
    {
    }

    template <typename Position>
    void operator() (Position& position, Fraction& fraction) const noexcept
    {
        const Fraction t = fraction + step;
        const auto carry = t >= nextWholeValue; // all bits set where true
        const Fraction below = t - wholeValue, above = t - nextWholeValue;
        position += (Position) t[0];
        fraction = carry ? above : below;

        if (fraction[0] >= 1.0) [[unlikely]] // t rounded up to whole + 2, which the position counted
            fraction -= 1.0;

        if (position >= checkFrom) [[unlikely]]
            wrap (position, fraction);
    }

private:
    template <typename Position>
    void wrap (Position& position, Fraction& fraction) const noexcept
    {
        while (position + fraction[0] >= wrapPosition)
        {
            fraction -= loopFraction;

            if (fraction[0] < 0.0)
            {
                fraction += 1.0;
                --position;
            }

            position -= loopWhole;
        }
    }

    double step, wholeValue, nextWholeValue, wrapPosition, loopFraction;
    int loopWhole;

    // Below this position the head is more than a frame before the wrap position, wherever its
    // fraction lies, so the comparison in doubles can be skipped.
    int checkFrom;
};

// Lane sums over `blocks` blocks of (rows + blend x deltas) x level samples. The interpolated
// coefficients serve both channels; two sums per channel halve the chain of dependent adds.
template <bool stereo>
inline void sumTaps (int blocks, const float* rows, const float* deltas, float blend, const float* left,
                     const float* right, Block& sumLeft, Block& sumRight) noexcept
{
    // Every row has at least four blocks; the first two start the sums.
    Block left0, left1, right0, right1;

    const auto add = [&] (int b, Block& toLeft, Block& toRight, bool first)
    {
        Block row, delta, x;
        load (row, rows + b * lanes);
        load (delta, deltas + b * lanes);
        const Block w = row + blend * delta;
        load (x, left + b * lanes);
        toLeft = first ? w * x : toLeft + w * x;

        if constexpr (stereo)
        {
            load (x, right + b * lanes);
            toRight = first ? w * x : toRight + w * x;
        }
    };

    add (0, left0, right0, true);
    add (1, left1, right1, true);
    int b = 2;

    for (; b + 2 <= blocks; b += 2)
    {
        add (b, left0, right0, false);
        add (b + 1, left1, right1, false);
    }

    if (b < blocks)
        add (b, left0, right0, false);

    sumLeft = left0 + left1;

    if constexpr (stereo)
        sumRight = right0 + right1;
}

// The lane sums of eight output samples in, their eight totals out: adding neighbours twice
// within each half of the vectors, then the two halves.
inline void totals (const Block (&sums)[lanes], Block& out) noexcept
{
    const auto neighbours = [] (const Block& a, const Block& b, Block& sum)
    {
        sum = __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14)
              + __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    };

    Block ab, cd, ef, gh, abcd, efgh;
    neighbours (sums[0], sums[1], ab);
    neighbours (sums[2], sums[3], cd);
    neighbours (sums[4], sums[5], ef);
    neighbours (sums[6], sums[7], gh);
    neighbours (ab, cd, abcd);
    neighbours (ef, gh, efgh);
    out = __builtin_shufflevector (abcd, efgh, 0, 1, 2, 3, 8, 9, 10, 11)
          + __builtin_shufflevector (abcd, efgh, 4, 5, 6, 7, 12, 13, 14, 15);
}

inline void store (const Block& block, float* to, int count) noexcept
{
    if (count == lanes)
        std::memcpy (to, &block, sizeof (Block));
    else
        std::memcpy (to, &block, (size_t) count * sizeof (float));
}

// Reads `count` output samples, eight at a time. Coefficients come from the head's rows
// interpolated with their delta rows, or, on the slow path for heads without a matching kernel,
// are computed for every output sample into a row on the stack. `fixedBlocks` is the row length
// in blocks when known at compile time (0: the head's).
template <bool stereo, bool computeCoefficients, int fixedBlocks>
VELMO_VECTOR_CLONES
void readSamples (Head& head, float* left, float* right, int count) noexcept
{
    const Advance advance (head);
    alignas (64) float scratch[maxTaps] {}; // the taps past head.taps stay 0
    const int blocks = fixedBlocks > 0 ? fixedBlocks : head.rowLength / lanes;
    const int length = blocks * lanes;
    const double phases = head.phases;
    const float gain = head.gain;
    std::ptrdiff_t position = head.position; // as wide as a pointer, for the read pointers
    Fraction fraction { head.fraction, head.fraction };

    for (int first = 0; first < count; first += lanes)
    {
        const int group = std::min (lanes, count - first);
        Block sumsLeft[lanes], sumsRight[lanes];

        for (int s = 0; s < group; ++s)
        {
            const float* rows;
            const float* deltas;
            float blend;

            if constexpr (computeCoefficients)
            {
                resampling::stretchedCoefficients (head.factor, head.taps, fraction[0], scratch);
                rows = scratch;
                deltas = zeroDeltas;
                blend = 0.0f;
            }
            else
            {
                const double g = (fraction * phases)[0];
                const auto row = (std::ptrdiff_t) g;
                rows = head.rows + row * length;
                deltas = head.deltas + row * length;
                blend = (float) (g - row);
            }

            // Advancing before the sums puts the advance chain, which bounds the loop, ahead of
            // the sums' multiplies in the processor's queues.
            const auto at = position;
            advance (position, fraction);
            sumTaps<stereo> (blocks, rows, deltas, blend, head.readLeft + at,
                             stereo ? head.readRight + at : nullptr, sumsLeft[s], sumsRight[s]);
        }

        for (int s = group; s < lanes; ++s)
            sumsLeft[s] = sumsRight[s] = Block {};

        Block outLeft, outRight;
        totals (sumsLeft, outLeft);
        outLeft *= gain;
        store (outLeft, left + first, group);

        if constexpr (stereo)
        {
            totals (sumsRight, outRight);
            outRight *= gain;
            store (outRight, right + first, group);
        }
        else
        {
            store (outLeft, right + first, group);
        }
    }

    head.position = (int) position;
    head.fraction = fraction[0];
}

using Reader = void (*) (Head&, float*, float*, int) noexcept;

// The reader for a head: rows of table heads have 4 to 8 blocks, and knowing how many at compile
// time lets the tap sums of a sample run without a loop.
template <bool stereo>
Reader readerFor (const Head& head) noexcept
{
    if (head.perSample)
        return readSamples<stereo, true, 0>;

    switch (head.rowLength / lanes)
    {
        case 4: return readSamples<stereo, false, 4>;
        case 5: return readSamples<stereo, false, 5>;
        case 6: return readSamples<stereo, false, 6>;
        case 7: return readSamples<stereo, false, 7>;
        case 8: return readSamples<stereo, false, 8>;
        default: return readSamples<stereo, false, 0>;
    }
}
} // namespace

void Head::start (const Sample& sampleToRead, int note, double outputRate, double startFrame) noexcept
{
    stop();

    if (! (outputRate > 0.0) || sampleToRead.numChannels <= 0)
        return;

    const int semitones = note - sampleToRead.rootNote;
    double r = std::exp2 (semitones / 12.0 + sampleToRead.fineTuneCents / 1200.0) * sampleToRead.sampleRate / outputRate;

    if (! (r > 0.0) || ! std::isfinite (r))
        return;

    // Far from the root the sound fades out with a raised cosine from 48 to 60 semitones.
    const double distance = std::abs (sampleToRead.fineTuneCents / 100.0 + semitones);

    if (distance >= 60.0)
        return;

    const double fadeValue = distance <= 48.0 ? 1.0 : (std::cos ((distance - 48.0) * std::numbers::pi / 12.0) + 1.0) / 2.0;

    int k = 0;

    for (; r > 2.0 && k < Sample::numLevels - 1; ++k)
        r *= 0.5;

    // Even the top level would have to be read faster than maxStep. Clamping the step would play
    // the note at a lower, wrong pitch, so the note stays silent instead.
    if (r > maxStep)
        return;

    step = r;
    taps = resampling::tapsForStep (step);
    rowLength = resampling::rowLength (taps);
    fade = (float) fadeValue;
    gain = sampleToRead.gain * fade;
    perSample = false;

    if (step > 1.0)
    {
        factor = std::min (step, 2.0);
        gain = (float) (sampleToRead.gain * fadeValue / factor);
        rows = nullptr;
        deltas = nullptr;
        phases = 0.0;

        if (juce::exactlyEqual (sampleToRead.kernels.outputRate, outputRate))
        {
            for (const auto& kernel : sampleToRead.kernels.entries)
            {
                if (kernel.taps == taps && std::abs (kernel.factor - factor) <= 1.0e-9 * factor)
                {
                    rows = kernel.coefficients.data();
                    deltas = kernel.deltas.data();
                    phases = StretchKernel::phases;
                    break;
                }
            }
        }

        perSample = rows == nullptr;
    }
    else
    {
        const auto& table = resampling::SincTable::get();
        factor = 1.0;
        rows = table.rows;
        deltas = table.deltas;
        phases = resampling::SincTable::phases;
    }

    const auto& lvl = sampleToRead.levels[(size_t) k];
    const int offset = lvl.pad - taps / 2 + 1;
    level = (uint8_t) k;
    readLeft = lvl.buffer.getReadPointer (0) + offset;
    readRight = sampleToRead.numChannels > 1 ? lvl.buffer.getReadPointer (1) + offset : nullptr;
    wrapPosition = lvl.wrapPosition;
    loopWhole = lvl.loopWhole;
    loopFraction = lvl.loopFraction;

    const double first = startFrame > 0.0 ? std::min (startFrame, (double) sampleToRead.loopStart) : 0.0;
    const double c = std::ldexp (first, -k);
    position = (int) c;
    fraction = c - position;

    sample = &sampleToRead;
}

void Head::read (float* left, float* right, int count) noexcept
{
    if (sample == nullptr)
    {
        std::fill (left, left + std::max (0, count), 0.0f);
        std::fill (right, right + std::max (0, count), 0.0f);
        return;
    }

    const Reader reader = readRight != nullptr ? readerFor<true> (*this) : readerFor<false> (*this);
    reader (*this, left, right, count);
}

void Head::skip (int count) noexcept
{
    const Advance advance (*this);
    Fraction both { fraction, fraction };

    for (int i = 0; i < count; ++i)
        advance (position, both);

    fraction = both[0];
}

double Head::sourceFrame() const noexcept
{
    return std::ldexp (position + fraction, level);
}
} // namespace velmo
