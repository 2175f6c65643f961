#include "host/PluginHost.h"

#include <gtest/gtest.h>

namespace
{
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
};

// The 40 parameters in layout order, with their default value texts.
const ExpectedParameter layout[] = {
    { "Patch A", "0" },           { "Patch B", "1" },          { "Layer Balance", "0" },
    { "Layer B Pitch", "0" },     { "Start Offset A", "0" },   { "Start Offset B", "0" },
    { "Loop Start A", "20.0" },   { "Loop End A", "95.0" },    { "Crossfade A", "10.0" },
    { "Loop Start B", "20.0" },   { "Loop End B", "95.0" },    { "Crossfade B", "10.0" },
    { "Output Level", "0.0" },    { "Cutoff", "22000" },       { "Resonance", "0.000" },
    { "Slope", "4-pole" },        { "Drive", "0.0" },          { "Key Tracking", "100" },
    { "Filter Env", "0.00" },     { "Filter Attack", "0" },    { "Filter Decay", "2000" },
    { "LFO Rate", "0.250" },      { "LFO Sync", "Off" },       { "LFO Division", "1/1" },
    { "LFO Depth", "0.00" },      { "LFO Shape", "sine" },     { "Attack", "1000" },
    { "Release", "5000" },        { "Delay Time", "375" },     { "Division", "1/8D" },
    { "Sync", "Off" },            { "Feedback", "35.0" },      { "Tone", "6000" },
    { "Delay Mix", "30" },        { "Size", "81.3" },          { "Reverb Decay", "8.6" },
    { "Damping", "0.70" },        { "Pre-delay", "10" },       { "Low Cut", "100" },
    { "Reverb Mix", "50" },
};

class HostTest : public ::testing::TestWithParam<Format>
{
};

TEST_P (HostTest, LoadsAsAStereoInstrumentWithItsParameters)
{
    auto plugin = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "velmo24");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), (int) std::size (layout));
    if (GetParam() == Format::vst3)
    {
        // VST3 hosts see the layout's order and ask the plug-in for its value texts.
        for (size_t i = 0; i < std::size (layout); ++i)
        {
            SCOPED_TRACE (layout[i].name);
            auto* parameter = parameters[(int) i];
            EXPECT_EQ (parameter->getName (100), layout[i].name);
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), layout[i].defaultText);
        }
    }
    else
    {
        // An LV2 host lists parameters in its own order and formats their values itself; the
        // wrapper may add a bypass control of its own.
        juce::StringArray names;
        for (auto* parameter : parameters)
            names.add (parameter->getName (100));
        for (const auto& expected : layout)
            EXPECT_TRUE (names.contains (expected.name)) << expected.name;
    }
    plugin->releaseResources();
}

TEST_P (HostTest, RendersABlock)
{
    auto plugin = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostTest, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });
} // namespace
