#include "engine/Head.h"

#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace velmo
{
namespace
{
constexpr int maxTaps = 64;

// Output samples ahead of the one being summed whose coefficient rows are fetched into the cache:
// of 2 to 16, 8 rendered 24 voices fastest.
constexpr int prefetchDistance = 8;

static_assert ((StretchKernel::phases & (StretchKernel::phases - 1)) == 0);
static_assert ((resampling::SincTable::phases & (resampling::SincTable::phases - 1)) == 0);

// Delta row for coefficients computed at the exact fraction: nothing to interpolate.
alignas (64) constexpr float zeroDeltas[maxTaps] {};

static_assert (resampling::rowLength (resampling::SincTable::taps) == resampling::SincTable::taps);

// Row lengths that readers are compiled for: 32 is the sinc table's, read at steps of at most 1;
// 40 to 64 are stretch kernels'.
constexpr bool isSincTableLength (int length) noexcept
{
    return length == resampling::SincTable::taps;
}

// Where a reader takes the coefficients of a sample from: computed for the sample; or a row
// interpolated towards the next by its delta row, stored (the sinc table) or worked out from the
// two rows, which lie side by side (stretch kernels).
enum class Rows
{
    computed,
    storedDeltas,
    neighbours
};

// Taps are summed `width` lanes at a time: eight (AVX) where the processor has AVX2 with FMA, else
// four (SSE). Vectors are only ever passed by reference: by value, a 32-byte vector would be
// passed differently by code compiled with and without AVX.
using Lanes8 = float __attribute__ ((vector_size (8 * sizeof (float))));
using Lanes4 = float __attribute__ ((vector_size (4 * sizeof (float))));

template <int width>
using Lanes = std::conditional_t<width == 8, Lanes8, Lanes4>;

template <typename Vector>
[[gnu::always_inline]] inline void load (Vector& vector, const float* from) noexcept
{
    std::memcpy (&vector, from, sizeof (Vector));
}

// A fraction carried in both lanes of a vector: the vector compare and blend let the carry pick
// the new fraction without a branch.
using Fraction = double __attribute__ ((vector_size (2 * sizeof (double))));

// One output sample's advance, jumping back whole loop lengths once past the wrap position.
// The sum t = fraction + step lies in [whole, whole + 2] for whole = floor (step) (whole + 2 only
// when it rounds up), so t minus floor (t) is t minus whole or minus whole + 1, both exact. The
// two are computed and the comparison picks one, so that the chain from one sample's fraction to
// the next is an add, a subtract and a blend, with no branch on the carry to mispredict; the
// position adds whole and the carry, off that chain.
//
// A head reading at most one level frame per output sample may take whole = 0 even for a step
// of exactly 1 (t then always carries), which spares the subtraction below: `atMostOne` says the
// head's step is known to be so.
//
// When t rounds up to whole + 2, the fraction comes out at one and must be settled (one taken
// off, the position moved on) before the next advance or read. `settledByCaller` leaves that to
// a caller that can tell it more cheaply from the row it reads, and settles at the end.
template <bool atMostOne = false, bool settledByCaller = false>
class Advance
{
public:
    // `scale` (a power of two) is the unit the fraction is carried in: 1 for the fraction itself,
    // or the kernel's phases, so that the fraction arrives as a row number and the blend between
    // rows without a multiply. Scaling by a power of two is exact, so both count the same.
    explicit Advance (const Head& head, double scale = 1.0) noexcept
        : step (head.step * scale), wholeValue (std::floor (head.step) * scale), nextWholeValue (wholeValue + scale),
          one (scale), wrapPosition (head.wrapPosition), loopFraction (head.loopFraction), loopWhole (head.loopWhole),
          checkFrom ((int) std::ceil (head.wrapPosition) - 1)
    {
    }

    template <typename Position>
    [[gnu::always_inline]] void operator() (Position& position, Fraction& fraction) const noexcept
    {
        const Fraction t = fraction + step;
        const auto carry = t >= (atMostOne ? one : nextWholeValue); // all bits set where true
        const Fraction below = atMostOne ? t : t - wholeValue, above = t - (atMostOne ? one : nextWholeValue);
        position += whole - carry[0]; // a carry's lanes hold -1
        fraction = carry ? above : below;

        if constexpr (! settledByCaller)
            settle (position, fraction);

        if (position >= checkFrom) [[unlikely]]
            wrap (position, fraction);
    }

    template <typename Position>
    [[gnu::always_inline]] void settle (Position& position, Fraction& fraction) const noexcept
    {
        if (fraction[0] >= one) [[unlikely]]
        {
            fraction -= one;
            ++position;
        }
    }

private:
    // An unsettled fraction of one still puts the position below checkFrom more than a frame
    // before the wrap position, so settling first changes nothing but the representation.
    template <typename Position>
    void wrap (Position& position, Fraction& scaledFraction) const noexcept
    {
        settle (position, scaledFraction);
        Fraction fraction = scaledFraction / one;

        while (position + fraction[0] >= wrapPosition)
        {
            fraction -= loopFraction;

            if (fraction[0] < 0.0)
            {
                // Less than half a step of a double below 0, the borrowed 1 would round the
                // fraction up to 1, and the next read would take the row past the last one.
                const Fraction raised = fraction + 1.0;

                if (raised[0] < 1.0)
                {
                    fraction = raised;
                    --position;
                }
                else
                {
                    fraction = Fraction {};
                }
            }

            position -= loopWhole;
        }

        scaledFraction = fraction * one;
    }

    double step, wholeValue, nextWholeValue, one, wrapPosition, loopFraction;
    int loopWhole;
    int whole = atMostOne ? 0 : (int) (wholeValue / one);

    // Below this position the head is more than a frame before the wrap position, wherever its
    // fraction lies, so the comparison in doubles can be skipped.
    int checkFrom;
};

// Lane sums over `vectors` vectors of (rows + blend x deltas) x level samples. The interpolated
// coefficients serve both channels. One chain of multiply-adds per channel: the samples of a
// group are independent of each other, so their chains overlap.
//
// With neighbouring rows, deltas points at the next row and each delta is worked out as the
// difference of the two: the same float subtraction that made the stored deltas, so the same
// values.
template <int width, bool stereo, bool neighbours>
[[gnu::always_inline]] inline void sumTaps (int vectors, const float* rows, const float* deltas, float blend,
                                            const float* left, const float* right, Lanes<width>& sumLeft,
                                            Lanes<width>& sumRight) noexcept
{
    using Vector = Lanes<width>;

    for (int v = 0; v < vectors; ++v)
    {
        Vector row, delta, x;
        load (row, rows + v * width);
        load (delta, deltas + v * width);

        if constexpr (neighbours)
            delta -= row;

        const Vector w = row + blend * delta;
        load (x, left + v * width);
        sumLeft = v == 0 ? w * x : sumLeft + w * x;

        if constexpr (stereo)
        {
            load (x, right + v * width);
            sumRight = v == 0 ? w * x : sumRight + w * x;
        }
    }
}

// Adds neighbouring lanes within each group of four: a's pairs, then b's, in each group.
[[gnu::always_inline]] inline void neighbours (const Lanes8& a, const Lanes8& b, Lanes8& sum) noexcept
{
    sum = __builtin_shufflevector (a, b, 0, 2, 8, 10, 4, 6, 12, 14) + __builtin_shufflevector (a, b, 1, 3, 9, 11, 5, 7, 13, 15);
}

[[gnu::always_inline]] inline void neighbours (const Lanes4& a, const Lanes4& b, Lanes4& sum) noexcept
{
    sum = __builtin_shufflevector (a, b, 0, 2, 4, 6) + __builtin_shufflevector (a, b, 1, 3, 5, 7);
}

// The two halves of eight lanes added: the totals of groups of four lanes in lanes 0..3 and 4..7
// become the totals of eight samples.
[[gnu::always_inline]] inline void halves (const Lanes8& low, const Lanes8& high, Lanes8& out) noexcept
{
    out = __builtin_shufflevector (low, high, 0, 1, 2, 3, 8, 9, 10, 11) + __builtin_shufflevector (low, high, 4, 5, 6, 7, 12, 13, 14, 15);
}

template <typename Vector>
[[gnu::always_inline]] inline void store (const Vector& vector, float* to, int count) noexcept
{
    if ((size_t) count * sizeof (float) == sizeof (Vector))
        std::memcpy (to, &vector, sizeof (Vector));
    else
        std::memcpy (to, &vector, (size_t) count * sizeof (float));
}

// Reads a head's output samples, `width` at a time. Coefficients come from the head's rows
// interpolated towards the next row, or, on the slow path for heads without a matching kernel,
// are computed for every output sample into a row on the stack. `fixedLength` is the row length
// when known at compile time (0: the head's); rows lie that far apart.
//
// Each sample's lane sums are folded into its group's totals as soon as its neighbour's are
// there (adding neighbouring lanes of two samples, then of two pairs), so that the sums stay in
// registers instead of going through the stack. Everything is inlined into the reading function,
// which alone carries the instruction set the vectors are compiled for.
template <int width, bool stereo, Rows source, int fixedLength>
class SampleReader
{
    static constexpr bool computeCoefficients = source == Rows::computed;

public:
    using Vector = Lanes<width>;

    [[gnu::always_inline]] explicit SampleReader (Head& headToRead) noexcept
        : head (headToRead), scale (computeCoefficients ? 1.0 : headToRead.phases), phases ((std::ptrdiff_t) scale),
          advance (headToRead, scale),
          rows (headToRead.rows), deltas (headToRead.deltas), readLeft (headToRead.readLeft),
          readRight (headToRead.readRight), gain (headToRead.gain),
          length (fixedLength > 0 ? fixedLength : headToRead.rowLength),
          stride (fixedLength > 0 ? fixedLength : headToRead.rowStride), position (headToRead.position),
          fraction { headToRead.fraction * scale, headToRead.fraction * scale }
    {
    }

    [[gnu::always_inline]] void read (float* left, float* right, int count) noexcept
    {
        // Whole groups get their own copy of the group's code, in which no sample needs to ask
        // whether it lies past the end.
        int first = 0;

        for (; first + width <= count; first += width)
            readGroup (left + first, right + first, width);

        if (first < count)
            readGroup (left + first, right + first, count - first);

        advance.settle (position, fraction);
        head.position = (int) position;
        head.fraction = fraction[0] / scale;
    }

private:
    // Output samples 0..group-1 of a group of at most `width`.
    [[gnu::always_inline]] void readGroup (float* left, float* right, int group) noexcept
    {
        Vector outLeft, outRight;

        if constexpr (width == 8)
        {
            Vector lowLeft, lowRight, highLeft, highRight;
            quad (0, group, lowLeft, lowRight);
            quad (4, group, highLeft, highRight);
            halves (lowLeft, highLeft, outLeft);

            if constexpr (stereo)
                halves (lowRight, highRight, outRight);
        }
        else
        {
            quad (0, group, outLeft, outRight);
        }

        outLeft *= gain;
        store (outLeft, left, group);

        if constexpr (stereo)
        {
            outRight *= gain;
            store (outRight, right, group);
        }
        else
        {
            store (outLeft, right, group);
        }
    }

    // The totals of samples s..s+3 of a group of `group` samples, in each group of four lanes.
    [[gnu::always_inline]] void quad (int s, int group, Vector& totalLeft, Vector& totalRight) noexcept
    {
        Vector left0, right0, left1, right1, abLeft, abRight, cdLeft, cdRight;
        sums (s, group, left0, right0);
        sums (s + 1, group, left1, right1);
        neighbours (left0, left1, abLeft);

        if constexpr (stereo)
            neighbours (right0, right1, abRight);

        sums (s + 2, group, left0, right0);
        sums (s + 3, group, left1, right1);
        neighbours (left0, left1, cdLeft);
        neighbours (abLeft, cdLeft, totalLeft);

        if constexpr (stereo)
        {
            neighbours (right0, right1, cdRight);
            neighbours (abRight, cdRight, totalRight);
        }
    }

    // The lane sums of sample s of the group, advancing the head; zero past the group's end.
    [[gnu::always_inline]] void sums (int s, int group, Vector& sumLeft, Vector& sumRight) noexcept
    {
        if (s >= group)
        {
            sumLeft = sumRight = Vector {};
            return;
        }

        const float* coefficients;
        const float* coefficientDeltas;
        float blend;

        if constexpr (computeCoefficients)
        {
            resampling::stretchedCoefficients (head.factor, head.taps, fraction[0], scratch);
            coefficients = scratch;
            coefficientDeltas = zeroDeltas;
            blend = 0.0f;
        }
        else
        {
            auto row = (std::ptrdiff_t) fraction[0];

            if (row >= phases) [[unlikely]] // the fraction came out at one
            {
                advance.settle (position, fraction);
                row = 0;
            }

            const double g = fraction[0]; // in rows
            coefficients = rows + row * stride;
            coefficientDeltas = source == Rows::neighbours ? coefficients + stride : deltas + row * stride;
            blend = (float) (g - std::floor (g));
        }

        // Advancing before the sums starts the next sample's chain of advances ahead of this
        // sample's multiplies in the processor's queues.
        const auto at = position;
        advance (position, fraction);

        if constexpr (source == Rows::neighbours)
            prefetchRows();

        sumTaps<width, stereo, source == Rows::neighbours> (length / width, coefficients, coefficientDeltas, blend,
                                                            readLeft + at, stereo ? readRight + at : nullptr, sumLeft,
                                                            sumRight);
    }

    // Asks for the two rows of the sample prefetchDistance samples ahead. A head's stretch
    // kernel (80 to 130 kB) rarely stays in the core's own caches while other voices play, and
    // the row a sample needs is known from the fraction long before its sums start. The shared
    // sinc table (64 kB) stays close at hand, and there the prefetches cost more than they save.
    // The fraction moves on by the step's fractional part each sample; phases is a power of two,
    // so the mask folds it back into the rows. A loop wrap in between only sends a few
    // prefetches to other rows.
    [[gnu::always_inline]] void prefetchRows() const noexcept
    {
        const auto row = (std::ptrdiff_t) (fraction[0] + aheadRows) & (phases - 1);
        const auto* both = (const char*) (rows + row * stride);

        for (int line = 0; line < 2 * length * (int) sizeof (float); line += 64)
            __builtin_prefetch (both + line);
    }

    // The head's fields in locals: the compiler cannot tell that stores to the output leave the
    // head alone, and would load them again for every sample.
    Head& head;
    const double scale;
    const std::ptrdiff_t phases;
    // Table readers settle the fraction themselves: it came out at one when its row is `phases`.
    const Advance<isSincTableLength (fixedLength), ! computeCoefficients> advance;
    const float* const rows;
    const float* const deltas;
    const float* const readLeft;
    const float* const readRight;
    const float gain;
    const double aheadRows = (prefetchDistance - 1) * (head.step - std::floor (head.step)) * scale;
    const int length;
    const int stride;
    std::ptrdiff_t position; // as wide as a pointer, for the read pointers
    Fraction fraction; // in units of 1 / scale
    alignas (64) float scratch[computeCoefficients ? maxTaps : 1] {}; // the taps past head.taps stay 0
};

template <bool stereo, Rows source, int fixedLength>
VELMO_WIDE_VECTORS void readWide (Head& head, float* left, float* right, int count) noexcept
{
    SampleReader<8, stereo, source, fixedLength> (head).read (left, right, count);
}

template <bool stereo, Rows source, int fixedLength>
void readNarrow (Head& head, float* left, float* right, int count) noexcept
{
    SampleReader<4, stereo, source, fixedLength> (head).read (left, right, count);
}

using Reader = Head::Reader;

template <bool stereo, Rows source, int fixedLength>
Reader reader (bool wide) noexcept
{
    return wide ? readWide<stereo, source, fixedLength> : readNarrow<stereo, source, fixedLength>;
}

// The reader for a head. Table rows hold 32 to 64 floats, and knowing how many at compile time
// lets the tap sums of a sample run without a loop.
template <bool stereo>
Reader readerFor (const Head& head) noexcept
{
    static const bool wide = wideVectors();

    if (head.perSample)
        return reader<stereo, Rows::computed, 0> (wide);

    // The sinc table stores its delta rows; a stretch kernel's are worked out from its rows.
    const Rows source = head.deltas != nullptr ? Rows::storedDeltas : Rows::neighbours;

    if (head.rowStride != head.rowLength)
        return source == Rows::storedDeltas ? reader<stereo, Rows::storedDeltas, 0> (wide) : reader<stereo, Rows::neighbours, 0> (wide);

    switch (head.rowLength)
    {
        case 32: return reader<stereo, Rows::storedDeltas, 32> (wide);
        case 40: return reader<stereo, Rows::neighbours, 40> (wide);
        case 48: return reader<stereo, Rows::neighbours, 48> (wide);
        case 56: return reader<stereo, Rows::neighbours, 56> (wide);
        case 64: return reader<stereo, Rows::neighbours, 64> (wide);
        default: return source == Rows::storedDeltas ? reader<stereo, Rows::storedDeltas, 0> (wide) : reader<stereo, Rows::neighbours, 0> (wide);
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
        rowStride = 0;
        phases = 0.0;

        if (juce::exactlyEqual (sampleToRead.kernels.outputRate, outputRate))
        {
            for (const auto& kernel : sampleToRead.kernels.entries)
            {
                if (kernel.taps == taps && std::abs (kernel.factor - factor) <= 1.0e-9 * factor)
                {
                    rows = kernel.coefficients (0);
                    deltas = nullptr; // worked out from the neighbouring rows
                    rowStride = kernel.rowStride();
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
        rowStride = rowLength;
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

    reader = readRight != nullptr ? readerFor<true> (*this) : readerFor<false> (*this);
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

    reader (*this, left, right, count);
}

void Head::skip (int count) noexcept
{
    const Advance<> advance (*this);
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
