#include "EditorFixtures.h"
#include "EditorWindow.h"
#include "RenderThread.h"
#include "editor/PluginEditor.h"
#include "engine/VoiceRig.h"
#include "support/AllocationGuard.h"
#include "support/Hosting.h"

#include <gtest/gtest.h>

#include <atomic>

// The whole editor's live events, with a render thread playing the processor as a host would
// while the editor's timer runs on the message thread.
namespace
{
using fixtures::EditorWindow;
using fixtures::pumpFor;
using fixtures::pumpUntil;
using fixtures::RenderThread;

struct LiveEditorTest : editortest::ProcessorFixture
{
    LiveEditorTest()
    {
        set ("release", 10.0f);
        prepareLikeAHost (processor, 48000.0, 512);
        for (auto* layer : { &processor.liveSamplesA, &processor.liveSamplesB })
            layer->take (voicetest::makeSine (480.0).release());
    }

    static int count (EditorWindow& window, const char* id) { return window.collected (id).size(); }
};

TEST_F (LiveEditorTest, EventsFollowTheSoundTickByTickAndStopWithIt)
{
    EditorWindow window (processor);
    auto& editor = dynamic_cast<PluginEditor&> (window.editor());
    ASSERT_TRUE (window.waitForPage());
    for (const auto* id : { "velmo_playheads", "velmo_lfo", "velmo_envelopes" })
        window.collect (id);

    std::atomic<size_t> allocations { 0 };
    RenderThread renderer (processor, { 60, 64 }, [&] (const std::function<void()>& render) {
        const AllocationGuard guard;
        render();
        allocations += guard.allocations() + guard.frees();
    });
    renderer.held = true;
    ASSERT_TRUE (pumpUntil ([&] { return count (window, "velmo_playheads") > 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return count (window, "velmo_envelopes") > 0; }));
    EXPECT_EQ (2, window.collected ("velmo_envelopes")[0]["voices"].size());

    // One playheads event per tick while the notes are held; one may still be on its way.
    const int firstCount = count (window, "velmo_playheads");
    const int firstTick = editor.ticks();
    ASSERT_TRUE (pumpUntil ([&] { return editor.ticks() - firstTick >= 60; }));
    // The page may lag the ticks by several events on a slow machine (a sanitizer build), so
    // every tick's event is waited for; a second event per tick would still show as far too many.
    const int ticks = editor.ticks() - firstTick;
    EXPECT_TRUE (pumpUntil ([&] { return count (window, "velmo_playheads") - firstCount >= ticks - 1; }));
    const int events = count (window, "velmo_playheads") - firstCount;
    EXPECT_LE (events, editor.ticks() - firstTick + (ticks / 2));
    for (const auto& event : window.collected ("velmo_playheads"))
        ASSERT_EQ (4, event["heads"].size());

    renderer.held = false;
    ASSERT_TRUE (pumpUntil ([&] { return window.collected ("velmo_playheads").getLast()["heads"].size() == 0; }));
    ASSERT_TRUE (pumpUntil ([&] { return window.collected ("velmo_envelopes").getLast()["voices"].size() == 0; }));
    pumpFor (300);
    const auto playheads = window.collected ("velmo_playheads");
    EXPECT_EQ (0, playheads.getLast()["heads"].size());
    EXPECT_EQ (4, playheads[playheads.size() - 2]["heads"].size()); // the empty list came once

    // The LFO moves while blocks render and stands still once they stop.
    EXPECT_GT (count (window, "velmo_lfo"), 60);
    ASSERT_TRUE (renderer.stop());
    ASSERT_TRUE (window.passTicks (2)) << "what the last block moved has been sent";
    const int lfoEvents = count (window, "velmo_lfo");
    ASSERT_TRUE (window.passTicks (6));
    EXPECT_EQ (lfoEvents, count (window, "velmo_lfo"));

    // Hidden: nothing reaches the page, but what was sent moves on. Shown again, the page hears
    // the LFO at its next change and the heads at the next tick on which one sounds.
    const int playheadsBefore = count (window, "velmo_playheads");
    window.evaluate ("window.__kept = true; 0");
    window.browser().setVisible (false);
    renderer.rendering = true;
    renderer.held = true;
    const auto lfoBefore = editor.liveSent().lastLfo;
    ASSERT_TRUE (pumpUntil ([&] { return ! editor.liveSent().lastPlayheadsEmpty && editor.liveSent().lastLfo != lfoBefore; }));
    renderer.held = false;
    ASSERT_TRUE (pumpUntil ([&] { return editor.liveSent().lastPlayheadsEmpty; }));
    ASSERT_TRUE (renderer.stop());
    // Two ticks while still hidden take in what the last block moved.
    const int stoppedAt = editor.ticks();
    ASSERT_TRUE (pumpUntil ([&] { return editor.ticks() - stoppedAt >= 2; }));
    window.browser().setVisible (true);
    ASSERT_TRUE (window.waitForPage());
    // Only the browser was hidden, inside a shown window, so the page stayed: it heard nothing.
    ASSERT_TRUE ((bool) window.evaluate ("window.__kept === true"));
    EXPECT_EQ (playheadsBefore, count (window, "velmo_playheads"));
    EXPECT_EQ (lfoEvents, count (window, "velmo_lfo"));
    window.evaluate ("for (const id in window.__events || {}) window.__events[id].length = 0; 0");
    for (const auto* id : { "velmo_playheads", "velmo_lfo" })
        window.collect (id);

    renderer.rendering = true;
    ASSERT_TRUE (pumpUntil ([&] { return count (window, "velmo_lfo") > 0; }));
    pumpFor (300);
    EXPECT_EQ (0, count (window, "velmo_playheads"));
    renderer.held = true;
    ASSERT_TRUE (pumpUntil ([&] { return count (window, "velmo_playheads") > 0; }));
    EXPECT_EQ (4, window.collected ("velmo_playheads")[0]["heads"].size());

    renderer.rendering = false;
    EXPECT_EQ (0u, allocations.load());
    window.close();
}
} // namespace
