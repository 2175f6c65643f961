#pragma once

#include "kit/Snapshot.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

namespace quv
{
// Undo and redo for the whole sound. Listening to the processor's change gestures, it records
// one step, the exact values before the first gesture opened and after the last one closed, when
// no gesture is left open.
//
// Threads: gestures count only on the message thread, which also records, undoes and redoes.
// clear() may come from any thread (a state restore on a host thread). One lock guards the lists
// and the gesture bookkeeping; it is never held while parameters are set, and JUCE calls the
// gesture callbacks holding the parameter's listener lock, so that one always comes first.
class History : public juce::AudioProcessorListener
{
public:
    struct Step
    {
        ExactValues before, after;
    };

    static constexpr size_t maxSteps = 100;

    // The owner registers the history with processor.addListener once it is built.
    explicit History (juce::AudioProcessor& processor);
    ~History() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // One step from before to after, unless every value and position is exactly the same (a NaN
    // counts as changed); a step empties the redo list and pushes out the oldest beyond 100.
    void record (ExactValues before, ExactValues after);

    // Apply the newest step's before (undo) or the most recently undone step's after (redo).
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;

    // Empties both lists and forgets open gestures. A step that undo or redo has in hand while
    // this runs is not put back.
    void clear();

private:
    void recordLocked (ExactValues before, ExactValues after);
    // Moves the newest step of from to to, applying its side on the way.
    void moveStep (std::vector<Step>& from, std::vector<Step>& to, ExactValues Step::*side);

    juce::AudioProcessor& processor;
    std::vector<Step> undoSteps; // oldest first
    std::vector<Step> redoSteps; // most recently undone last
    ExactValues gestureStart;    // captured when the first of the open gestures began
    // Parameter indexes with a gesture open; a repeated begin counts once, and an end arriving
    // on another thread still closes its parameter's gesture (without a step), so no gesture
    // stays open for the life of the instance.
    std::set<int> openGestures;
    std::uint64_t clears = 0; // raised by every clear(), so undo and redo see one in between
    mutable std::mutex lock;
};
} // namespace quv
