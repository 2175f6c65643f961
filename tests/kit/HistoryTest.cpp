/*
 * Puts quv::History through its rules by way of a real processor. The fixture registers the
 * history as a listener, so change gestures made on parameters reach it as begin and end
 * notifications, and one test calls record() directly instead. Tests capture the exact parameter
 * values around a change, undo or redo it, and compare the result, mostly bit for bit. Undo and
 * redo lists live in the one history object, so the order of drags, undos and clears within a test
 * decides what each check sees.
 */
#include "kit/HistoryFixture.h"

#include <cmath>
#include <limits>

namespace
{
using HistoryTest = kittest::HistoryFixture;
using kittest::bitsOf;
using kittest::Gesture;
using kittest::sameBits;

TEST_F (HistoryTest, OverlappingGesturesMakeOneStep)
{
    // Cutoff ends while drive is still open, so nothing may be recorded yet. The step closes when
    // the last open gesture ends, and it spans from here to the end of the drive gesture.
    const auto before = quv::captureExact (processor);
    Gesture cutoff { parameter ("cutoff") };
    cutoff.to (1000.0f);
    Gesture drive { parameter ("drive") };
    drive.to (6.0f);
    cutoff.end();
    EXPECT_FALSE (history.canUndo());
    drive.to (7.0f).end();
    const auto after = quv::captureExact (processor);

    history.undo();
    EXPECT_TRUE (sameBits (quv::captureExact (processor), before));
    // One undo took back both knobs and left nothing behind, so the two gestures made a single
    // step.
    EXPECT_FALSE (history.canUndo());
    history.redo();
    EXPECT_TRUE (sameBits (quv::captureExact (processor), after));
}

TEST_F (HistoryTest, RepeatedBeginCountsOnce)
{
    // Two begins are followed by one end. Counting both begins would leave a gesture open for
    // good, and no step would ever close.
    auto& cutoff = parameter ("cutoff");
    cutoff.beginChangeGesture();
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.5f);
    cutoff.endChangeGesture();
    EXPECT_TRUE (history.canUndo());
}

TEST_F (HistoryTest, GestureEndingWhereItBeganRecordsNothingAndKeepsRedo)
{
    // This step is undone only to leave something in the redo list, which the cutoff gesture below
    // must not empty.
    drag ("drive", { 12.0f });
    history.undo();
    const auto start = quv::captureExact (processor);
    drag ("cutoff", { 5000.0f, 300.0f, 22000.0f });
    ASSERT_TRUE (sameBits (quv::captureExact (processor), start));
    EXPECT_FALSE (history.canUndo());
    EXPECT_TRUE (history.canRedo());
}

TEST_F (HistoryTest, KeepsTheNewest100Steps)
{
    // balances[0] is the starting value and balances[i] the value after drag i. The drags run from
    // -49 to 51, each differing from the last, so 101 steps are offered, one more than the history
    // keeps.
    std::vector<float> balances { plain ("balance") };
    for (int i = 1; i <= 101; ++i)
    {
        drag ("balance", { (float) i - 50.0f });
        balances.push_back (plain ("balance"));
    }

    // The first undo gives balances[100] and the hundredth balances[1]. The step from balances[0]
    // was the oldest and has been dropped, so the starting value can't be reached again.
    for (int undone = 1; undone <= 100; ++undone)
    {
        ASSERT_TRUE (history.canUndo());
        history.undo();
        ASSERT_EQ (plain ("balance"), balances[(size_t) (101 - undone)]) << undone;
    }
    EXPECT_FALSE (history.canUndo());

    // Counting starts after the hundred undos, so it sees only the undo on an empty list.
    kittest::HostNotifications notifications { processor };
    history.undo();
    EXPECT_EQ (notifications.count, 0);
    EXPECT_EQ (plain ("balance"), balances[1]);

    for (int redone = 1; redone <= 100; ++redone)
        history.redo();
    EXPECT_EQ (plain ("balance"), balances[101]);
    EXPECT_FALSE (history.canRedo());
}

TEST_F (HistoryTest, NewStepEmptiesRedo)
{
    drag ("drive", { 3.0f });
    const auto afterFirst = quv::captureExact (processor);
    drag ("drive", { 9.0f });
    history.undo();
    ASSERT_TRUE (history.canRedo());
    // This step begins from the sound the undo left, with drive at 3, which is why undoing it
    // leads back to afterFirst.
    drag ("cutoff", { 800.0f });
    EXPECT_FALSE (history.canRedo());
    history.undo();
    EXPECT_TRUE (sameBits (quv::captureExact (processor), afterFirst));
}

TEST_F (HistoryTest, EmptyListsDoNothing)
{
    kittest::scatterParameters (processor, 2);
    const auto start = quv::captureExact (processor);
    kittest::HostNotifications notifications { processor };
    history.undo();
    history.redo();
    EXPECT_EQ (notifications.count, 0);
    EXPECT_TRUE (sameBits (quv::captureExact (processor), start));
}

TEST_F (HistoryTest, UndoAndRedoReturnCutoffToTheExactFloat)
{
    // Set without a gesture, so this makes no step of its own. It is the value from which the
    // drag's step starts.
    parameter ("cutoff").setValueNotifyingHost (0.3337f);
    const float before = plain ("cutoff");
    Gesture drag { parameter ("cutoff") };
    // Fifty moves from 250 up to about 21403 belong to one gesture, so a single undo must jump
    // back over all of them.
    for (int i = 0; i < 50; ++i)
        drag.to (250.0f + 431.7f * (float) i);
    drag.end();
    const float after = plain ("cutoff");

    history.undo();
    EXPECT_EQ (bitsOf (plain ("cutoff")), bitsOf (before));
    history.redo();
    EXPECT_EQ (bitsOf (plain ("cutoff")), bitsOf (after));
}

TEST_F (HistoryTest, ClearForgetsOpenGestures)
{
    Gesture cutoff { parameter ("cutoff") };
    cutoff.to (1000.0f);
    history.clear();
    cutoff.end();
    EXPECT_FALSE (history.canUndo());

    // The new step starts from the sound after the clear. Undoing it therefore returns drive to 0
    // but leaves cutoff at 1000, the value set by the forgotten gesture.
    drag ("drive", { 6.0f });
    history.undo();
    EXPECT_EQ (plain ("cutoff"), 1000.0f);
    EXPECT_EQ (plain ("drive"), 0.0f);
}

// A state restore that empties the history while undo or redo sets the parameters.
struct ClearOnChange : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { history->clear(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    quv::History* history = nullptr;
};

TEST_F (HistoryTest, StepInHandDuringClearIsNotPutBack)
{
    // Each round leaves a step for the tested call: undo finds two recorded steps, while redo
    // first needs one of them undone.
    for (const bool redo : { false, true })
    {
        SCOPED_TRACE (redo ? "redo" : "undo");
        drag ("drive", { 4.0f });
        drag ("drive", { 8.0f });
        if (redo)
            history.undo();

        ClearOnChange clearing;
        clearing.history = &history;
        // Added only now, since during the drags it would clear the steps being set up. It is
        // removed before the next round and before it goes out of scope.
        processor.addListener (&clearing);
        redo ? history.redo() : history.undo();
        processor.removeListener (&clearing);

        // Undoing 8 to 4 would normally move that step to the redo list. Because the clear came
        // while the step was being applied, it must land in neither list.
        EXPECT_FALSE (history.canUndo());
        EXPECT_FALSE (history.canRedo());
    }
}

TEST_F (HistoryTest, RecordsOnlyWhatChanged)
{
    // A NaN is unequal even to itself, so the last case counts as a change and is recorded,
    // although both sides were built alike.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const quv::ExactValues base { { "cutoff", { 1000.0f, 0.5f } }, { "drive", { 6.0f, 0.25f } } };
    const auto with = [&] (const char* id, quv::ExactValue value) {
        auto changed = base;
        changed[id] = value;
        return changed;
    };
    struct Case { const char* what; quv::ExactValues before, after; bool recorded; };
    const Case cases[] = {
        { "the same values", base, base, false },
        { "one entry fewer", base, { { "cutoff", { 1000.0f, 0.5f } } }, true },
        { "another id", base, { { "cutoff", { 1000.0f, 0.5f } }, { "dry", { 6.0f, 0.25f } } }, true },
        { "a value", base, with ("drive", { 6.5f, 0.25f }), true },
        { "a position", base, with ("drive", { 6.0f, 0.26f }), true },
        { "a NaN on both sides", with ("drive", { nan, 0.25f }), with ("drive", { nan, 0.25f }), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        history.clear();
        history.record (c.before, c.after);
        EXPECT_EQ (history.canUndo(), c.recorded);
    }
}
} // namespace
