/*
 * Turns a phase counted in cycles into one control value per sample. Once per block, update sets
 * the phase increment and may move the phase to the host's position; next then reads the shape,
 * adds what is left of a jump's offset and advances. A long unread stretch goes through skip,
 * which ends on next so that the state stays the same as if every sample had been read.
 */
#include "engine/Lfo.h"

#include "engine/ControlMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace velmo
{
namespace
{
// Crosses zero and peaks where the sine does, so blending the two cancels nothing. Expects p in
// 0..1: 0.6 gives 2 - 2.4 = -0.4.
double triangleAt (double p) noexcept
{
    if (p < 0.25)
        return 4.0 * p;
    if (p < 0.75)
        return 2.0 - 4.0 * p;
    return 4.0 * p - 4.0;
}

uint32_t floatBits (double x) noexcept
{
    const auto f = static_cast<float> (x);
    return std::bit_cast<uint32_t> (std::isfinite (f) ? f : 0.0f);
}
} // namespace

void Lfo::prepare (double newSampleRate, bool triangle) noexcept
{
    sampleRate = controlMath::usableRate (newSampleRate);
    // At 48 kHz a blend takes 960 samples; the floor of 1 keeps the step from exceeding a whole
    // blend.
    step = 1.0 / std::max (1.0, 0.02 * sampleRate);
    reset (triangle);
}

void Lfo::reset (bool triangle) noexcept
{
    phase = 0.0;
    value = 0.0;
    morph = morphTarget = triangle ? 1.0 : 0.0;
    syncOffset = 0.0;
    syncRamp = 0.0;
}

void Lfo::update (const LfoSettings& settings) noexcept
{
    morphTarget = settings.shape == 1 ? 1.0 : 0.0;

    const auto beats = divisionBeatsTable[(size_t) std::clamp (settings.division, 0, (int) divisionBeatsTable.size() - 1)];
    const bool tempoUsable = std::isfinite (settings.tempo) && settings.tempo > 0.0;
    // At 120 beats per minute and 4 beats per cycle this is 2 / 4 = 0.5 Hz; an unusable tempo
    // counts as 120.
    const auto rate = settings.sync ? (tempoUsable ? settings.tempo / 60.0 : 2.0) / beats : settings.rate;

    if (std::isfinite (rate) && rate > 0.0)
        increment = rate / sampleRate;

    if (settings.sync && settings.hostPlaying && settings.hasPosition && std::isfinite (settings.position))
    {
        const auto cycles = settings.position / beats;
        auto target = cycles - std::floor (cycles);
        if (target >= 1.0) // a tiny negative position rounds up to a whole cycle
            target = 0.0;

        // Whole cycles are removed, so phase 0.99999 against target 0 differs by 0.00001 and
        // starts no blend.
        const auto difference = target - phase;
        if (std::abs (difference - std::round (difference)) > 1.0e-4)
        {
            // Continue from the value the listener hears now, fading the step out over 20 ms.
            syncOffset = (shapeAt (phase) + syncOffset * syncRamp) - shapeAt (target);
            // Set after the offset has used the old weight, so a jump during a blend continues
            // from the blended value.
            syncRamp = 1.0;
        }

        phase = target;
    }
}

double Lfo::next() noexcept
{
    auto s = shapeAt (phase);

    if (syncRamp > 0.0)
    {
        s = std::clamp (s + syncOffset * syncRamp, -1.0, 1.0);
        syncRamp = std::max (0.0, syncRamp - step);
    }

    morph = morph < morphTarget ? std::min (morph + step, morphTarget)
                                : std::max (morph - step, morphTarget);
    value = s;

    phase += increment;
    if (phase >= 1.0)
        phase -= std::floor (phase);

    return s;
}

void Lfo::skip (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // The blends move sample by sample while they run; a resting LFO only moves its phase.
    int i = 1;
    for (; i < numSamples && (syncRamp > 0.0 || morph < morphTarget || morph > morphTarget); ++i)
        next();
    // With no blend running, 100 samples add 99 increments here and the last next() adds the
    // hundredth.
    phase += (numSamples - i) * increment;
    phase -= std::floor (phase);
    next();
}

double Lfo::shapeAt (double p) const noexcept
{
    const auto sine = [p] { return std::sin (2.0 * std::numbers::pi * p); };

    if (morph <= 0.0)
        return sine();
    if (morph >= 1.0)
        return triangleAt (p);
    return (1.0 - morph) * sine() + morph * triangleAt (p);
}

uint64_t packLfoCell (double phase, double value) noexcept
{
    return (uint64_t) floatBits (phase) | ((uint64_t) floatBits (value) << 32);
}

LfoCell unpackLfoCell (uint64_t word) noexcept
{
    return { std::bit_cast<float> ((uint32_t) (word & 0xffffffffu)), std::bit_cast<float> ((uint32_t) (word >> 32)) };
}
} // namespace velmo
