#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{
TEST (Processor, IdentityAndMidiFlags)
{
    juce::TemporaryFile noPatches;
    PluginProcessor processor { noPatches.getFile() };
    EXPECT_EQ (processor.getName(), "velmo24");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (Processor, BusRule)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* name; juce::Array<Set> outputs; bool accepted; };
    const Case cases[] = {
        { "stereo", { Set::stereo() }, true },     { "disabled", { Set::disabled() }, true },
        { "no output bus", {}, true },             { "mono", { Set::mono() }, false },
        { "5.1", { Set::create5point1() }, false }, { "quadraphonic", { Set::quadraphonic() }, false },
    };
    juce::TemporaryFile noPatches;
    PluginProcessor processor { noPatches.getFile() };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses = c.outputs;
        layout.inputBuses.add (Set::mono()); // input buses are not looked at
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted);
    }
}

TEST (Processor, ManyInstancesComeAndGo)
{
    // The sanitizer build turns any leak or use after free here into a failure.
    for (int i = 0; i < 100; ++i)
    {
        auto processor = std::make_unique<PluginProcessor> (juce::File());
        prepareLikeAHost (*processor, 48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }
}

// A listener on an instance's parameter state that, once armed, holds the message thread inside
// the state's timer callback (which writes the changed values into the state) until the
// instance's destruction has been started on another thread, and a little longer.
struct TimerCallbackHolder : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (! armed.exchange (false))
            return;
        inside.signal();
        destroying.wait (waits::eventMs);
        juce::Thread::sleep (30);
    }

    std::atomic<bool> armed { false };
    juce::WaitableEvent inside, destroying;
};

// Runs the message loop on this thread, which is the message thread, until work has run on a
// thread of its own, as in a host that creates and deletes plug-ins from a cleanup thread.
template <typename Work>
void onAHostThreadWhileMessagesRun (Work&& work)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
}

TEST (Processor, DeletedOnAHostThreadWhileItsParameterTimerRuns)
{
    // The sanitizer build turns a parameter timer still running on a deleted instance into a
    // failure.
    onAHostThreadWhileMessagesRun ([] {
        for (int i = 0; i < 12; ++i)
        {
            TimerCallbackHolder holder;
            auto processor = std::make_unique<PluginProcessor> (juce::File());
            processor->parameters.state.addListener (&holder);
            holder.armed = true;
            setPlain (processor->parameters, "cutoff", 1000.0f + (float) i);

            ASSERT_TRUE (holder.inside.wait (waits::eventMs));
            holder.destroying.signal();
            processor.reset();
        }
    });
}

TEST (Processor, DeletedByAHostThatHoldsALockTheMessageThreadWaitsFor)
{
    std::mutex hostLock;
    double deleteMs = 0.0;
    onAHostThreadWhileMessagesRun ([&] {
        auto processor = std::make_unique<PluginProcessor> (juce::File());
        const std::lock_guard held (hostLock);
        juce::MessageManager::callAsync ([&] { const std::lock_guard waits (hostLock); });
        juce::Thread::sleep (50);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        deleteMs = juce::Time::getMillisecondCounterHiRes() - start;
    });
    EXPECT_LT (deleteMs, 10000.0); // the instance went after its bounded wait
}
} // namespace
