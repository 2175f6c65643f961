/*
 * Turns a preset's pair of patch names into one-line JSON and back, then into slot numbers.
 * Reading goes in stages: readNote grades the text as absent, unreadable or usable, findSlot
 * matches each name against the installed list, and resolvePresetNote merges the outcome with the
 * slots requested now. A layer whose name can't be matched keeps its requested slot and gets a
 * notice, so a damaged note never stops a preset from resolving.
 */
#include "patches/PatchNote.h"

#include "kit/JsonDepth.h"

#include <cmath>
#include <cstddef>

namespace velmo::patchNote
{
const juce::String silenceName { "(none)" };

namespace
{
// Deeper notes are refused before parsing: JUCE's parser recurses once per level.
constexpr int maxNesting = 32;

// Longer names are not patch names a note should carry (code points, counted untrimmed).
constexpr int maxNameLength = 256;

// Going through juce::var lets JUCE add the quotes and escapes, so a name holding a quote or a
// backslash can't break the note's text.
juce::String jsonString (const juce::String& name)
{
    return juce::JSON::toString (juce::var (name), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::none));
}

// Any whole number from 1 up passes, so 1, 1.0 and 2 are accepted while 1.5, 0, true and "1" are
// not.
bool formatQualifies (const juce::var& format)
{
    if (format.isInt() || format.isInt64())
        return (juce::int64) format >= 1;

    if (format.isDouble())
    {
        const auto value = (double) format;
        return std::isfinite (value) && juce::exactlyEqual (value, std::floor (value)) && value >= 1.0;
    }

    return false;
}

juce::String usableName (const juce::var& value)
{
    if (! value.isString())
        return {};

    const auto s = value.toString();

    if (s.trim().isEmpty() || s.length() >= maxNameLength)
        return {};

    // Returned untrimmed, because findSlot compares whole names, spaces included.
    return s;
}

juce::String nameAt (int slot, const juce::StringArray& names)
{
    return juce::isPositiveAndBelow (slot, names.size()) ? names[slot] : silenceName;
}

// Looks one layer's name up; a name not found, or none at all, leaves the slot and adds a notice.
void resolveLayer (const juce::String& wanted, int layer, const juce::String& kept, const juce::StringArray& names,
                   int& slot, bool& found, std::vector<MessageParts>& parts)
{
    if (wanted.isEmpty())
    {
        parts.push_back ({ "unreadable", layer, { kept } });
        return;
    }

    const auto s = findSlot (wanted, names);

    if (s < 0)
    {
        parts.push_back ({ "missing", layer, { wanted, kept } });
        return;
    }

    slot = s;
    found = true;
}
} // namespace

juce::String makeNote (const juce::String& nameA, const juce::String& nameB)
{
    return "{\"format\":1,\"patchA\":" + jsonString (nameA) + ",\"patchB\":" + jsonString (nameB) + "}";
}

Note readNote (const juce::String& text)
{
    Note note;

    if (text.trim().isEmpty())
        return note;

    // Set before the checks, so each early return below reports the note as unreadable.
    note.state = 1;

    if (quv::jsonNestsTooDeep (text, maxNesting))
        return note;

    const auto parsed = juce::JSON::parse (text);

    if (! parsed.isObject() || ! formatQualifies (parsed["format"]))
        return note;

    note.state = 2;
    note.patchA = usableName (parsed["patchA"]);
    note.patchB = usableName (parsed["patchB"]);
    return note;
}

int findSlot (const juce::String& name, const juce::StringArray& names)
{
    if (name.isEmpty() || names.isEmpty())
        return -1;

    const int n = juce::jmin (names.size(), numSlots);

    // Two full passes: with "Pad" in slot 0 and "pad" in slot 1, "pad" gives 1 and "PAD" gives 0.
    for (int i = 0; i < n; ++i)
        if (names[i] == name)
            return i;

    for (int i = 0; i < n; ++i)
        if (names[i].compareIgnoreCase (name) == 0)
            return i;

    return -1;
}

PresetResult resolvePresetNote (const juce::String& text, int a, int b, const juce::StringArray& names,
                                const std::vector<SlotState>& states)
{
    PresetResult result;
    result.slotA = a;
    result.slotB = b;

    const auto note = readNote (text);

    if (note.state == 0)
        return result;

    // The notices name the slots resolveSlots gives, while the result keeps a and b as requested.
    const auto [playingA, playingB] = resolveSlots (a, b, states);
    const auto keptA = nameAt (playingA, names);
    const auto keptB = nameAt (playingB, names);

    if (note.state == 1)
    {
        result.parts.push_back ({ "unreadable", 0, { keptA } });
        result.parts.push_back ({ "unreadable", 1, { keptB } });
        return result;
    }

    resolveLayer (note.patchA, 0, keptA, names, result.slotA, result.foundA, result.parts);
    resolveLayer (note.patchB, 1, keptB, names, result.slotB, result.foundB, result.parts);

    // Also reached when neither name was found and a equals b. With both on 255 the search starts
    // at (255 + 1) % 256 = 0.
    if (result.slotA == result.slotB)
    {
        // The second half of the slot rule: layer B moves on to the next usable slot.
        const auto moved = firstUsableFrom ((result.slotA + 1) % numSlots, result.slotA, states);

        // With a negative answer both layers stay on the same slot, without a notice.
        if (moved >= 0)
        {
            result.parts.push_back ({ "moved", 1, { nameAt (result.slotA, names), nameAt (moved, names) } });
            result.slotB = moved;
        }
    }

    return result;
}
} // namespace velmo::patchNote
