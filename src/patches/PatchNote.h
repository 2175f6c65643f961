#pragma once

#include "patches/SlotRule.h"

#include <juce_core/juce_core.h>

#include <vector>

// The patch note records the two layers' patches by name, since a slot number points at another
// sound once patches are added, removed or renamed. It is a one-line JSON text kept in the saved
// state and as a preset's extras text. Everything here is pure: callers pass copies of the names
// and slot states, and the functions may run on any thread.
namespace velmo::patchNote
{
// Stands where a layer plays nothing.
extern const juce::String silenceName;

struct Note
{
    int state = 0; // 0 none (no note), 1 unreadable, 2 ok
    juce::String patchA; // empty unless state is 2 and the note holds a usable name
    juce::String patchB;
};

// One notice about a preset's patches. names: "missing" holds the wanted and the kept name,
// "unreadable" the kept name, "moved" the names at layer A's slot and at layer B's new slot.
struct MessageParts
{
    juce::String kind; // "missing", "unreadable" or "moved"
    int layer = 0;     // 0 layer A, 1 layer B
    juce::StringArray names;
};

struct PresetResult
{
    int slotA = 0;
    int slotB = 1;
    bool foundA = false;
    bool foundB = false;
    std::vector<MessageParts> parts; // in the order they arose
};

// {"format":1,"patchA":NAME_A,"patchB":NAME_B} with the names as one-line JSON strings.
juce::String makeNote (const juce::String& nameA, const juce::String& nameB);

Note readNote (const juce::String& text);

// The slot of name among the first 256 names: an exact match anywhere wins over an earlier
// case-insensitive one. -1 when neither matches, or for an empty name or list.
int findSlot (const juce::String& name, const juce::StringArray& names);

// Turns a preset's note into the slots the layers should request, from the slots a and b
// (0..255) requested now, the installed names in slot order and the 256 slot states. A found
// layer takes its slot by name whatever the slot's state; only moving layer B off layer A's slot
// looks at the states.
PresetResult resolvePresetNote (const juce::String& text, int a, int b, const juce::StringArray& names,
                                const std::vector<SlotState>& states);
} // namespace velmo::patchNote
