#include "engine/VoiceRig.h"
#include "patches/LiveSamples.h"
#include "patches/PatchFixtures.h"
#include "patches/PatchLoader.h"

#include <gtest/gtest.h>

namespace
{
// A loader whose thread has stopped, so nothing but the test fills its mailbox or drains its
// retired queue, beside a layer A list and voices that play what the test gives them.
class LiveSamplesTest : public ::testing::Test
{
protected:
    LiveSamplesTest()
    {
        velmo::PatchLoader::Parameters pointers;
        for (size_t i = 0; i < values.size(); ++i)
            pointers[i] = &values[i];
        loader = std::make_unique<velmo::PatchLoader> (pointers, folder.get());
        loader->shutdown();

        for (int i = 0; i < rig.synth.getNumVoices(); ++i)
            voices.push_back (&rig.voice (i));
    }

    // A playable sample owned by the list from now on.
    velmo::Sample* playable (int slot) { return voicetest::makeConstant (slot).release(); }

    void play (const velmo::Sample* sample, int note)
    {
        rig.settings.sampleA = sample;
        rig.synth.noteOn (1, note, 1.0f);
    }

    fixtures::TempFolder folder;
    std::array<std::atomic<float>, 8> values { 0.0f, 1.0f, 20.0f, 95.0f, 10.0f, 20.0f, 95.0f, 10.0f };
    std::unique_ptr<velmo::PatchLoader> loader;
    voicetest::Rig rig { 4 };
    std::vector<SynthVoice*> voices;
    velmo::LiveSamples live { 0 }; // destroyed before the voices that point into it
};

TEST_F (LiveSamplesTest, AFullListOrAFullRetiredQueueWaitsForALaterBlock)
{
    // The retired queue holds its 255 samples: nothing more can be handed back for now.
    int queued = 0;
    for (auto sample = std::make_unique<velmo::Sample>(); loader->retire (sample.get()); sample = std::make_unique<velmo::Sample>())
    {
        sample.release(); // the queue's now
        ++queued;
    }
    EXPECT_EQ (queued, velmo::PatchLoader::retiredCapacity - 1);

    for (int i = 0; i < velmo::LiveSamples::capacity; ++i)
        live.take (new velmo::Sample());
    auto* const newest = live.getCurrent();
    auto* const waiting = new velmo::Sample();
    loader->mailbox[0] = waiting;

    live.update (*loader, voices);
    EXPECT_EQ (live.size(), velmo::LiveSamples::capacity); // no voice reads them, yet they stay
    EXPECT_EQ (live.getCurrent(), newest);
    EXPECT_EQ (loader->mailbox[0].load(), waiting);        // the mailbox is left alone

    // Once the loader has drained the queue, the next block retires all but the current
    // sample, and the block after takes the waiting one and retires the one it replaces.
    loader->mailbox[0] = nullptr; // shutdown() would delete it along with the queue's samples
    loader->shutdown();
    loader->mailbox[0] = waiting;
    live.update (*loader, voices);
    EXPECT_EQ (live.size(), 1);
    EXPECT_EQ (live.getCurrent(), newest);
    live.update (*loader, voices);
    EXPECT_EQ (live.getCurrent(), waiting);
    EXPECT_EQ (live.size(), 1);
    EXPECT_EQ (loader->mailbox[0].load(), nullptr);
}

TEST_F (LiveSamplesTest, ACutRequestWithFewerThanThreeSamplesOnlyClearsTheRequest)
{
    auto* oldest = playable (0);
    live.take (oldest);
    live.take (playable (1));
    play (oldest, 60);
    rig.render (64);

    loader->cutRequest[0] = true;
    live.update (*loader, voices);
    EXPECT_FALSE (loader->cutRequest[0].load());
    EXPECT_TRUE (voices[0]->isVoiceActive());
    EXPECT_TRUE (voices[0]->refersTo (oldest));
    EXPECT_EQ (live.size(), 2);
}

TEST_F (LiveSamplesTest, ACutStopsTheVoicesOnTheOldestSampleOnly)
{
    auto *oldest = playable (0), *middle = playable (1), *newest = playable (2);
    live.take (oldest);
    live.take (middle);
    live.take (newest);

    play (oldest, 60); // voice 0: plays the oldest
    play (oldest, 62); // voice 1: will play the newest, fading the oldest in its tail
    play (oldest, 64); // voice 2: free, fading the oldest in its tail
    play (middle, 67); // voice 3: plays the middle one
    rig.render (64);
    voices[1]->hardStop();
    voices[2]->hardStop();
    play (newest, 66);
    ASSERT_TRUE (voices[1]->isVoiceActive() && voices[1]->refersTo (newest) && voices[1]->refersTo (oldest));
    rig.render (32);

    loader->cutRequest[0] = true;
    live.update (*loader, voices);
    EXPECT_FALSE (loader->cutRequest[0].load());

    // Voice 0 stops and fades what it played; voice 1's tail is now its heads on the newest.
    EXPECT_FALSE (voices[0]->isVoiceActive());
    EXPECT_TRUE (voices[0]->refersTo (oldest));
    EXPECT_FALSE (voices[1]->isVoiceActive());
    EXPECT_FALSE (voices[1]->refersTo (oldest));
    EXPECT_TRUE (voices[1]->refersTo (newest));
    // The free voice keeps its fade and the voice on the middle sample plays on.
    EXPECT_FALSE (voices[2]->isIdle());
    EXPECT_TRUE (voices[2]->refersTo (oldest));
    EXPECT_TRUE (voices[3]->isVoiceActive());
    EXPECT_TRUE (voices[3]->refersTo (middle));

    // Once the 5 ms fades are over, nothing reads the oldest sample and it goes back.
    EXPECT_EQ (live.size(), 3);
    rig.render (480);
    live.update (*loader, voices);
    EXPECT_EQ (live.size(), 2);
    EXPECT_EQ (live[0], middle);
}
} // namespace
