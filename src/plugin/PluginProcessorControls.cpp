// The processor's control path: parameters to the per-block voice settings, the 20 ms ramps,
// the per-sample arrays and the LFO.

#include "plugin/PluginProcessor.h"

#include "engine/ControlMath.h"
#include "engine/RampSkip.h"
#include "plugin/ParameterMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// A raw value that is not a number (a host can automate one) leaves the setting it feeds as it
// was, so that it never reaches the voices.
template <typename Apply>
void unlessNaN (float raw, Apply&& apply) noexcept
{
    // Only NaN is held back. Infinities go through, and the limits applied to the ramp targets
    // bring those into range.
    if (! std::isnan (raw))
        apply ((double) raw);
}
} // namespace

double PluginProcessor::tempoFrom (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    // A missing, infinite, zero or negative tempo becomes 120, the same value updateDelay uses
    // without a play head, so later divisions by the tempo hold.
    if (const auto bpm = position.getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        return *bpm;
    return 120.0;
}

velmo::LfoSettings PluginProcessor::lfoSettingsNow() const noexcept
{
    velmo::LfoSettings settings;
    // A rate that is not a number stays one here: the LFO then keeps its increment.
    settings.rate = juce::jlimit (0.02, 10.0, velmo::controlMath::quantise (raw (rawIndex ("lfo_rate")), 1.0e6));
    settings.sync = raw (rawIndex ("lfo_sync")) >= 0.5f;
    // The highest index comes from the table itself, so the range follows if divisions are added.
    settings.division = params::choiceIndex (raw (rawIndex ("lfo_div")), (int) velmo::Lfo::divisionBeatsTable.size() - 1, 10);
    settings.shape = raw (rawIndex ("lfo_shape")) >= 0.5f ? 1 : 0;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            settings.tempo = tempoFrom (*position);
            settings.hostPlaying = position->getIsPlaying();

            // hasPosition is set only together with a finite position. A host can report that it
            // is playing without giving one, so the two flags are independent.
            if (const auto quarters = position->getPpqPosition(); quarters.hasValue() && std::isfinite (*quarters))
            {
                settings.position = *quarters;
                settings.hasPosition = true;
            }
        }
    }

    return settings;
}

// Sets plain values directly and ramped ones only as targets; fillChunk or skipChunk then moves
// the ramps. It has to run before a block's first chunk, or that block would still head for the
// previous targets.
void PluginProcessor::updateVoiceSettings() noexcept
{
    auto& settings = voiceSettings;

    // Times arrive in ms; the filter envelope's are kept to 0.001 ms.
    unlessNaN (raw (rawIndex ("attack")), [&] (double ms) { settings.attackSeconds = (float) (ms / 1000.0); });
    unlessNaN (raw (rawIndex ("release")), [&] (double ms) { settings.releaseSeconds = (float) (ms / 1000.0); });
    unlessNaN (raw (rawIndex ("filter_decay")), [&] (double ms) {
        settings.filterDecaySeconds = velmo::controlMath::quantise (ms, 1.0e3) / 1000.0;
    });
    unlessNaN (raw (rawIndex ("filter_attack")), [&] (double ms) {
        settings.filterAttackSeconds = std::max (velmo::controlMath::quantise (ms, 1.0e3), 0.0) / 1000.0;
    });

    // Tests for finite values, not just NaN, because an infinity has no integer to round to. A
    // pitch of 2.6 becomes 3.
    if (const auto semitones = raw (rawIndex ("b_pitch")); std::isfinite (semitones))
        settings.layerBPitch = juce::roundToInt (semitones);

    unlessNaN (raw (rawIndex ("start_a")), [&] (double percent) { settings.startA = percent; });
    unlessNaN (raw (rawIndex ("start_b")), [&] (double percent) { settings.startB = percent; });

    unlessNaN (raw (rawIndex ("balance")), [this] (double b) { balanceRamp.setTargetValue ((float) juce::jlimit (-100.0, 100.0, b)); });
    // Drive has two ramps, its amount in dB and an on switch. At 0 dB or below the switch heads
    // for 0, above that for 1, so driveMix fades the stage in and out instead of switching it
    // within one sample.
    unlessNaN (raw (rawIndex ("drive")), [this] (double db) {
        driveRamp.setTargetValue ((float) juce::jlimit (0.0, 24.0, db));
        driveOnRamp.setTargetValue (db > 0.0 ? 1.0f : 0.0f);
    });
    // Ramped as log2 of the frequency so that a sweep moves evenly in octaves: halfway from 100 to
    // 400 Hz it passes 200 Hz, not 250.
    unlessNaN (raw (rawIndex ("cutoff")), [this] (double hz) { cutoffRamp.setTargetValue ((float) std::log2 (juce::jlimit (20.0, 22000.0, hz))); });
    unlessNaN (raw (rawIndex ("resonance")), [this] (double r) { resonanceRamp.setTargetValue ((float) juce::jlimit (0.0, 0.75, r)); });
    unlessNaN (raw (rawIndex ("keytrack")), [this] (double percent) {
        keytrackRamp.setTargetValue ((float) juce::jlimit (0.0, 1.0, percent / 100.0));
    });
    unlessNaN (raw (rawIndex ("filter_env")), [this] (double octaves) { filterEnvRamp.setTargetValue ((float) juce::jlimit (-8.0, 8.0, octaves)); });
    unlessNaN (raw (rawIndex ("slope")), [this] (double choice) { slopeRamp.setTargetValue (choice >= 0.5 ? 1.0f : 0.0f); });
    unlessNaN (raw (rawIndex ("lfo_depth")), [this] (double octaves) {
        lfoDepthRamp.setTargetValue ((float) juce::jlimit (0.0, 4.0, velmo::controlMath::quantise (octaves, 1.0e6)));
    });
}

// Writes one chunk of control values from index 0, while the voices render at positions within the
// whole block. chunkStart links the two: entry 5 belongs to buffer sample chunkStart + 5. Each
// ramp and the LFO move exactly one step per sample, so a second call for the same chunk would run
// them ahead.
void PluginProcessor::fillChunk (int chunkStart, int numSamples) noexcept
{
    auto& s = voiceSettings;
    s.chunkStart = chunkStart;

    jassert (numSamples <= VoiceSettings::chunkLength);
    const auto n = (size_t) juce::jlimit (0, VoiceSettings::chunkLength, numSamples);

    for (size_t i = 0; i < n; ++i)
    {
        const auto balance = balanceRamp.getNextValue();
        // Balance only turns one side down: +25 gives A 0.75 and B 1, -100 gives A 1 and B 0, and
        // 0 leaves both at 1.
        s.gainA[i] = balance > 0.0f ? 1.0f - balance / 100.0f : 1.0f;
        s.gainB[i] = balance < 0.0f ? 1.0f + balance / 100.0f : 1.0f;

        // The ramp runs in dB and is converted for each sample: 0 dB gives a gain of 1, and 24 dB
        // about 15.8.
        s.driveGain[i] = std::pow (10.0f, driveRamp.getNextValue() / 20.0f);
        s.driveMix[i] = driveOnRamp.getNextValue();
        s.cutoffLog2[i] = cutoffRamp.getNextValue();
        s.resonance[i] = resonanceRamp.getNextValue();
        s.keytrack[i] = keytrackRamp.getNextValue();
        s.filterEnvOctaves[i] = filterEnvRamp.getNextValue();
        s.slope[i] = slopeRamp.getNextValue();

        // Depth 4 swings the cutoff by +-2 octaves.
        const auto lfoValue = (float) lfo.next();
        s.lfoOctaves[i] = lfoDepthRamp.getNextValue() * 0.5f * lfoValue;
    }
}

// Shared by skipChunk and prepareControls. A ramp read in fillChunk but left out here would stand
// still through idle chunks and miss its reset. outputGainRamp is not listed because
// processEffects moves it.
std::array<juce::SmoothedValue<float>*, 9> PluginProcessor::voiceRamps() noexcept
{
    return { &balanceRamp, &driveRamp, &driveOnRamp, &cutoffRamp, &resonanceRamp,
             &keytrackRamp, &filterEnvRamp, &slopeRamp, &lfoDepthRamp };
}

// Stands in for fillChunk when no voice will read the arrays: it moves the same ramps and the LFO
// on by the same number of samples but leaves old values in the arrays. chunkStart is still set,
// since renderChunk may follow to handle other events.
void PluginProcessor::skipChunk (int chunkStart, int numSamples) noexcept
{
    voiceSettings.chunkStart = chunkStart;
    for (auto* ramp : voiceRamps())
        velmo::skipRamp (*ramp, numSamples);
    lfo.skip (numSamples);
}

void PluginProcessor::prepareControls (double sampleRate) noexcept
{
    const auto rate = velmo::controlMath::usableRate (sampleRate);
    // 20 ms in whole samples, 960 at 48 kHz.
    const auto rampLength = (int) std::floor (0.02 * rate);

    const auto ramps = voiceRamps();

    outputGainRamp.reset (rampLength);
    outputGainRamp.setCurrentAndTargetValue (outputGainTarget());

    for (auto* ramp : ramps)
        ramp->reset (rampLength);

    // Comes after the ramps have their new length and before the jump to the targets it sets, so
    // playback starts on the current parameters. A NaN parameter leaves its ramp on the earlier
    // target.
    updateVoiceSettings();

    for (auto* ramp : ramps)
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    lfo.prepare (rate, raw (rawIndex ("lfo_shape")) >= 0.5f);
    lfoPhaseValue.store (0, std::memory_order_relaxed);
}

void PluginProcessor::publishLfo() noexcept
{
    // Phase and value share one word, so a reader cannot pair the phase of one block with the
    // value of another.
    lfoPhaseValue.store (velmo::packLfoCell (lfo.getPhase(), lfo.getValue()), std::memory_order_relaxed);
}

float PluginProcessor::outputGainTarget() const noexcept
{
    const auto db = raw (rawIndex ("output"));
    // Handing back the ramp's own target makes a NaN leave the level, and a ramp already under
    // way, as they were.
    if (std::isnan (db))
        return outputGainRamp.getTargetValue();
    // The level sits 12 dB below the parameter: 0 dB gives a gain of about 0.25, the top of +6 dB
    // about 0.5, and the bottom of -30 dB about 0.008.
    return (float) std::pow (10.0, (juce::jlimit (-30.0, 6.0, (double) db) - 12.0) / 20.0);
}
