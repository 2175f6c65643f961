#include "engine/Drive.h"

#include "engine/SpanChecks.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// The clipper's output is the mean of tanh between the previous and the current driven input,
// (ln cosh x − ln cosh p) / (x − p). With 2m = x + p and 2h = x − p,
//     ln cosh x − ln cosh p = ln(cosh(m + h) / cosh(m − h)) = sign(m h) ln(1 + w),
//     w = (1 − e^(−2|m|)) (1 − e^(−2|h|)) / (e^(−2|m|) + e^(−2|h|)).
// Every factor of w is positive and keeps its relative precision, so the mean keeps float
// precision (within 4e-7 of it) for steps of any size down to equal inputs, where a difference
// of ln cosh values would cancel and where a threshold used to switch to tanh of the midpoint.
// It is worked out in float, in loops over stack arrays that g++ vectorises. A ?: or min/max
// followed by arithmetic on its result gets split into branches there, which stops that, so the
// limits are only stored by the loop that applies them.
namespace velmo
{
namespace
{
// e^(−86) is still a normal float. Held at 86, one exponential changes the sum
// e^(−2|m|) + e^(−2|h|) by less than 3e-10 of it as long as the other exponent is at most 64;
// pairs with both beyond that take the double formula.
constexpr float largestExponent = 86.0f;
constexpr float largestShapedExponent = 64.0f;

// Steps below this count as this: the mean over the slightly wider span around the midpoint
// differs from the exact one by less than 1e-19, and 1 − e^(−step) stays a normal float.
constexpr float smallestStep = 1.0e-9f;

// e^(−a) and 1 − e^(−a) for a in 0..largestExponent, each within about 1e-7 of itself.
struct Decay
{
    float value;
    float complement;
};

inline Decay decay (float a) noexcept
{
    // a = k ln 2 − r with r within ±0.347; the sum with 1.5 * 2^23 keeps k in its low bits.
    constexpr float roundingShift = 12582912.0f;
    const float shifted = a * 1.44269504f + roundingShift;
    const float k = shifted - roundingShift;
    const float r = (k * 0.693359375f - a) + k * -2.12194440e-4f; // ln 2 in two parts

    // e^r − 1 = r q(r), q fitted to within 1.1e-8 of its own value.
    float q = 0.0013888873f;
    q = q * r + 0.0083692750f;
    q = q * r + 0.041667142f;
    q = q * r + 0.16666504f;
    q = q * r + 0.49999998f;
    q = q * r + 1.0000000f;
    const float scaledRise = r * q;

    // 2^−k written into the exponent field (k within 0..125).
    const auto power = std::bit_cast<float> ((0x4b40007fu - std::bit_cast<std::uint32_t> (shifted)) << 23);
    const float powerRise = power * scaledRise;
    return { power + powerRise, (1.0f - power) - powerRise };
}

// ln(1 + a / b) for a >= 0 and b > 0 (normal floats), within about 2e-7 of itself.
inline float log1pRatio (float a, float b) noexcept
{
    // 1 + a / b = 2^k (1 + f) with 1 + f within 1..2, k read off the binary exponents and
    // mantissas of a + b and b. Then ln(1 + f) = 2 atanh s with
    //     s = f / (2 + f) = (a − (2^k − 1) b) / (a + (2^k + 1) b)
    // within 0..1/3, taken from a and b rather than from the rounded sum: where k is 0,
    // s = a / (a + 2b) keeps the relative precision of small ratios.
    const auto sumBits = std::bit_cast<std::int32_t> (a + b);
    const auto bBits = std::bit_cast<std::int32_t> (b);
    const auto k = (sumBits >> 23) - (bBits >> 23) - ((sumBits & 0x7fffff) < (bBits & 0x7fffff) ? 1 : 0);
    const auto power = std::bit_cast<float> ((127 + k) << 23);
    const float s = (a - (power - 1.0f) * b) / (a + (power + 1.0f) * b);

    // 2 atanh s = 2s (1 + z Q(z)) with z = s², Q fitted to within 4.3e-7 of itself.
    const float z = s * s;
    const float q = z * (0.33333322f + z * (0.20003713f + z * (0.14118438f + z * 0.13430386f)));
    return (float) k * 0.693147182f + (2.0f * s + 2.0f * s * q);
}

// The mean squares are the one recursion, m += (power − m) c, kept in double: with c near 1e-4
// float would lose most of its digits. Written as m = m d + c power with d = 1 − c, two samples
// at a time, m2 = m0 d² + (c p1 d + c p2), so that the dependent chain is one multiply and one
// add per two samples. Each power is replaced by the mean square after it.
inline void smoothPowers (double& meanSquareIn, double& meanSquareOut, double c, float* in, float* out, int count) noexcept
{
    const double d = 1.0 - c;
    const double d2 = d * d;
    double squareIn = meanSquareIn, squareOut = meanSquareOut;
    int i = 0;

    for (; i + 1 < count; i += 2)
    {
        const double in1 = c * in[i], in2 = c * in[i + 1];
        const double out1 = c * out[i], out2 = c * out[i + 1];
        in[i] = (float) (squareIn * d + in1);
        out[i] = (float) (squareOut * d + out1);
        squareIn = squareIn * d2 + (in1 * d + in2);
        squareOut = squareOut * d2 + (out1 * d + out2);
        in[i + 1] = (float) squareIn;
        out[i + 1] = (float) squareOut;
    }

    if (i < count)
    {
        squareIn = squareIn * d + c * in[i];
        squareOut = squareOut * d + c * out[i];
        in[i] = (float) squareIn;
        out[i] = (float) squareOut;
    }

    meanSquareIn = squareIn;
    meanSquareOut = squareOut;
}

// ln cosh x, for the rare pairs beyond the float range.
double logCosh (double x) noexcept
{
    const double a = std::abs (x);
    return a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453;
}
} // namespace

void Drive::prepare (double sampleRate) noexcept
{
    coefficient = sampleRate > 0.0 ? 1.0 - std::exp (-1.0 / (0.2 * sampleRate)) : 1.0;
    reset();
}

void Drive::reset() noexcept
{
    previousLeft = previousRight = 0.0;
    meanSquareIn = meanSquareOut = 0.0;
}

VELMO_VECTOR_CLONES void Drive::process (float* left, float* right, const float* gain, const float* mix, int count) noexcept
{
    if (count <= 0)
        return;

    if (! anyAbove (mix, count, 0.0f))
    {
        previousLeft = (double) gain[count - 1] * left[count - 1];
        previousRight = (double) gain[count - 1] * right[count - 1];
        return;
    }

    for (int start = 0; start < count; start += pieceLength)
        processPiece (left + start, right + start, gain + start, mix + start, std::min (pieceLength, count - start));
}

// With AVX2 the loops take eight floats at a time.
VELMO_VECTOR_CLONES
void Drive::processPiece (float* left, float* right, const float* gain, const float* mix, int count) noexcept
{
    // Both channels in one run of pairs of driven inputs (from, to): pairs 0..count − 1 are the
    // left samples, pairs count..2 count − 1 the right ones.
    constexpr int maxPairs = 2 * pieceLength;
    const int pairs = 2 * count;
    float limitedGain[pieceLength], pairGain[maxPairs], from[maxPairs + 1], to[maxPairs];
    float centre[maxPairs], level[maxPairs], width[maxPairs], span[maxPairs];
    float middleValue[maxPairs], middleComplement[maxPairs], above[maxPairs], below[maxPairs], mean[maxPairs];
    float yL[pieceLength], yR[pieceLength], squareIn[pieceLength], squareOut[pieceLength];

    for (int i = 0; i < count; ++i)
        limitedGain[i] = std::max (1.0f, gain[i]);

    for (int i = 0; i < count; ++i)
    {
        to[i] = from[i + 1] = limitedGain[i] * left[i];
        to[count + i] = from[count + i + 1] = limitedGain[i] * right[i];
        pairGain[i] = pairGain[count + i] = limitedGain[i];
    }

    from[0] = (float) previousLeft;
    from[count] = (float) previousRight;

    int beyondShaping = 0;

    for (int j = 0; j < pairs; ++j)
    {
        centre[j] = to[j] + from[j];
        level[j] = std::min (std::abs (centre[j]), largestExponent);
        width[j] = std::max (std::abs (to[j] - from[j]), smallestStep);
        span[j] = std::min (width[j], largestExponent);
        beyondShaping += std::min (level[j], span[j]) > largestShapedExponent ? 1 : 0;
    }

    // w = above / below. Three loops rather than one: each is short enough for the processor to
    // overlap many of its iterations.
    for (int j = 0; j < pairs; ++j)
    {
        const auto middle = decay (level[j]);
        middleValue[j] = middle.value;
        middleComplement[j] = middle.complement;
    }

    for (int j = 0; j < pairs; ++j)
    {
        const auto half = decay (span[j]);
        above[j] = middleComplement[j] * half.complement;
        below[j] = middleValue[j] + half.value;
    }

    for (int j = 0; j < pairs; ++j)
        mean[j] = log1pRatio (above[j], below[j]) / (width[j] * pairGain[j]);

    if (beyondShaping > 0)
    {
        for (int j = 0; j < pairs; ++j)
            if (std::min (level[j], span[j]) > largestShapedExponent)
                mean[j] = (float) ((logCosh (to[j]) - logCosh (from[j])) / ((double) to[j] - from[j]) / pairGain[j]);
    }

    for (int i = 0; i < count; ++i)
    {
        yL[i] = std::copysign (mean[i], centre[i]);
        yR[i] = std::copysign (mean[count + i], centre[count + i]);
        squareIn[i] = (left[i] * left[i] + right[i] * right[i]) * 0.5f;
        squareOut[i] = (yL[i] * yL[i] + yR[i] * yR[i]) * 0.5f;
    }

    smoothPowers (meanSquareIn, meanSquareOut, coefficient, squareIn, squareOut, count);

    // Make-up gain sqrt(r): Newton steps on 1 / sqrt r from a first guess read off the exponent
    // (within 3.5%) reach float precision in three steps and vectorise, where the library square
    // root, which may set errno, does not.
    for (int i = 0; i < count; ++i)
    {
        const float ratio = (squareIn[i] + 1.0e-20f) / (squareOut[i] + 1.0e-20f);
        const float halfRatio = 0.5f * ratio;
        auto z = std::bit_cast<float> (0x5f375a86u - (std::bit_cast<std::uint32_t> (ratio) >> 1));

        for (int step = 0; step < 3; ++step)
            z *= 1.5f - halfRatio * z * z;

        squareIn[i] = std::min (std::max (ratio * z, 1.0f), limitedGain[i]);
    }

    previousLeft = (double) limitedGain[count - 1] * left[count - 1];
    previousRight = (double) limitedGain[count - 1] * right[count - 1];

    for (int i = 0; i < count; ++i)
    {
        left[i] = (yL[i] * squareIn[i] - left[i]) * mix[i] + left[i];
        right[i] = (yR[i] * squareIn[i] - right[i]) * mix[i] + right[i];
    }
}
} // namespace velmo
