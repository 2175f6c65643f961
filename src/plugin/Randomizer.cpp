#include "plugin/Randomizer.h"

#include "plugin/Xoshiro256.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

namespace velmo
{
namespace
{
// The draws in the order they are taken, each whatever its value is used for, so that a branch
// never shifts the draws after it. The "filter_attack" amount is drawn after these, and only
// when its chance passes.
enum Draw
{
    patchADraw,
    patchBDraw,
    balanceDraw,
    bPitchDraw,
    cutoffDraw,
    filterEnvChanceDraw,
    filterEnvAmountDraw,
    resonanceDraw,
    slopeDraw,
    driveDraw,
    attackDraw,
    releaseDraw,
    delayTimeDraw,
    delayDivDraw,
    delayFeedbackDraw,
    delayToneDraw,
    delayMixDraw,
    revSizeDraw,
    revDecayDraw,
    revDampingDraw,
    revPredelayDraw,
    revMixDraw,
    filterDecayDraw,
    lfoDepthChanceDraw,
    lfoDepthAmountDraw,
    lfoRateDraw,
    lfoDivDraw,
    lfoShapeDraw,
    filterAttackChanceDraw,
    numFixedDraws
};

// Where the chance draws split: a filter envelope below it (60 % of sounds), an LFO depth and a
// filter attack only from it on (40 %).
constexpr double chanceSplit = 0.6;

float valueOr (const std::map<juce::String, float>& values, const char* id, float fallback)
{
    const auto found = values.find (id);
    return found != values.end() ? found->second : fallback;
}

std::vector<int> without (const std::vector<int>& list, int first, int second)
{
    std::vector<int> result;
    std::copy_if (list.begin(), list.end(), std::back_inserter (result),
                  [&] (int item) { return item != first && item != second; });
    return result;
}

// The item that a uniform draw u in [0, 1) falls on, each item with an equal share; the last
// one also takes a product that rounds up to the list's size.
template <typename List>
int pickWith (double u, const List& items)
{
    const auto n = std::size (items);
    return items[std::min (n - 1, (std::size_t) (u * (double) n))];
}

// low × 2^(u × octaves): spreads a draw evenly over the octaves above low. octaves is log2 of
// the range's ratio, given to full double precision so every build agrees.
float exponential (double u, double low, double octaves, double high)
{
    return floatWithin (low * std::exp2 (u * octaves), low, high);
}

float linear (double u, double low, double high)
{
    return floatWithin (low + (high - low) * u, low, high);
}

// Weights 0.3, 0.25, 0.15, 0.15 and 0.075 for 0, 12, 7, -12 and 19 semitones, the rest for 24;
// the thresholds are the weights' running sums as doubles add them up.
float layerBPitch (double u)
{
    if (u < 0.3) return 0.0f;
    if (u < 0.55) return 12.0f;
    if (u < 0.7000000000000001) return 7.0f;
    if (u < 0.8500000000000001) return -12.0f;
    if (u < 0.925) return 19.0f;
    return 24.0f;
}

// Octaves of filter envelope: opening upward from a cutoff up to 6000 Hz, closing downward from
// one of 8000 Hz or more (never below 2000 Hz), none in between.
float filterEnvelope (float cutoff, double chance, double amount)
{
    if (cutoff <= 6000.0f)
        return chance < chanceSplit ? linear (amount, 0.5, 2.5) : 0.0f;

    if (cutoff >= 8000.0f)
    {
        const double deepest = std::max (-2.0, std::log2 (2000.0 / cutoff));
        if (chance < chanceSplit && deepest <= -0.5)
            return floatWithin ((0.5 + deepest) * amount - 0.5, deepest, -0.5);
    }

    return 0.0f;
}

// Layer A moves off the slot it plays and layer B off both, whenever enough slots are usable.
void pickPatches (std::map<juce::String, float>& result, double drawA, double drawB,
                  const std::map<juce::String, float>& current, const std::vector<SlotState>& states)
{
    std::vector<int> usable;
    for (int slot = 0; slot < std::min ((int) states.size(), numSlots); ++slot)
        if (states[(std::size_t) slot] == SlotState::usable)
            usable.push_back (slot);

    if (usable.empty())
        return;

    const auto [playingA, playingB] = resolveSlots ((int) std::lroundf (valueOr (current, "patch_a", 0.0f)),
                                                    (int) std::lroundf (valueOr (current, "patch_b", 1.0f)),
                                                    states);
    const auto candidatesA = without (usable, playingA, playingA);
    const int newA = pickWith (drawA, candidatesA.empty() ? usable : candidatesA);
    result["patch_a"] = (float) newA;

    auto candidatesB = without (usable, newA, playingB);
    if (candidatesB.empty())
        candidatesB = without (usable, newA, newA);
    if (! candidatesB.empty())
        result["patch_b"] = (float) pickWith (drawB, candidatesB);
}
} // namespace

float floatWithin (double value, double low, double high) noexcept
{
    auto stored = (float) std::clamp (value, low, high);
    while ((double) stored > high)
        stored = std::nextafterf (stored, -std::numeric_limits<float>::infinity());
    while ((double) stored < low)
        stored = std::nextafterf (stored, std::numeric_limits<float>::infinity());
    return stored;
}

std::map<juce::String, float> randomizeControls (juce::uint64 seed,
                                                 const std::map<juce::String, float>& current,
                                                 const std::vector<SlotState>& states)
{
    Xoshiro256 generator (seed);
    std::array<double, numFixedDraws> u {};
    for (auto& draw : u)
        draw = generator.uniform();

    auto result = current;
    pickPatches (result, u[patchADraw], u[patchBDraw], current, states);

    result["balance"] = linear (u[balanceDraw], -70.0, 70.0);
    result["b_pitch"] = layerBPitch (u[bPitchDraw]);
    const float cutoff = exponential (u[cutoffDraw], 1500.0, 3.8744691179161412, 22000.0);
    result["cutoff"] = cutoff;
    const float filterEnv = filterEnvelope (cutoff, u[filterEnvChanceDraw], u[filterEnvAmountDraw]);
    result["filter_env"] = filterEnv;
    result["slope"] = u[slopeDraw] < 0.5 ? 0.0f : 1.0f;
    result["drive"] = linear (u[driveDraw], 0.0, 6.0);
    result["attack"] = exponential (u[attackDraw], 50.0, 4.906890595608519, 1500.0);
    result["release"] = exponential (u[releaseDraw], 3000.0, 2.0, 12000.0);

    if (valueOr (current, "delay_sync", 0.0f) >= 0.5f)
        result["delay_div"] = (float) pickWith (u[delayDivDraw], randomDivisions);
    else
        result["delay_time"] = linear (u[delayTimeDraw], 200.0, 800.0);

    // Long feedback and a long reverb decay get less mix, so the tails don't swamp the dry sound.
    const float feedback = linear (u[delayFeedbackDraw], 10.0, 55.0);
    result["delay_feedback"] = feedback;
    result["delay_tone"] = exponential (u[delayToneDraw], 2000.0, 2.321928094887362, 10000.0);
    result["delay_mix"] = linear (u[delayMixDraw], 15.0, feedback > 45.0f ? 35.0 : 50.0);
    result["rev_size"] = linear (u[revSizeDraw], 50.0, 200.0);
    const float decay = linear (u[revDecayDraw], 3.0, 12.0);
    result["rev_decay"] = decay;
    result["rev_damping"] = linear (u[revDampingDraw], 0.4, 0.9);
    result["rev_predelay"] = linear (u[revPredelayDraw], 0.0, 40.0);
    result["rev_mix"] = linear (u[revMixDraw], 30.0, decay > 9.0f ? 65.0 : 80.0);
    result["filter_decay"] = exponential (u[filterDecayDraw], 300.0, 4.321928094887363, 6000.0);

    const float lfoDepth = u[lfoDepthChanceDraw] < chanceSplit ? 0.0f : linear (u[lfoDepthAmountDraw], 0.3, 1.5);
    result["lfo_depth"] = lfoDepth;
    if (valueOr (current, "lfo_sync", 0.0f) >= 0.5f)
        result["lfo_div"] = (float) pickWith (u[lfoDivDraw], randomLfoDivisions);
    else
        result["lfo_rate"] = exponential (u[lfoRateDraw], 0.05, 4.321928094887363, 1.0);
    result["lfo_shape"] = u[lfoShapeDraw] < 0.5 ? 0.0f : 1.0f;

    result["filter_attack"] = u[filterAttackChanceDraw] < chanceSplit
                                  ? 0.0f
                                  : exponential (generator.uniform(), 100.0, 5.321928094887363, 4000.0);

    // Resonance is held lower where it would whistle: under a dark cutoff, and where an envelope
    // or the LFO sweeps the filter through it.
    const double resonanceCeiling = cutoff < 3000.0f ? 0.3 : (! juce::exactlyEqual (filterEnv, 0.0f) || lfoDepth > 0.0f) ? 0.35 : 0.5;
    result["resonance"] = linear (u[resonanceDraw], 0.0, resonanceCeiling);

    // The loop points go back to their defaults (percent of the sample): the old ones were set
    // for the old patches.
    for (const char* layer : { "a", "b" })
    {
        result[juce::String ("loop_start_") + layer] = 20.0f;
        result[juce::String ("loop_end_") + layer] = 95.0f;
        result[juce::String ("xfade_") + layer] = 10.0f;
    }

    return result;
}
} // namespace velmo
