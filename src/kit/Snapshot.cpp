#include "kit/Snapshot.h"

#include <cmath>
#include <optional>

namespace quv
{
namespace
{
// The plain value a parameter holds: a float parameter's own float, else its position converted.
float plainValue (const juce::RangedAudioParameter& parameter)
{
    if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return floatParameter->get();
    return parameter.convertFrom0to1 (parameter.getValue());
}

// The first position that passes accepts: start itself, then up to 64 float steps either way
// within 0..1, upward before downward at each distance.
template <typename Accepts>
std::optional<float> searchOutward (float start, Accepts&& accepts)
{
    if (accepts (start))
        return start;

    float up = start, down = start;
    for (int step = 0; step < 64; ++step)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);
        if (up <= 1.0f && accepts (up))
            return up;
        if (down >= 0.0f && accepts (down))
            return down;
    }
    return std::nullopt;
}

// The position at which a float parameter holds value exactly. A position stored beside a value
// need not give that value back (a range's conversions do not invert each other exactly), so the
// neighbouring positions are tried. When none holds the value, a position that reads back as the
// stored one keeps at least getValue() as it was; failing both, the stored position.
float landing (const juce::AudioParameterFloat& parameter, ExactValue exact)
{
    const auto holdsValue = [&] (float x) { return juce::exactlyEqual (parameter.convertFrom0to1 (x), exact.value); };
    const auto readsBack = [&] (float x) {
        return juce::exactlyEqual (parameter.convertTo0to1 (parameter.convertFrom0to1 (x)), exact.position);
    };

    if (auto x = searchOutward (exact.position, holdsValue))
        return *x;
    return searchOutward (exact.position, readsBack).value_or (exact.position);
}

// Through var's conversion to double, so text properties (a tree read from XML) count as numbers.
float numberOf (const juce::ValueTree& child, const juce::Identifier& property)
{
    return static_cast<float> (static_cast<double> (child[property]));
}
} // namespace

bool isSoundParameter ([[maybe_unused]] const juce::AudioProcessor& processor,
                       [[maybe_unused]] const juce::AudioProcessorParameter* parameter)
{
    return true;
}

Snapshot captureSnapshot (const juce::AudioProcessor& processor)
{
    Snapshot snapshot;
    forEachSoundParameter (processor, [&] (const juce::RangedAudioParameter& parameter) {
        snapshot.emplace (parameter.paramID, parameter.convertFrom0to1 (parameter.getValue()));
    });
    return snapshot;
}

bool snapshotsMatch (const Snapshot& reference, const Snapshot& other)
{
    if (reference.size() != other.size())
        return false;

    constexpr float tolerance = 1e-5f;
    for (const auto& [id, a] : reference)
    {
        const auto found = other.find (id);
        if (found == other.end() || std::abs (found->second - a) > std::max (std::abs (a), 1.0f) * tolerance)
            return false;
    }
    return true;
}

ExactValues captureExact (const juce::AudioProcessor& processor)
{
    ExactValues values;
    forEachSoundParameter (processor, [&] (const juce::RangedAudioParameter& parameter) {
        values.emplace (parameter.paramID, ExactValue { plainValue (parameter), parameter.getValue() });
    });
    return values;
}

void applyExact (juce::AudioProcessor& processor, const ExactValues& values)
{
    forEachSoundParameter (processor, [&] (juce::RangedAudioParameter& parameter) {
        const auto found = values.find (parameter.paramID);
        if (found == values.end())
        {
            if (! juce::exactlyEqual (parameter.getValue(), parameter.getDefaultValue()))
                parameter.setValueNotifyingHost (parameter.getDefaultValue());
            return;
        }

        const auto exact = found->second;
        if (juce::exactlyEqual (plainValue (parameter), exact.value)
            && juce::exactlyEqual (parameter.getValue(), exact.position))
            return;

        // Int, choice and bool parameters take the stored position as it is.
        const auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter);
        parameter.setValueNotifyingHost (floatParameter != nullptr ? landing (*floatParameter, exact) : exact.position);
    });
}

juce::ValueTree exactToTree (const ExactValues& values, const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    for (const auto& [id, exact] : values)
    {
        juce::ValueTree child (paramType);
        child.setProperty (idProp, id, nullptr);
        child.setProperty (valueProp, static_cast<double> (exact.value), nullptr);
        child.setProperty (storedProp, static_cast<double> (exact.value), nullptr);
        child.setProperty (positionProp, static_cast<double> (exact.position), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

ExactValues exactFromTree (const juce::AudioProcessor& processor, const juce::ValueTree& tree)
{
    ExactValues values;
    Snapshot plainValues;

    for (const auto& child : tree)
    {
        if (child.getType() != paramType || ! child.hasProperty (idProp))
            continue;

        const auto id = child[idProp].toString();
        if (child.hasProperty (storedProp) && child.hasProperty (positionProp))
        {
            // Text such as "nan" or "inf" reads as a number too. Such a child, or one whose position
            // lies outside 0..1, would hand the parameters and the host a value out of any range.
            const ExactValue exact { numberOf (child, storedProp), numberOf (child, positionProp) };
            if (std::isfinite (exact.value) && exact.position >= 0.0f && exact.position <= 1.0f)
                values[id] = exact;
        }
        else if (child.hasProperty (valueProp))
        {
            if (const float value = numberOf (child, valueProp); std::isfinite (value))
                plainValues[id] = value;
        }
    }

    // Entries naming no parameter would only be written out again, each at more bytes, by every
    // save: a state at the reader's limit would then save one that no restore reads.
    ExactValues result;
    forEachSoundParameter (processor, [&] (const juce::RangedAudioParameter& parameter) {
        if (const auto plain = plainValues.find (parameter.paramID); plain != plainValues.end())
            result[parameter.paramID] = ExactValue { plain->second, parameter.convertTo0to1 (plain->second) };
        else if (const auto exact = values.find (parameter.paramID); exact != values.end())
            result[parameter.paramID] = exact->second;
    });
    return result;
}
} // namespace quv
