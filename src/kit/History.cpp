/*
 * Keeps two lists of before and after captures and moves steps between them. A gesture begin
 * captures the sound when no other gesture is open, the end of the last open one captures it
 * again, and recordLocked makes a step of the pair. Undo and redo share moveStep, which takes a
 * step out under the lock, applies one side without it and then files the step in the other list.
 */
#include "kit/History.h"

namespace quv
{
namespace
{
// Equal sizes, with each id of before also found in after, mean both hold the same ids, so one
// pass is enough.
bool sameExactly (const ExactValues& before, const ExactValues& after)
{
    if (before.size() != after.size())
        return false;

    for (const auto& [id, exact] : before)
    {
        const auto found = after.find (id);
        if (found == after.end() || ! juce::exactlyEqual (found->second.value, exact.value)
            || ! juce::exactlyEqual (found->second.position, exact.position))
            return false;
    }
    return true;
}
} // namespace

History::History (juce::AudioProcessor& processorToFollow) : processor (processorToFollow) {}

History::~History() { processor.removeListener (this); }

void History::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const std::scoped_lock hold (lock);
    // Overlapping gestures share the first one's capture: if 5 begins while 3 is open, the start
    // stays and both become one step.
    if (openGestures.empty())
        gestureStart = captureExact (processor);
    openGestures.insert (parameterIndex);
}

void History::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    const std::scoped_lock hold (lock);
    // An end whose begin was not counted, or was forgotten by clear(), erases nothing and stops
    // here, so no step starts from an empty capture.
    if (openGestures.erase (parameterIndex) == 0 || ! openGestures.empty())
        return;

    auto before = std::move (gestureStart);
    gestureStart.clear();
    // Capturing and recording stay on the message thread; an end from elsewhere only closes.
    if (onMessageThread)
        recordLocked (std::move (before), captureExact (processor));
}

void History::record (ExactValues before, ExactValues after)
{
    const std::scoped_lock hold (lock);
    recordLocked (std::move (before), std::move (after));
}

void History::recordLocked (ExactValues before, ExactValues after)
{
    if (sameExactly (before, after))
        return;

    undoSteps.push_back ({ std::move (before), std::move (after) });
    redoSteps.clear();
    if (undoSteps.size() > maxSteps)
        undoSteps.erase (undoSteps.begin());
}

void History::undo() { moveStep (undoSteps, redoSteps, &Step::before); }

// Redo pushes without the 100-step test: the two lists together never hold more than 100.
void History::redo() { moveStep (redoSteps, undoSteps, &Step::after); }

void History::moveStep (std::vector<Step>& from, std::vector<Step>& to, ExactValues Step::*side)
{
    Step step;
    std::uint64_t clearsBefore = 0;
    {
        const std::scoped_lock hold (lock);
        if (from.empty())
            return;
        step = std::move (from.back());
        from.pop_back();
        // Read in the same locked section as the pop, so a clear() at any point after it shows as
        // a difference below.
        clearsBefore = clears;
    }

    // Setting parameters calls the processor's listeners, so the lock stays free meanwhile.
    applyExact (processor, step.*side);

    const std::scoped_lock hold (lock);
    if (clears == clearsBefore)
        to.push_back (std::move (step));
}

bool History::canUndo() const
{
    const std::scoped_lock hold (lock);
    return ! undoSteps.empty();
}

bool History::canRedo() const
{
    const std::scoped_lock hold (lock);
    return ! redoSteps.empty();
}

void History::clear()
{
    const std::scoped_lock hold (lock);
    undoSteps.clear();
    redoSteps.clear();
    gestureStart.clear();
    openGestures.clear();
    ++clears;
}
} // namespace quv
