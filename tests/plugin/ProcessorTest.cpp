#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"

#include <gtest/gtest.h>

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
} // namespace
