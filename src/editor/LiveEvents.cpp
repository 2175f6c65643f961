/*
 * Turns the state the audio side publishes in the processor into three JSON events for the page.
 * Each send function calls its read function, which unpacks the words, works out rates and times
 * and compares the result with the last-sent members. Without news it returns there; otherwise it
 * stores what was read as the new last-sent state and passes a payload to the emitter if the
 * window is visible. The read functions are const, so calling one alone never uses up a change.
 */
#include "editor/LiveEvents.h"

#include "editor/WindowPayloads.h"
#include "engine/ControlMath.h"
#include "engine/Lfo.h"
#include "plugin/ParameterMath.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace velmo::window
{
// The header only forward-declares the processor and so repeats the voice count; the envelope
// loops index the processor's words by it.
static_assert (LiveEvents::numVoices == PluginProcessor::numVoices);

namespace
{
double nowMs()
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()) * 1000.0;
}

// A raw value in double; one that is not finite counts as the parameter's default, which the
// audio path falls back on as well, so the page never receives null for it.
template <int index>
double rawOrDefault (const PluginProcessor& processor)
{
    const double value = processor.raw (index);
    if (std::isfinite (value))
        return value;
    // The default is stored normalised, 0 to 1, and has to be converted to the parameter's own
    // range to match a raw value.
    const auto* parameter = processor.parameters.getParameter (PluginProcessor::rawValueIds[(size_t) index]);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

// Beats per second: the host tempo while it is finite and above 0, else 120 bpm.
double beatsPerSecond (double bpm)
{
    return std::isfinite (bpm) && bpm > 0.0 ? bpm / 60.0 : 2.0;
}
} // namespace

std::optional<PlayheadInfo> playheadFrom (uint64_t word, int layer, float speed) noexcept
{
    // The slot is stored plus one, so that slot 0 differs from no head.
    const auto slotPlusOne = (int) (word >> 48);
    if (slotPlusOne == 0)
        return std::nullopt;
    // For example, 0x0003800000000100 gives slot 2, frame 256 and level 32768 / 65535, about 0.5.
    return PlayheadInfo { layer, slotPlusOne - 1, (uint32_t) word, (float) ((word >> 32) & 0xffff) / 65535.0f, speed };
}

std::optional<EnvelopeInfo> envelopeFrom (uint32_t word, int voice) noexcept
{
    if ((word & 0x80000000u) == 0)
        return std::nullopt;
    // Bit 30 is rising, bits 23 to 29 the note and the low 23 bits the level: 0xDE400000 is a
    // rising note 60 at about 0.5.
    return EnvelopeInfo { voice, (int) ((word >> 23) & 0x7f), (double) (word & 0x7fffff) / 8388607.0, (word & 0x40000000u) != 0 };
}

LiveEvents::Playheads LiveEvents::readPlayheads (const PluginProcessor& processor) const
{
    Playheads result;
    for (const auto* voice : processor.voices)
    {
        if (voice == nullptr)
            continue;
        for (int layer = 0; layer < SynthVoice::numLayers; ++layer)
            if (const auto head = playheadFrom (voice->playheadWord (layer), layer, voice->playheadSpeed (layer)))
                result.heads.push_back (*head);
    }
    // An empty list goes out once, after the last head has stopped, so the page can clear its
    // heads; while any head sounds, every call sends.
    result.send = ! (result.heads.empty() && lastPlayheadsEmpty);
    return result;
}

LiveEvents::Lfo LiveEvents::readLfo (const PluginProcessor& processor) const
{
    Lfo result;
    result.cell = processor.lfoPhaseValue.load (std::memory_order_relaxed);
    // lastLfo starts without a value, which differs from any cell, so the first read always sends,
    // even a cell of 0.
    result.send = lastLfo != result.cell;
    if (! result.send)
        return result;

    // A value that is not a number fails this comparison and takes the free-running rate.
    if (processor.raw (PluginProcessor::rawIndex ("lfo_sync")) >= 0.5f)
    {
        constexpr int lastDivision = (int) velmo::Lfo::divisionBeatsTable.size() - 1;
        const int division = params::choiceIndex ((float) rawOrDefault<PluginProcessor::rawIndex ("lfo_div")> (processor), lastDivision, 10);
        // At 120 bpm there are 2 beats per second, so a table entry of 4 beats gives 0.5 Hz.
        result.hz = beatsPerSecond (processor.hostBpm.load (std::memory_order_relaxed))
                    / velmo::Lfo::divisionBeatsTable[(size_t) division];
    }
    else
    {
        const double rate = rawOrDefault<PluginProcessor::rawIndex ("lfo_rate")> (processor);
        result.hz = juce::jlimit (0.02, 10.0, controlMath::quantise (rate, 1.0e6));
    }
    return result;
}

LiveEvents::Envelopes LiveEvents::readEnvelopes (const PluginProcessor& processor) const
{
    Envelopes result;
    for (size_t i = 0; i < result.words.size(); ++i)
        result.words[i] = processor.envelopeWords[i].load (std::memory_order_relaxed);

    // Times in ms, kept to 0.001 ms as the audio path keeps them.
    const double attackMs = controlMath::quantise (rawOrDefault<PluginProcessor::rawIndex ("filter_attack")> (processor), 1.0e3);
    const double decayMs = controlMath::quantise (rawOrDefault<PluginProcessor::rawIndex ("filter_decay")> (processor), 1.0e3);
    result.attack = std::max (attackMs, 0.0) / 1000.0;
    // The decay is at least 10 ms: a setting of 5 ms is sent as 0.01 s.
    result.decay = std::max (decayMs / 1000.0, 0.01);
    result.amount = juce::jlimit (-8.0, 8.0, rawOrDefault<PluginProcessor::rawIndex ("filter_env")> (processor));

    const bool allZero = std::all_of (result.words.begin(), result.words.end(), [] (uint32_t w) { return w == 0; });
    const bool settingsMoved = ! juce::exactlyEqual (result.attack, lastAttack) || ! juce::exactlyEqual (result.decay, lastDecay)
                               || ! juce::exactlyEqual (result.amount, lastAmount);
    // Changed settings alone count only while a voice plays. In silence they stay unsent and
    // unstored, and go out with the next changed word.
    result.send = result.words != lastEnvelopeWords || (! allZero && settingsMoved);
    if (! result.send)
        return result;

    for (int voice = 0; voice < numVoices; ++voice)
        if (const auto info = envelopeFrom (result.words[(size_t) voice], voice))
            result.voices.push_back (*info);
    return result;
}

void LiveEvents::sendPlayheads (const PluginProcessor& processor, bool visible, const Emit& emit)
{
    const auto read = readPlayheads (processor);
    if (! read.send)
        return;
    lastPlayheadsEmpty = read.heads.empty();
    if (visible)
        emit ("velmo_playheads", playheadsPayload (read.heads));
}

void LiveEvents::sendLfo (const PluginProcessor& processor, bool visible, const Emit& emit)
{
    const auto read = readLfo (processor);
    if (! read.send)
        return;
    // Stores the cell that was compared, not a fresh load, which could mark a cell as sent that
    // the page never got.
    lastLfo = read.cell;
    if (visible)
        emit ("velmo_lfo", lfoPayload (read));
}

void LiveEvents::sendEnvelopes (const PluginProcessor& processor, bool visible, const Emit& emit)
{
    const auto read = readEnvelopes (processor);
    if (! read.send)
        return;
    // All four are stored together: a setting left behind would look moved on every later call and
    // resend while a voice plays.
    lastEnvelopeWords = read.words;
    lastAttack = read.attack;
    lastDecay = read.decay;
    lastAmount = read.amount;
    if (visible)
        emit ("velmo_envelopes", envelopesPayload (read));
}

juce::var LiveEvents::playheadsPayload (const std::vector<PlayheadInfo>& heads)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) heads.size());
    for (const auto& head : heads)
        list.add (object ({ { "layer", head.layer },
                            { "slot", head.slot },
                            { "frame", (juce::int64) head.frame }, // unsigned 32 bits: never negative
                            { "level", (double) head.level },
                            { "speed", (double) head.speed } }));
    return object ({ { "t", nowMs() }, { "heads", list } });
}

juce::var LiveEvents::lfoPayload (const Lfo& lfo)
{
    // Phase and value come from one 64-bit load, so they belong to the same moment.
    const auto cell = unpackLfoCell (lfo.cell);
    return object ({ { "t", nowMs() }, { "phase", (double) cell.phase }, { "value", (double) cell.value }, { "hz", lfo.hz } });
}

juce::var LiveEvents::envelopesPayload (const Envelopes& envelopes)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated ((int) envelopes.voices.size());
    for (const auto& voice : envelopes.voices)
        list.add (object ({ { "voice", voice.voice }, { "note", voice.note }, { "e", voice.e }, { "rising", voice.rising } }));
    return object ({ { "t", nowMs() },
                     { "attack", envelopes.attack },
                     { "decay", envelopes.decay },
                     { "amount", envelopes.amount },
                     { "voices", list } });
}
} // namespace velmo::window
