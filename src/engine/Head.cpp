#include "engine/Head.h"

#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmo
{
namespace
{
constexpr int maxTaps = 64;

// Delta row for coefficients computed at the exact fraction: nothing to interpolate.
alignas (64) constexpr float zeroDeltas[maxTaps] {};

constexpr int lanes = resampling::rowLanes;
static_assert (resampling::rowLength (resampling::SincTable::taps) == resampling::SincTable::taps);

// Adds eight taps of the kernel rows + f x deltas into the lane sums. The lane loop must stay a
// loop: g++ then vectorises it across the lanes, whereas unrolled early it would vectorise across
// taps and shuffle every load.
template <bool stereo>
inline void accumulate (const float* rows, const float* deltas, float f, const float* left, const float* right,
                        float* sumLeft, float* sumRight) noexcept
{
#pragma GCC unroll 1
    for (int l = 0; l < lanes; ++l)
    {
        const float w = rows[l] + f * deltas[l];
        sumLeft[l] += w * left[l];

        if constexpr (stereo)
            sumRight[l] += w * right[l];
    }
}

// Sums the kernel over a row of `length` coefficients (a multiple of the lanes), eight lanes at a
// time. Every row has the same length, so the lane sums live in vector registers throughout.
template <bool stereo>
inline void convolve (const float* rows, const float* deltas, float f, const float* left, const float* right,
                      int length, float& outLeft, float& outRight) noexcept
{
    float sumLeft[lanes] {}, sumRight[lanes] {};

    for (int k = 0; k < length; k += lanes)
        accumulate<stereo> (rows + k, deltas + k, f, left + k, stereo ? right + k : nullptr, sumLeft, sumRight);

    auto total = [] (float* s)
    {
        for (int l = 0; l < lanes / 2; ++l)
            s[l] += s[l + lanes / 2];

        return (s[0] + s[2]) + (s[1] + s[3]);
    };

    outLeft = total (sumLeft);
    outRight = stereo ? total (sumRight) : outLeft;
}

// One output sample's advance, jumping back whole loop lengths once past the wrap position.
// fraction + step lies in [whole, whole + 2) for whole = floor (step), so floor of the sum is
// whole plus one comparison, and both subtractions below are exact: the same values as taking
// the floor of the sum, without a round trip through an integer on the fraction's chain.
class Advance
{
public:
    explicit Advance (const Head& head) noexcept
        : step (head.step), whole ((int) head.step), wholeValue (whole), wrapPosition (head.wrapPosition),
          loopFraction (head.loopFraction), loopWhole (head.loopWhole)
    {
    }

    void operator() (int& position, double& fraction) const noexcept
    {
        const double t = fraction + step;
        const bool carry = t >= wholeValue + 1.0;
        position += whole + (carry ? 1 : 0);
        fraction = (t - wholeValue) - (carry ? 1.0 : 0.0);

        if (fraction >= 1.0) // the sum rounded up to whole + 2
        {
            fraction -= 1.0;
            ++position;
        }

        while (position + fraction >= wrapPosition)
        {
            fraction -= loopFraction;

            if (fraction < 0.0)
            {
                fraction += 1.0;
                --position;
            }

            position -= loopWhole;
        }
    }

private:
    double step;
    int whole;
    double wholeValue, wrapPosition, loopFraction;
    int loopWhole;
};

// Reads `count` output samples. Coefficients come from the head's rows interpolated with their
// delta rows, or, on the slow path for heads without a matching kernel, are computed for every
// output sample into a row on the stack.
template <bool stereo, bool computeCoefficients>
VELMO_VECTOR_CLONES
void readSamples (Head& head, float* left, float* right, int count) noexcept
{
    const Advance advance (head);
    alignas (64) float scratch[maxTaps] {}; // the taps past head.taps stay 0
    const int taps = head.taps;
    const int length = head.rowLength;
    const float gain = head.gain;
    int position = head.position;
    double fraction = head.fraction;

    for (int i = 0; i < count; ++i)
    {
        const float* rows;
        const float* deltas;
        float f;

        if constexpr (computeCoefficients)
        {
            resampling::stretchedCoefficients (head.factor, taps, fraction, scratch);
            rows = scratch;
            deltas = zeroDeltas;
            f = 0.0f;
        }
        else
        {
            const double g = fraction * head.phases;
            const int row = (int) g;
            rows = head.rows + row * length;
            deltas = head.deltas + row * length;
            f = (float) (g - row);
        }

        float l, r;
        convolve<stereo> (rows, deltas, f, head.readLeft + position, stereo ? head.readRight + position : nullptr,
                          length, l, r);
        left[i] = gain * l;
        right[i] = gain * r;
        advance (position, fraction);
    }

    head.position = position;
    head.fraction = fraction;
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

    const bool stereo = readRight != nullptr;

    if (perSample)
        stereo ? readSamples<true, true> (*this, left, right, count) : readSamples<false, true> (*this, left, right, count);
    else
        stereo ? readSamples<true, false> (*this, left, right, count) : readSamples<false, false> (*this, left, right, count);
}

void Head::skip (int count) noexcept
{
    const Advance advance (*this);

    for (int i = 0; i < count; ++i)
        advance (position, fraction);
}

double Head::sourceFrame() const noexcept
{
    return std::ldexp (position + fraction, level);
}
} // namespace velmo
