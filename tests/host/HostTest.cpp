#include "host/HostPatches.h"
#include "host/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
};

// The 40 parameters in layout order, with their default value texts.
// The patch parameters' texts are the names of installed patches (checked apart).
const ExpectedParameter layout[] = {
    { "Patch A", nullptr },       { "Patch B", nullptr },      { "Layer Balance", "0" },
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

// The demo patches and a test tone are installed in the real patch folder for the whole suite.
class HostTest : public ::testing::TestWithParam<Format>
{
public:
    static void SetUpTestSuite() { ASSERT_TRUE (host_patches::install()); }
    static void TearDownTestSuite() { host_patches::removeTestTone(); }

protected:
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Sets a parameter to a plain value, given its range as the layout declares it.
    static void setPlain (juce::AudioPluginInstance& plugin, const juce::String& name, float value, float start, float end)
    {
        if (auto* parameter = parameterNamed (plugin, name))
            parameter->setValueNotifyingHost ((value - start) / (end - start));
    }

    // The slot a patch name has, found through the VST3 bundle's value texts (LV2 has none).
    static int slotOf (const juce::String& patchName)
    {
        auto plugin = loadBuiltPlugin (Format::vst3, 48000.0, 512);
        if (plugin == nullptr)
            return -1;
        auto* patchA = plugin->getParameters()[0];
        for (int slot = 0; slot < 256; ++slot)
            if (patchA->getText ((float) slot / 255.0f, 100) == patchName)
                return slot;
        return -1;
    }
};

// The magnitude of one frequency in a signal (Goertzel), normalised to the amplitude of a sine.
double magnitudeAt (const float* signal, int length, double frequency, double rate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / rate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // A Hann window keeps neighbouring partials out of the measurement.
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const double s = signal[i] * window + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2) * 4.0 / length;
}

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
            if (layout[i].defaultText != nullptr)
                EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), layout[i].defaultText);
            else
                EXPECT_TRUE (host_patches::patchFolder()
                                 .getChildFile (parameter->getText (parameter->getDefaultValue(), 100))
                                 .getChildFile ("patch.json")
                                 .existsAsFile());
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

TEST_P (HostTest, PlaysAChordOfAnInstalledPatchAtItsPitch)
{
    const int slot = slotOf (host_patches::testToneName);
    ASSERT_GE (slot, 0);

    constexpr double rate = 48000.0;
    auto plugin = loadBuiltPlugin (GetParam(), rate, 512);
    ASSERT_NE (plugin, nullptr);
    setPlain (*plugin, "Patch A", (float) slot, 0.0f, 255.0f);
    setPlain (*plugin, "Layer Balance", -100.0f, -100.0f, 100.0f); // layer A alone
    setPlain (*plugin, "Delay Mix", 0.0f, 0.0f, 100.0f);
    setPlain (*plugin, "Reverb Mix", 0.0f, 0.0f, 100.0f);
    setPlain (*plugin, "Attack", 1.0f, 1.0f, 5000.0f);
    // The host delivers the new values with the next blocks; the loader thread then publishes
    // the sample within a few of its 10 ms passes, as when a user picks a patch and then plays.
    juce::AudioBuffer<float> out (2, 512);
    juce::MidiBuffer none;
    for (int block = 0; block < 30; ++block)
    {
        plugin->processBlock (out, none);
        juce::Thread::sleep (10);
    }

    // A minor chord on A: 220, 261.63 and 329.63 Hz from a 440 Hz tone at root 69.
    const int notes[] = { 57, 60, 64 };
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

    juce::AudioBuffer<float> recorded (1, 48 * 512);
    for (int block = 0; block < 48; ++block)
    {
        out.clear();
        plugin->processBlock (out, midi);
        midi.clear();
        recorded.copyFrom (0, block * 512, out, 0, 0, 512);
    }

    // The last half second, well after the attack.
    const float* tail = recorded.getReadPointer (0, 24 * 512);
    const int length = 24 * 512;
    for (int note : notes)
    {
        const double frequency = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        SCOPED_TRACE (frequency);
        const double onPitch = magnitudeAt (tail, length, frequency, rate);
        EXPECT_GT (onPitch, 0.01);
        EXPECT_GT (onPitch, 10.0 * magnitudeAt (tail, length, frequency * std::pow (2.0, 0.5 / 12.0), rate));
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostTest, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });
} // namespace
