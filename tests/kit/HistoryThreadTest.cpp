/*
 * Checks how the history behaves when calls come from threads other than the test's own. One test
 * moves the begin or end of a gesture to another thread and expects no step from it. The other
 * clears the history from a second thread while this one keeps recording, undoing and redoing.
 */
#include "kit/HistoryFixture.h"

#include <atomic>
#include <thread>

namespace
{
using HistoryThreadTest = kittest::HistoryFixture;

// Joining before returning keeps the calls in strict order, so only the calling thread differs and
// nothing runs at the same time.
void onAnotherThread (const std::function<void()>& work)
{
    std::thread thread (work);
    thread.join();
}

TEST_F (HistoryThreadTest, GesturesOnAnotherThreadRecordNothingAndStopNoLaterOne)
{
    struct Case { const char* what; bool beginElsewhere, endElsewhere; };
    const Case cases[] = {
        { "begun elsewhere", true, false },
        { "ended elsewhere", false, true },
        { "begun and ended elsewhere", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        history.clear();
        auto& cutoff = parameter ("cutoff");
        const auto run = [] (bool elsewhere, const std::function<void()>& work) {
            elsewhere ? onAnotherThread (work) : work();
        };
        run (c.beginElsewhere, [&] { cutoff.beginChangeGesture(); });
        // The seeds are 1, 2 and 3 for the three cases, which gives each a repeatable value.
        cutoff.setValueNotifyingHost (juce::Random (c.beginElsewhere + 2 * c.endElsewhere).nextFloat());
        run (c.endElsewhere, [&] { cutoff.endChangeGesture(); });
        EXPECT_FALSE (history.canUndo());

        // A later gesture on another knob still makes its step, and that step alone.
        const float cutoffNow = plain ("cutoff");
        const float driveBefore = plain ("drive");
        drag ("drive", { driveBefore + 1.0f });
        ASSERT_TRUE (history.canUndo());
        history.undo();
        EXPECT_EQ (plain ("drive"), driveBefore);
        EXPECT_EQ (plain ("cutoff"), cutoffNow);
    }
}

TEST_F (HistoryThreadTest, ClearOnAHostThreadWhileTheMessageThreadWorks)
{
    std::atomic<bool> stop { false };
    std::thread restores ([&] {
        while (! stop.load())
            history.clear();
        // Runs after stop is seen, and so after the main loop's last step, which leaves both lists
        // empty for the final checks.
        history.clear();
    });

    for (int i = 0; i < 300; ++i)
    {
        drag ("drive", { (float) (i % 24) });
        history.undo();
        history.redo();
        history.record (quv::captureExact (processor), {});
        (void) history.canUndo();
        (void) history.canRedo();
    }
    stop = true;
    restores.join();

    EXPECT_FALSE (history.canUndo());
    EXPECT_FALSE (history.canRedo());
}
} // namespace
