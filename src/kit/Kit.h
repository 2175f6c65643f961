#pragma once

#include "kit/History.h"
#include "kit/PresetManager.h"
#include "kit/Snapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

namespace quv
{
// How the editor window is sized.
enum class WindowMode : int
{
    resizable = 0,
    fixed = 1,
    zoom = 2
};

// The names of the kit's part of the saved state.
namespace ids
{
inline const juce::Identifier kit { "QuvKit" };
inline const juce::Identifier preset { "preset" };
inline const juce::Identifier activeSlot { "abActive" };
inline const juce::Identifier slotA { "SlotA" };
inline const juce::Identifier slotB { "SlotB" };
inline const juce::Identifier editorWidth { "editorWidth" };
inline const juce::Identifier editorHeight { "editorHeight" };
inline const juce::Identifier zoom { "zoom" };
} // namespace ids

// The processor's one handle on the kit: presets, undo, the A/B compare slots, the editor's size
// and zoom, and the kit's part of the saved state.
//
// Threads: presets, undo and A/B run on the message thread; writeState and restoreState on host
// threads. abLock and the manager's lock are never held together, and neither while parameters
// are set.
class Kit
{
public:
    struct Identity
    {
        juce::String maker, product, pluginId;
    };

    // Builds the kit inside the processor's constructor, once the parameters exist: every float
    // parameter passes once more through its range's snapping, and a sound equal to a factory
    // preset (a fresh instance: "Init") makes that preset current.
    Kit (juce::AudioProcessor& processor, const Identity& identity);
    ~Kit();

    // Loads a preset with one undo step; none when the load fails or changes nothing.
    void loadPreset (const juce::String& name);

    // Stores the sound in the slot being left and applies the other one; the first switch makes
    // B a copy of A, so nothing changes then. No change gestures, so no undo step.
    void toggleAb();

    // Overwrites the inactive slot with the sound; the parameters stay.
    void copyAb();

    bool isB() const;

    // Appends the "QuvKit" child to the processor's state tree.
    void writeState (juce::ValueTree& stateTree) const;

    // Takes sizes, zoom, slots and the current preset from a "QuvKit" child, or, given an
    // invalid tree (an older state without one), keeps them and matches the factory presets.
    // Both empty the undo history. Called after the parameters were restored.
    void restoreState (const juce::ValueTree& kitTree);

    PresetManager manager;
    History history;

    // Editor sizes in pixels: the size at 100 percent, and the limits of resizable mode.
    const int baseWidth = 936, baseHeight = 560;
    const int minWidth = 520, minHeight = 340;
    const int maxWidth = 1600, maxHeight = 1000;
    WindowMode windowMode = WindowMode::zoom;

    juce::AudioProcessor& processor;

    // Recursive; guards activeSlot and slots only.
    juce::CriticalSection abLock;
    int activeSlot = 0; // 0: A, 1: B
    std::array<std::optional<ExactValues>, 2> slots;

    std::atomic<int> editorWidth { 936 }, editorHeight { 560 }; // resizable mode
    std::atomic<int> zoom { 100 };                              // percent: 100, 150 or 200

    // The editor's width or height for the window mode, as the saved state reports it and the
    // editor is sized: the base size (fixed), the base size at the zoom in whole pixels (zoom),
    // or the stored size (resizable).
    int targetSize (int base, const std::atomic<int>& stored) const;

private:
    // The current preset and its baseline as a restored state names them.
    void restorePreset (const juce::String& name);
};
} // namespace quv
