#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <map>

// The kit's vocabulary for a sound: maps over the processor's sound parameters, a tolerant
// comparison, exact captures and their re-application, and their tree form. None of these
// functions locks or keeps state; they read and set the parameters through their own atomics and
// may run on any thread except the audio thread (applyExact notifies the host on the calling one).
namespace quv
{
// Orders ids by the bytes of their UTF-8 text, so every walk over a map of sound values visits
// ids in one order whatever the locale ("attack" before "b_pitch" before "balance").
struct ByteOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

// One parameter exactly as it stands: its plain value in its own unit and its normalised
// position (0..1, as getValue() reports it).
struct ExactValue
{
    float value = 0.0f;
    float position = 0.0f;
};

// Parameter id to exact value, over the sound parameters.
using ExactValues = std::map<juce::String, ExactValue, ByteOrder>;

// Parameter id to plain value, over the sound parameters.
using Snapshot = std::map<juce::String, float, ByteOrder>;

// The tree form of exact values: one paramType child per entry.
inline const juce::Identifier paramType { "Param" };
inline const juce::Identifier idProp { "id" };
inline const juce::Identifier valueProp { "value" };
inline const juce::Identifier storedProp { "stored" };
inline const juce::Identifier positionProp { "position" };

// Whether a parameter belongs to the sound, the one place that decides it. Every parameter the
// processor lists does: the plug-in has no bypass parameter of its own, and the one a format
// wrapper adds is not among getParameters().
bool isSoundParameter (const juce::AudioProcessor& processor, const juce::AudioProcessorParameter* parameter);

// Calls visit (parameter) for every sound parameter, in the processor's order.
template <typename Visit>
void forEachSoundParameter (const juce::AudioProcessor& processor, Visit&& visit)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (isSoundParameter (processor, ranged))
                visit (*ranged);
}

// Id to convertFrom0to1 (getValue()) of every sound parameter.
Snapshot captureSnapshot (const juce::AudioProcessor& processor);

// Same ids, and every value of other within max (|reference value|, 1) x 1e-5 of the reference's
// (float arithmetic): a 20000 Hz cutoff may differ by 0.2 Hz, a gain of 0 by 0.00001.
bool snapshotsMatch (const Snapshot& reference, const Snapshot& other);

// Every sound parameter's position, and for float parameters the very float they hold.
ExactValues captureExact (const juce::AudioProcessor& processor);

// Sets every sound parameter to its entry, or to its default where the map has none, without a
// change gesture; a parameter already there is not touched, so the host hears nothing of it.
// Float parameters land on the position at which they hold the entry's value exactly.
void applyExact (juce::AudioProcessor& processor, const ExactValues& values);

// A tree of the given type with one "Param" child per entry, in id order: "id", "value",
// "stored" and "position", the floats widened to doubles.
juce::ValueTree exactToTree (const ExactValues& values, const juce::Identifier& type);

// Reads the exact form ("stored" and "position") and the plain form ("value" alone, position from
// the parameter's range), for ids of the processor's sound parameters only. A later child
// replaces an earlier one of the same id, and a plain entry replaces an exact one. A child whose
// numbers are not finite, or whose position lies outside 0..1, is skipped.
ExactValues exactFromTree (const juce::AudioProcessor& processor, const juce::ValueTree& tree);
} // namespace quv
