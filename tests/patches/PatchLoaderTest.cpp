#include "patches/PatchFixtures.h"
#include "patches/PatchLoader.h"
#include "support/Waits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <future>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>

using fixtures::operator/;

namespace
{
// A loader on a temporary folder, driven through eight parameter values of its own.
class PatchLoaderTest : public ::testing::Test
{
protected:
    void writePatches (int count, int frames = 4800)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (velmo::tools::writePatch (folder / ("p" + juce::String (i).paddedLeft ('0', 2)),
                                                   fixtures::tone (1, frames), juce::String ("{}")));
    }

    velmo::PatchLoader& start()
    {
        velmo::PatchLoader::Parameters pointers;
        for (size_t i = 0; i < values.size(); ++i)
            pointers[i] = &values[i];
        loader = std::make_unique<velmo::PatchLoader> (pointers, folder.get());
        return *loader;
    }

    // Waits until the condition holds on the loader thread's results, polling every millisecond;
    // gives up after the bound for a lost event, which only a broken loader reaches.
    template <typename Condition>
    static bool eventually (Condition&& condition)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() - start > waits::eventMs)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    // What the audio thread would do with the mailbox: take the sample and hand it back.
    velmo::Sample* takeFromMailbox (int layer)
    {
        auto* sample = loader->mailbox[(size_t) layer].exchange (nullptr);
        if (sample != nullptr)
            EXPECT_TRUE (loader->retire (sample));
        return sample;
    }

    // In a child process: caps the address space at 64 MB above what is in use, lets the loader
    // load slot 0, and answers 0 when the slot failed for want of memory.
    int loadWithLittleMemoryLeft()
    {
        long pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        const auto limit = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) (64 << 20);
        const rlimit bound { limit, limit };
        setrlimit (RLIMIT_AS, &bound);
        // Large blocks get fresh memory rather than the room that earlier tests left in the heap,
        // and threads share one heap, so that a new thread's own arena does not eat the margin.
        mallopt (M_MMAP_THRESHOLD, 1 << 20);
        mallopt (M_ARENA_MAX, 1);

        auto& l = start();
        const bool failed = eventually ([&] { return l.slotStates[0].load() == velmo::SlotState::failed; });
        juce::String reason;
        {
            const juce::SpinLock::ScopedLockType lock (l.namesLock);
            reason = l.reasons[0];
        }
        l.shutdown();
        return failed && reason == "there isn't enough memory to load this patch" ? 0 : 1;
    }

    // In a child process: the loader's thread starts its first pass on the one processor the
    // process may use, beside a thread that keeps it busy; once the loader has worked for a
    // millisecond, it gets only what that processor has left over (SCHED_IDLE), as on a machine
    // that other programs keep busy, and the instance is deleted. Answers 0 once shutdown returned,
    // within the bound for a lost event.
    int shutDownStarved()
    {
        cpu_set_t one;
        CPU_ZERO (&one);
        CPU_SET (sched_getcpu(), &one);
        sched_setaffinity (0, sizeof (one), &one); // the threads started below inherit it

        std::atomic<bool> done { false };
        std::thread busy ([&] { while (! done) {} });

        auto& l = start();
        const auto thread = (pthread_t) l.getThreadId();
        clockid_t clock {};
        pthread_getcpuclockid (thread, &clock);
        const bool working = eventually ([&]
        {
            timespec used {};
            clock_gettime (clock, &used);
            return used.tv_sec > 0 || used.tv_nsec >= 1000000;
        });
        const sched_param lowest {};
        pthread_setschedparam (thread, SCHED_IDLE, &lowest);

        // Shut down on a thread of its own, so that a thread that never ends fails the test once
        // the bound has passed instead of holding it.
        const auto stopped = std::make_shared<std::promise<void>>();
        auto ended = stopped->get_future();
        std::thread ([&l, stopped] { l.shutdown(); stopped->set_value(); }).detach();
        const bool returned = ended.wait_for (std::chrono::milliseconds (waits::eventMs)) == std::future_status::ready;

        done = true;
        busy.join();
        return working && returned ? 0 : 1;
    }

    fixtures::TempFolder folder;
    std::array<std::atomic<float>, 8> values { 0.0f, 1.0f, 20.0f, 95.0f, 10.0f, 20.0f, 95.0f, 10.0f };
    std::unique_ptr<velmo::PatchLoader> loader;
};

TEST_F (PatchLoaderTest, LoadsBothLayersFromTheParameters)
{
    writePatches (3);
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).version >= 1 && l.getOutline (1).version >= 1; }));
    EXPECT_EQ (l.getOutline (0).slot, 0);
    EXPECT_EQ (l.getOutline (0).name, "p00");
    EXPECT_EQ (l.getOutline (1).slot, 1);
    EXPECT_EQ (l.getOutline (1).peaks.size(), 2048u);
    EXPECT_EQ (l.getOutline (-1).slot, 0);
    EXPECT_EQ (l.getOutline (7).slot, 1);

    values[0] = 2.0f;
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).slot == 2; }));
    EXPECT_EQ (l.getOutline (0).version, 2);
    EXPECT_EQ (l.getPatchNames(), juce::StringArray ({ "p00", "p01", "p02" }));
}

TEST_F (PatchLoaderTest, LayerAMovingOntoLayerBsSlotMovesLayerBOn)
{
    writePatches (3);
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (1).slot == 1; }));
    values[0] = 1.0f;
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).slot == 1 && l.getOutline (1).slot == 2; }));
}

TEST_F (PatchLoaderTest, AFailedSlotKeepsItsReasonAndIsPassedOver)
{
    writePatches (3);
    ASSERT_TRUE ((folder / "p01" / "patch.json").replaceWithText ("{\"rootNote\": 128}"));
    values[1] = 1.0f;
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (1).slot == 2; }));
    EXPECT_EQ (l.slotStates[1].load(), velmo::SlotState::failed);
    const juce::SpinLock::ScopedLockType lock (l.namesLock);
    EXPECT_EQ (l.reasons[1], "rootNote must be 0 to 127");
}

TEST_F (PatchLoaderTest, NoUsablePatchPublishesTheEmptySample)
{
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).version == 1 && l.getOutline (1).version == 1; }));
    EXPECT_EQ (l.getOutline (0).slot, -1);
    EXPECT_TRUE (l.getOutline (0).peaks.empty());
    auto* empty = takeFromMailbox (0);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->numChannels, 0);
}

TEST_F (PatchLoaderTest, LoopChangesRebuildOnceAfterTheySettle)
{
    writePatches (2, 48000);
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).version == 1; }));

    // Drag the loop start in small steps for half a second. Points that stand still for 150 ms
    // are rebuilt, so a rebuild during the drag is wrong unless a step came that late (a busy
    // machine can hold this thread back).
    const auto dragStart = juce::Time::getMillisecondCounterHiRes();
    double lastStep = dragStart, longestPause = 0.0;
    for (int step = 0; step < 50; ++step)
    {
        values[2] = 20.0f + (float) step * 0.2f;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longestPause = std::max (longestPause, now - lastStep);
        lastStep = now;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    const int afterDrag = l.getOutline (0).version;
    longestPause = std::max (longestPause, juce::Time::getMillisecondCounterHiRes() - lastStep);

    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).loopStart == std::llround (0.298 * 48000); }));
    const auto rebuilt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_GE (rebuilt - lastStep, 140.0);
    EXPECT_GT (rebuilt - dragStart, 500.0);
    const int settled = l.getOutline (0).version;
    if (longestPause < 140.0)
    {
        EXPECT_EQ (afterDrag, 1);
        EXPECT_EQ (settled, 2);
    }

    // Nothing changes any more, so nothing is rebuilt again.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (l.getOutline (0).version, settled);
}

TEST_F (PatchLoaderTest, LoopPoints)
{
    struct Case { const char* name; int frames; double rate; float start, end, xfade; int64_t s, e, x; };
    const Case cases[] = {
        { "start past end", 48000, 48000.0, 95.0f, 20.0f, 10.0f, 9600, 10560, 48 },
        { "shorter than 20 ms", 100, 8000.0, 20.0f, 95.0f, 10.0f, 0, 100, 0 },
        { "crossfade limited by the start", 3000, 48000.0, 10.0f, 43.333333f, 100.0f, 300, 1300, 300 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fixtures::TempFolder own;
        ASSERT_TRUE (velmo::tools::writePatch (own / "a", fixtures::tone (1, c.frames, c.rate), juce::String ("{}")));
        std::array<std::atomic<float>, 8> v { 0.0f, 1.0f, c.start, c.end, c.xfade, 20.0f, 95.0f, 10.0f };
        velmo::PatchLoader::Parameters pointers;
        for (size_t i = 0; i < v.size(); ++i)
            pointers[i] = &v[i];
        velmo::PatchLoader l (pointers, own.get());
        l.loadNow();
        const auto outline = l.getOutline (0);
        EXPECT_EQ (outline.loopStart, c.s);
        EXPECT_EQ (outline.loopEnd, c.e);
        EXPECT_EQ (outline.crossfade, c.x);
    }
}

TEST_F (PatchLoaderTest, ShutdownDuringALoadStopsItAndMarksNothing)
{
    // Layer A's short patch is published first; layer B's two minutes of stereo audio are read,
    // decoded and built right after it, which takes far longer than the wait below.
    writePatches (1);
    ASSERT_TRUE (velmo::tools::writePatch (folder / "p01 long", fixtures::tone (2, 48000 * 120), juce::String ("{}")));
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).version == 1; }));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    l.shutdown();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 5000.0); // far inside the 10 s stop limit

    // The stopped load published nothing and left the slot usable.
    EXPECT_EQ (l.getOutline (1).version, 0);
    EXPECT_EQ (l.slotStates[1].load(), velmo::SlotState::usable);
    EXPECT_EQ (l.liveCount[1].load(), 0);
}

TEST_F (PatchLoaderTest, DeletedWhileItsStarvedThreadScansTheThreadEndsByItself)
{
    // So many patches that listing them takes the starved thread minutes. JUCE kills a thread
    // that outlasts a stop limit, which ends the whole host (an abort or a crash follows).
    for (int i = 0; i < 2000; ++i)
    {
        const auto patch = folder / ("p" + juce::String (i));
        ASSERT_TRUE (patch.createDirectory() && (patch / "patch.json").create() && (patch / "a.wav").create());
    }

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::_Exit (shutDownStarved()), ::testing::ExitedWithCode (0),
                 ::testing::Not (::testing::HasSubstr ("killing thread by force")));
}

TEST_F (PatchLoaderTest, WaitsForRoomAndAsksForACut)
{
    writePatches (6);
    auto& l = start();
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).version == 1; }));

    // Nobody takes the samples: each new one replaces the waiting one, which the loader deletes.
    for (int slot = 2; slot < 6; ++slot)
    {
        values[0] = (float) slot;
        ASSERT_TRUE (eventually ([&] { return l.getOutline (0).slot == slot; }));
    }
    EXPECT_EQ (l.liveCount[0].load(), 1);

    // Samples the audio thread holds count until they are handed back.
    std::vector<velmo::Sample*> held { l.mailbox[0].exchange (nullptr) };
    for (int slot : { 2, 3 })
    {
        values[0] = (float) slot;
        ASSERT_TRUE (eventually ([&] { return l.getOutline (0).slot == slot; }));
        held.push_back (l.mailbox[0].exchange (nullptr));
    }
    EXPECT_EQ (l.liveCount[0].load(), 3);

    // The next load waits for room and asks the audio thread for a cut. Should this thread be
    // held back past the 300 ms that the wait lasts, the load goes on without room instead.
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    values[0] = 4.0f;
    ASSERT_TRUE (eventually ([&] { return l.cutRequest[0].load() || l.getOutline (0).slot == 4; }));
    if (l.getOutline (0).slot == 4)
    {
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - asked, 300.0);
        EXPECT_EQ (l.liveCount[0].load(), 4);
    }
    for (auto* sample : held)
        l.retire (sample);
    ASSERT_TRUE (eventually ([&] { return l.getOutline (0).slot == 4; }));
    EXPECT_FALSE (l.cutRequest[0].load());
    ASSERT_TRUE (eventually ([&] { return l.liveCount[0].load() == 1; }));
}

TEST_F (PatchLoaderTest, RunningOutOfMemoryFailsTheSlotInsteadOfTheHost)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    // A minute of stereo audio needs far more than the 64 MB the child process may still take.
    ASSERT_TRUE (velmo::tools::writePatch (folder / "huge", fixtures::tone (2, 48000 * 60), juce::String ("{}")));

    // A fresh process, so that no room left in the heap by earlier tests serves the load.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::_Exit (loadWithLittleMemoryLeft()), ::testing::ExitedWithCode (0), "");
#endif
}
} // namespace
