#include "engine/AmpEnvelope.h"

#include <algorithm>
#include <cmath>

namespace velmo
{
namespace
{
constexpr double minimumSeconds = 0.001;
constexpr double floorLevel = 3.1622776601683795e-5; // -90 dB
constexpr double attackDone = 0.999999999999;
constexpr double floorMargin = 1.000000001; // guards the floor against rounding of the powers
} // namespace

void AmpEnvelope::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    updateSteps();
}

void AmpEnvelope::setTimes (double newAttack, double newRelease) noexcept
{
    if (! std::isfinite (newAttack) || ! std::isfinite (newRelease))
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
    for (int i = 0; i < count; ++i)
    {
        out[i] = (float) level;

        if (stage == attack)
        {
            level += attackStep;

            if (level >= attackDone)
            {
                level = 1.0;
                stage = sustain;
            }
        }
        else if (stage == release)
        {
            level *= releaseFactor;

            if (level <= floor * floorMargin)
            {
                level = 0.0;
                stage = idle;
            }
        }

        if (stage == idle)
            return i + 1;
    }

    return count;
}
} // namespace velmo
