#pragma once

#include "kit/Kit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quv
{
// Sizes the editor by the kit's window mode: once when the editor is made, and once more a moment
// after it first shows on screen (a host may have sized its window in between), then it leaves
// the size alone, except that in zoom mode a zoom changed behind its back (a state restored while
// the editor is open) resizes it once.
//
// In zoom mode the editor's resize limits are its zoom's size, so that the editor keeps that size
// whatever size the host gives its window: JUCE's LV2 wrapper hands every size of its window to
// the editor through the limits, and a host may keep its window larger (jalv after a zoom out).
//
// Threads: the message thread only. The kit's size and zoom are atomics because host threads save
// and restore them.
class EditorSize
{
public:
    // Takes the target size from the kit; call it where the editor makes its members.
    EditorSize (Kit& kit, juce::AudioProcessorEditor& editor);

    // The editor's size for the kit's window mode, in pixels.
    static juce::Point<int> targetSize (const Kit& kit);

    // Gives the editor this size when it has another, which a wrapper asks of the host. In zoom
    // mode the resize limits become this size first: a wrapper hands the size the host then gives
    // its window back to the editor through the limits, which must allow only this one.
    static void resizeTo (const Kit& kit, juce::AudioProcessorEditor& editor, juce::Point<int> size);

    // At the end of the editor's constructor: resizable mode lets the host resize the editor
    // within the kit's limits (no corner resizer of the editor's own); the other modes do not.
    // Then the editor takes the target size.
    void setUp();

    // The editor's timer calls this at 10 Hz. 200 ms after the editor was first found on screen
    // (in a window the desktop knows) it sets the target size again, once; resizable mode then
    // stores the editor's size in the kit.
    void poll();

    // True once the one re-application has happened.
    bool isDone() const noexcept { return done; }

    // Resizable mode, once done: the editor's size, clamped to the kit's limits, becomes the
    // kit's stored size. The editor's resized() calls it.
    void storeSize();

    // Milliseconds on a 32-bit counter that wraps; tests put a clock of their own here.
    std::function<juce::uint32()> clockMs = [] { return juce::Time::getMillisecondCounter(); };

private:
    // Whether the editor's own window is one of the desktop's.
    bool isOnScreen() const;
    // Zoom mode, once done: a zoom stored since the editor's size last followed it (a state
    // restored while the editor is open) sets the size for it.
    void followZoom();

    Kit& kit;
    juce::AudioProcessorEditor& editor;
    int width, height;           // the target size when the editor was made
    juce::uint32 firstShownMs = 0;
    bool seen = false;           // firstShownMs has been taken
    bool done = false;           // the one re-application has happened
    int appliedZoom;             // zoom mode: the percent the editor's size follows
};
} // namespace quv
