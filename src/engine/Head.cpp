#include "engine/Head.h"

#include "engine/Resampling.h"
#include "engine/Sample.h"

#include <cmath>
#include <numbers>

namespace velmo
{
namespace
{
constexpr int maxTaps = 64;

// Delta row for coefficients computed at the exact fraction: nothing to interpolate.
alignas (64) constexpr float zeroDeltas[maxTaps] {};

// Sums the kernel over `taps` level samples (a multiple of 4) with the coefficients
// rows + f x deltas, eight lanes at a time so the compiler keeps them in vector registers.
template <bool stereo>
inline void convolve (const float* rows, const float* deltas, float f, const float* left, const float* right,
                      int taps, float& outLeft, float& outRight) noexcept
{
    constexpr int lanes = 8;
    float sumLeft[lanes] {}, sumRight[lanes] {};
    int k = 0;

    for (; k + lanes <= taps; k += lanes)
    {
        for (int l = 0; l < lanes; ++l)
        {
            const float w = rows[k + l] + f * deltas[k + l];
            sumLeft[l] += w * left[k + l];

            if constexpr (stereo)
                sumRight[l] += w * right[k + l];
        }
    }

    if (k < taps)
    {
        for (int l = 0; l < lanes / 2; ++l)
        {
            const float w = rows[k + l] + f * deltas[k + l];
            sumLeft[l] += w * left[k + l];

            if constexpr (stereo)
                sumRight[l] += w * right[k + l];
        }
    }

    auto total = [] (const float* s)
    { return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7])); };

    outLeft = total (sumLeft);
    outRight = stereo ? total (sumRight) : outLeft;
}

// One output sample's advance, jumping back whole loop lengths once past the wrap position.
struct Advance
{
    double step, wrapPosition, loopFraction;
    int loopWhole;

    void operator() (int& position, double& fraction) const noexcept
    {
        const double t = fraction + step; // below 2^31, so truncation is floor
        const int whole = (int) t;
        position += whole;
        fraction = t - whole;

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
};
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

    // Reading the top level any faster would need a step the kernels cannot cover; clamping it
    // would play the note at a wrong pitch, so it stays silent instead.
    if (r > maxStep)
        return;

    step = r;
    taps = resampling::tapsForStep (step);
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

template <bool stereo, bool computeCoefficients>
void Head::readWith (float* left, float* right, int count) noexcept
{
    const Advance advance { step, wrapPosition, loopFraction, loopWhole };
    alignas (64) float scratch[maxTaps];
    int pos = position;
    double frac = fraction;

    for (int i = 0; i < count; ++i)
    {
        const float* r;
        const float* d;
        float f;

        if constexpr (computeCoefficients)
        {
            resampling::stretchedCoefficients (factor, taps, frac, scratch);
            r = scratch;
            d = zeroDeltas;
            f = 0.0f;
        }
        else
        {
            const double g = frac * phases;
            const int row = (int) g;
            r = rows + row * taps;
            d = deltas + row * taps;
            f = (float) (g - row);
        }

        float l, rr;
        convolve<stereo> (r, d, f, readLeft + pos, stereo ? readRight + pos : nullptr, taps, l, rr);
        left[i] = gain * l;
        right[i] = gain * rr;
        advance (pos, frac);
    }

    position = pos;
    fraction = frac;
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
        stereo ? readWith<true, true> (left, right, count) : readWith<false, true> (left, right, count);
    else
        stereo ? readWith<true, false> (left, right, count) : readWith<false, false> (left, right, count);
}

void Head::skip (int count) noexcept
{
    const Advance advance { step, wrapPosition, loopFraction, loopWhole };

    for (int i = 0; i < count; ++i)
        advance (position, fraction);
}

double Head::sourceFrame() const noexcept
{
    return std::ldexp (position + fraction, level);
}
} // namespace velmo
