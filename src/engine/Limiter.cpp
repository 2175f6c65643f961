/*
 * Each input sample's peak becomes a gain candidate of at most 1, and the smallest in the
 * look-ahead window drives a gain that falls at once and recovers gradually. The mean of the
 * latest gains then scales the sample leaving the delay. Both channels share that gain, and
 * prepare must have sized the buffers first.
 */
#include "engine/Limiter.h"

#include "engine/ControlMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace velmo
{
void Limiter::prepare (double sampleRate)
{
    const auto rate = controlMath::usableRate (sampleRate);
    lookahead = (int) std::max (0L, std::lround (0.001 * rate));
    // At 48 kHz this is 5. Beyond lookahead + 1, the mean would still hold gains from before a
    // peak entered when that peak leaves the delay.
    meanLength = (int) juce::jlimit (1L, (long) lookahead + 1, std::lround (0.000098 * rate));
    releaseCoefficient = 1.0 - std::exp (-1.0 / (0.3 * rate));

    delayLeft.allocate (lookahead);
    delayRight.allocate (lookahead);
    windowValues.assign ((size_t) lookahead + 1, 1.0);
    windowStamps.assign ((size_t) lookahead + 1, 0);
    meanBuffer.assign ((size_t) meanLength, 1.0);
    reset();
}

void Limiter::reset() noexcept
{
    delayLeft.clear();
    delayRight.clear();
    windowHead = windowCount = 0;
    sampleNumber = 0;
    gain = 1.0;
    std::fill (meanBuffer.begin(), meanBuffer.end(), 1.0);
    meanIndex = 0;
    run = meanLength;
}

double Limiter::slidingMinimum (double candidate) noexcept
{
    const auto capacity = lookahead + 1;
    const auto at = [this, capacity] (int offset) { return (windowHead + offset) % capacity; };

    // With a look-ahead of 48, sample 100 keeps stamps 52 to 100: 49 entries, the ring's full
    // capacity.
    while (windowCount > 0 && windowStamps[(size_t) windowHead] < sampleNumber - lookahead)
    {
        windowHead = at (1);
        --windowCount;
    }
    // An older candidate that is no smaller can't be the minimum again, because the new one
    // outlives it.
    while (windowCount > 0 && windowValues[(size_t) at (windowCount - 1)] >= candidate)
        --windowCount;

    const auto back = (size_t) at (windowCount++);
    windowValues[back] = candidate;
    windowStamps[back] = sampleNumber++;
    return windowValues[(size_t) windowHead];
}

double Limiter::smoothedGain() noexcept
{
    meanBuffer[(size_t) meanIndex] = gain;
    meanIndex = (meanIndex + 1) % meanLength;
    // A full run means that the buffer holds only 1s, so the sum can be skipped and the result is
    // exactly 1.
    run = gain >= 1.0 ? std::min (run + 1, meanLength) : 0;
    if (run >= meanLength)
        return 1.0;

    double sum = 0.0;
    for (auto value : meanBuffer)
        sum += value;
    return sum / meanLength;
}

void Limiter::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || windowValues.empty() || numSamples <= 0)
        return;

    // Writes the zero back into the block, so a non-finite sample reaches neither the gain nor the
    // delay.
    const auto clean = [] (float& x) {
        if (! std::isfinite (x))
            x = 0.0f;
        return std::abs (x);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inputPeak = right != nullptr ? std::max (clean (left[i]), clean (right[i]))
                                                : clean (left[i]);
        // A peak of 2 gives 0.5; peaks up to 1 need no reduction, and silence never divides by
        // zero.
        const auto minimum = slidingMinimum (inputPeak > 1.0f ? 1.0 / inputPeak : 1.0);

        if (minimum < gain)
        {
            gain = minimum;
        }
        else
        {
            // Moves only part of the way, so the gain never passes the minimum; the snap below
            // lets it arrive exactly, which the run count relies on.
            gain += (minimum - gain) * releaseCoefficient;
            if (minimum - gain < 1.0e-6)
                gain = minimum;
        }
        const auto applied = smoothedGain();

        const auto delayed = [this, applied] (DelayRing& line, float input) {
            auto d = input;
            if (lookahead > 0)
            {
                d = line.at (lookahead); // the oldest frame: written lookahead samples ago
                line.put (input);
                line.advance();
            }
            // The clamp catches rounding just past full scale; at gain 1 the delayed sample passes
            // unchanged.
            return applied < 1.0 ? (float) juce::jlimit (-1.0, 1.0, d * applied) : d;
        };
        left[i] = delayed (delayLeft, left[i]);
        if (right != nullptr)
            right[i] = delayed (delayRight, right[i]);
    }
}

void Limiter::processSilence (float* left, float* right, int numSamples) noexcept
{
    // At gain 1 with a full run of 1s in the mean, the sliding window holds a single 1 (every
    // zero sample's candidate); the next candidate replaces it wherever the window stood.
    const auto atRest = juce::exactlyEqual (gain, 1.0) && run >= meanLength && delayLeft.isSilent()
                     && delayRight.isSilent();
    if (! atRest)
        process (left, right, numSamples);
}
} // namespace velmo
