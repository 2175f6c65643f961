/*
 * Turns attack and decay times into per-sample steps and renders the envelope from them in blocks.
 * New times or a new rate change only the slopes, so a running envelope carries on from its
 * current value.
 */
#include "engine/FilterEnvelope.h"

#include "engine/EnvelopeRamp.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace velmo
{
void FilterEnvelope::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    updateSteps();
}

void FilterEnvelope::setTimes (double attack, double decay) noexcept
{
    bool changed = false;

    if (std::isfinite (attack) && ! juce::exactlyEqual (std::max (attack, 0.0), attackSeconds))
    {
        attackSeconds = std::max (attack, 0.0);
        changed = true;
    }

    if (std::isfinite (decay) && ! juce::exactlyEqual (decay, decaySeconds))
    {
        decaySeconds = decay;
        changed = true;
    }

    if (changed)
        updateSteps();
}

void FilterEnvelope::start() noexcept
{
    // Decided only here: setting the attack to 0 during a rise does not cut it short, but finishes
    // it at the 1 ms slope.
    rising = attackSeconds > 0.0;
    value = rising ? 0.0 : 1.0;
}

void FilterEnvelope::clear() noexcept
{
    value = 0.0;
    rising = false;
}

void FilterEnvelope::updateSteps() noexcept
{
    decayStep = 1.0 / (sampleRate * std::max (0.01, decaySeconds));
    attackStep = 1.0 / (sampleRate * std::max (0.001, attackSeconds));
}

void FilterEnvelope::render (float* out, int count, int stride) noexcept
{
    int risingSamples = 0;

    if (rising)
    {
        // A result of count + 1 leaves the rise running into the next block. From 0 with
        // attackStep 0.25, count 8 and stride 1, steps is 4: samples 0 to 3 get 0 to 0.75.
        const int steps = stepsToReach (value, attackStep, attackDone, count);
        risingSamples = std::min (steps, count);
        writeRamp (out, 0, risingSamples, stride, value, attackStep);
        value += risingSamples * attackStep;

        if (steps <= count)
        {
            value = 1.0;
            rising = false;
        }
    }

    // Tested again rather than as an else, so that a rise ending in this block hands its remaining
    // samples to the decay, the first of them at 1.
    if (! rising)
    {
        // Stepping down and stopping at 0 is the same as stepping down and flooring at 0.
        writeRamp (out, risingSamples, count, stride, value, -decayStep);
        value = std::max (value - (count - risingSamples) * decayStep, 0.0);
    }
}
} // namespace velmo
