#include "engine/AmpEnvelope.h"

#include "engine/EnvelopeRamp.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace velmo
{
namespace
{
constexpr double minimumSeconds = 0.001;
constexpr double floorLevel = 3.1622776601683795e-5; // -90 dB
constexpr double floorMargin = 1.000000001; // guards the floor against rounding of the powers

// Writes level x factor^i for i < count and returns level x factor^count. Four running powers,
// each multiplied by factor^4, keep the chain of multiplications a quarter as long as the piece.
double writeDecay (float* out, int count, double level, double factor) noexcept
{
    const double factor2 = factor * factor;
    const double factor4 = factor2 * factor2;
    double values[4] = { level, level * factor, level * factor2, level * factor2 * factor };
    int i = 0;

    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            out[i + k] = (float) values[k];
            values[k] *= factor4;
        }

    for (int k = 0; i + k < count; ++k)
        out[i + k] = (float) values[k];

    return values[count - i];
}
} // namespace

void AmpEnvelope::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    updateSteps();
}

void AmpEnvelope::setTimes (double newAttack, double newRelease) noexcept
{
    // The voice hands over its times before every block; most blocks change neither.
    if (! std::isfinite (newAttack) || ! std::isfinite (newRelease)
        || (juce::exactlyEqual (newAttack, attackSeconds) && juce::exactlyEqual (newRelease, releaseSeconds)))
        return;

    attackSeconds = newAttack;
    releaseSeconds = newRelease;
    updateSteps();
}

void AmpEnvelope::start() noexcept
{
    stage = attack;
    level = 0.0;
}

void AmpEnvelope::clear() noexcept
{
    stage = idle;
    level = 0.0;
}

void AmpEnvelope::beginRelease() noexcept
{
    if (stage != attack && stage != sustain)
        return;

    stage = release;
    releaseStartLevel = level;
    updateSteps();
}

void AmpEnvelope::updateSteps() noexcept
{
    floor = floorLevel;
    attackStep = 1.0 / (std::max (minimumSeconds, attackSeconds) * sampleRate);
    releaseFactor = releaseStartLevel > floor
                        ? std::pow (floor / releaseStartLevel,
                                    1.0 / (std::max (minimumSeconds, releaseSeconds) * sampleRate))
                        : 0.0;
}

int AmpEnvelope::render (float* out, int count) noexcept
{
    if (count <= 0)
        return 0;

    if (stage == idle)
    {
        out[0] = (float) level;
        return 1;
    }

    int attackSamples = 0;

    if (stage == attack)
    {
        const int steps = stepsToReach (level, attackStep, attackDone, count);
        attackSamples = std::min (steps, count);
        writeRamp (out, 0, attackSamples, 1, level, attackStep);
        level += attackSamples * attackStep;

        if (steps <= count)
        {
            level = 1.0;
            stage = sustain;
        }
    }

    if (stage == sustain)
        std::fill (out + attackSamples, out + count, (float) level);

    if (stage != release)
        return count;

    const double threshold = floor * floorMargin;
    const double levelAfter = writeDecay (out, count, level, releaseFactor);

    if (levelAfter > threshold)
    {
        level = levelAfter;
        return count;
    }

    // The note ends in this piece, after the first step that takes the level to the floor.
    int sounded = 1;

    for (double next = level * releaseFactor; next > threshold && sounded < count; next *= releaseFactor)
        ++sounded;

    clear();
    return sounded;
}
} // namespace velmo
