#include "engine/Drive.h"

#include <algorithm>
#include <cmath>

namespace velmo
{
namespace
{
// ln cosh x, written so that it neither overflows nor loses precision for large |x|.
inline double logCosh (double x) noexcept
{
    const double a = std::abs (x);
    return a + std::log1p (std::exp (-2.0 * a)) - 0.6931471805599453;
}

// Mean of tanh between the previous and the current input: the difference of the
// antiderivative, or tanh of the midpoint where the two are too close to divide.
inline double clip (double x, double previous) noexcept
{
    const double difference = x - previous;

    if (std::abs (difference) < 1.0e-6)
        return std::tanh ((x + previous) * 0.5);

    return (logCosh (x) - logCosh (previous)) / difference;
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

void Drive::process (float* left, float* right, const float* gain, const float* mix, int count) noexcept
{
    if (count <= 0)
        return;

    if (std::none_of (mix, mix + count, [] (float m) { return m > 0.0f; }))
    {
        previousLeft = (double) gain[count - 1] * left[count - 1];
        previousRight = (double) gain[count - 1] * right[count - 1];
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        const double g = std::max (1.0, (double) gain[i]);
        const double inL = left[i];
        const double inR = right[i];
        const double xL = g * inL;
        const double xR = g * inR;
        const double yL = clip (xL, previousLeft) / g;
        const double yR = clip (xR, previousRight) / g;

        meanSquareIn += ((inL * inL + inR * inR) * 0.5 - meanSquareIn) * coefficient;
        meanSquareOut += ((yL * yL + yR * yR) * 0.5 - meanSquareOut) * coefficient;
        const double makeUp = std::clamp (std::sqrt ((meanSquareIn + 1.0e-20) / (meanSquareOut + 1.0e-20)), 1.0, g);

        left[i] = (float) ((yL * makeUp - inL) * mix[i] + inL);
        right[i] = (float) ((yR * makeUp - inR) * mix[i] + inR);
        previousLeft = xL;
        previousRight = xR;
    }
}
} // namespace velmo
