#include "host/HostPatches.h"
#include "host/PluginHost.h"
#include "support/FactoryPresetNames.h"
#include "support/StateBlocks.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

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

// Blocks of a hosted plug-in, its left channel kept as one signal.
struct Recording
{
    juce::AudioPluginInstance& plugin;
    int blockSize;
    std::vector<float> left;

    // The MIDI goes with the first of the blocks.
    void play (int blocks, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> out (2, blockSize);
        for (int block = 0; block < blocks; ++block)
        {
            out.clear();
            plugin.processBlock (out, midi);
            midi.clear();
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
        }
    }

    int size() const { return (int) left.size(); }

    // The largest change between neighbouring samples, each of samples from .. to - 1 against
    // the one before it.
    float largestStep (int from, int to) const
    {
        float largest = 0.0f;
        for (int i = std::max (1, from); i < to; ++i)
            largest = std::max (largest, std::abs (left[(size_t) i] - left[(size_t) i - 1]));
        return largest;
    }

    float peak (int from, int to) const
    {
        float largest = 0.0f;
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs (left[(size_t) i]));
        return largest;
    }

    bool silent (int from, int to) const
    {
        return std::all_of (left.begin() + from, left.begin() + to, [] (float x) { return juce::exactlyEqual (x, 0.0f); });
    }
};

juce::MidiBuffer noteOn (int note)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    return midi;
}

// The plug-in's own state block inside whatever the host wrapped it in: the VST3 host's XML with
// the component state in base64, or the LV2 host's Turtle text with the block as a base64 literal.
// Returns the root of the block's XML, or null when no block is found.
std::unique_ptr<juce::XmlElement> pluginStateIn (const juce::MemoryBlock& bytes, int depth = 0)
{
    if (depth > 3)
        return {};
    auto tryText = [depth] (const juce::String& text) -> std::unique_ptr<juce::XmlElement> {
        juce::MemoryBlock decoded;
        if (text.containsOnly ("0123456789.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+") && text.contains (".")
            && decoded.fromBase64Encoding (text))
            return pluginStateIn (decoded, depth + 1);
        return {};
    };

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize()))
    {
        if (xml->hasTagName ("Parameters"))
            return xml;
        for (auto* child : xml->getChildIterator())
            if (auto found = tryText (child->getAllSubText().trim()))
                return found;
        return {};
    }

    // Every quoted literal of a text wrapping.
    const auto text = bytes.toString();
    for (int start = text.indexOfChar ('"'); start >= 0;)
    {
        const int end = text.indexOfChar (start + 1, '"');
        if (end < 0)
            break;
        if (auto found = tryText (text.substring (start + 1, end)))
            return found;
        start = text.indexOfChar (end + 1, '"');
    }
    return {};
}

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

// A minor chord on A, and each note's levels at the test tone's pitch (a quarter tone above the
// tempered note) and at the tempered pitch, where any demo patch would sound.
const int chordNotes[] = { 57, 60, 64 };

struct NoteLevels
{
    double toneLevel;
    double temperedLevel;
};

// Plays the chord from silence for 72 x 512 frames at 48 kHz in blocks of blockSize (a divisor of
// 512) and measures the last 48 x 512 (0.51 s, well after the attack; long enough that a quarter
// tone is three analysis bins apart), then releases it and renders on until the 10 ms release is
// long over.
std::vector<NoteLevels> playChord (juce::AudioPluginInstance& plugin, int blockSize)
{
    const int playedBlocks = 72 * 512 / blockSize, measuredBlocks = 48 * 512 / blockSize, releaseBlocks = 16 * 512 / blockSize;
    juce::MidiBuffer midi;
    for (int note : chordNotes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

    juce::AudioBuffer<float> out (2, blockSize), recorded (1, measuredBlocks * blockSize);
    for (int block = 0; block < playedBlocks + releaseBlocks; ++block)
    {
        if (block == playedBlocks)
            for (int note : chordNotes)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        out.clear();
        plugin.processBlock (out, midi);
        midi.clear();
        if (const int measured = block - (playedBlocks - measuredBlocks); measured >= 0 && measured < measuredBlocks)
            recorded.copyFrom (0, measured * blockSize, out, 0, 0, blockSize);
    }

    std::vector<NoteLevels> levels;
    const double rate = plugin.getSampleRate();
    for (int note : chordNotes)
    {
        const double tempered = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        const double tone = tempered * host_patches::testToneHz / 440.0;
        levels.push_back ({ magnitudeAt (recorded.getReadPointer (0), recorded.getNumSamples(), tone, rate),
                            magnitudeAt (recorded.getReadPointer (0), recorded.getNumSamples(), tempered, rate) });
    }
    return levels;
}

bool toneSounds (const std::vector<NoteLevels>& levels)
{
    return std::all_of (levels.begin(), levels.end(), [] (const NoteLevels& note)
                        { return note.toneLevel > 0.01 && note.toneLevel > 10.0 * note.temperedLevel; });
}

// The demo patches and a test tone are installed in the sandbox's patch folder for the suite.
class HostTest : public ::testing::TestWithParam<Format>
{
public:
    static void SetUpTestSuite() { ASSERT_TRUE (host_patches::install()); }

protected:
    static juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // The 40 parameters' positions in layout order, found by name.
    static std::array<float, std::size (layout)> valuesOf (juce::AudioPluginInstance& plugin)
    {
        std::array<float, std::size (layout)> values {};
        for (size_t i = 0; i < values.size(); ++i)
            if (auto* parameter = parameterNamed (plugin, layout[i].name))
                values[i] = parameter->getValue();
        return values;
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

    // The built plug-in at 48 kHz with the test tone on layer A alone, a 1 ms attack and no
    // delay or reverb.
    static std::unique_ptr<juce::AudioPluginInstance> loadTonePlugin (Format format, int blockSize)
    {
        const int slot = slotOf (host_patches::testToneName);
        EXPECT_GE (slot, 0);
        auto plugin = slot >= 0 ? loadBuiltPlugin (format, 48000.0, blockSize) : nullptr;
        if (plugin == nullptr)
            return {};
        setPlain (*plugin, "Patch A", (float) slot, 0.0f, 255.0f);
        setPlain (*plugin, "Layer Balance", -100.0f, -100.0f, 100.0f);
        setPlain (*plugin, "Delay Mix", 0.0f, 0.0f, 100.0f);
        setPlain (*plugin, "Reverb Mix", 0.0f, 0.0f, 100.0f);
        setPlain (*plugin, "Attack", 1.0f, 1.0f, 5000.0f);
        setPlain (*plugin, "Release", 10.0f, 10.0f, 20000.0f);
        // The host delivers the new values with the next blocks, and the loader thread publishes the
        // tone's sample on one of its passes, which a busy machine may hold back for far longer than
        // their 10 ms: until the tone sounds, the layer plays the patch it had, so play the chord
        // again until the tone's tuning is heard, up to the bound for a lost event.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + waits::eventMs;
        while (! toneSounds (playChord (*plugin, blockSize)))
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                ADD_FAILURE() << "the test tone never sounded";
                return {};
            }
            juce::Thread::sleep (10);
        }
        return plugin;
    }

    // Loads the tone plug-in and holds note 69 for `blocks` blocks; the last quarter of them gives
    // the steady tone's largest step and peak. False when the plug-in, its "Bypass" parameter or
    // the tone is missing.
    bool holdTone (int blockSize, int blocks)
    {
        plugin = loadTonePlugin (GetParam(), blockSize);
        if (plugin == nullptr)
            return false;
        bypass = parameterNamed (*plugin, "Bypass");
        EXPECT_EQ (bypass, plugin->getBypassParameter()); // the host's own switch, not one of ours
        held.emplace (Recording { *plugin, blockSize, {} });
        held->play (blocks, noteOn (69));
        const int steadyFrom = held->size() - blocks / 4 * blockSize;
        steadyStep = held->largestStep (steadyFrom + 1, held->size());
        steadyPeak = held->peak (steadyFrom, held->size());
        return bypass != nullptr && steadyPeak > 0.05f;
    }

    void setBypass (bool on) { bypass->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioProcessorParameter* bypass = nullptr;
    std::optional<Recording> held; // what the plug-in played since holdTone began
    float steadyStep = 0.0f, steadyPeak = 0.0f;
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
    auto plugin = loadTonePlugin (GetParam(), 512);
    ASSERT_NE (plugin, nullptr);

    const auto levels = playChord (*plugin, 512);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        SCOPED_TRACE (chordNotes[i]);
        EXPECT_GT (levels[i].toneLevel, 0.01);
        EXPECT_GT (levels[i].toneLevel, 10.0 * levels[i].temperedLevel);
    }
    plugin->releaseResources();
}

// The host's own bypass switch: the VST3 wrapper adds "Bypass" after the 40 parameters, and JUCE's
// LV2 host shows the wrapper's "enabled" port as "Bypass".
TEST_P (HostTest, BypassFadesAHeldToneOutWithoutAClick)
{
    ASSERT_TRUE (holdTone (512, 64));
    const int switchAt = held->size();
    setBypass (true);
    held->play (4);
    // A hard cut steps by up to the amplitude of the tone, about 17 times its steepest slope.
    EXPECT_LE (held->largestStep (switchAt, held->size()), 1.1f * steadyStep);
    EXPECT_TRUE (held->silent (switchAt + 240, held->size()));
}

TEST_P (HostTest, ABypassOfOneShortBlockFadesBackInWithoutAClick)
{
    ASSERT_TRUE (holdTone (64, 512));
    const int switchAt = held->size();
    setBypass (true);
    held->play (1);
    setBypass (false);
    held->play (20);
    EXPECT_LE (held->largestStep (switchAt, held->size()), 1.1f * steadyStep);
    // The block did fade (to about 2/3), and the held note ended with it.
    EXPECT_LT (held->peak (switchAt + 48, switchAt + 64), 0.8f * steadyPeak);
    EXPECT_TRUE (held->silent (held->size() - 64, held->size()));
}

TEST_P (HostTest, AfterABypassHeldNotesStaySilentAndANewNoteIsAtFullLevel)
{
    ASSERT_TRUE (holdTone (512, 64));
    setBypass (true);
    held->play (4);
    setBypass (false);
    const int resumedAt = held->size();
    held->play (2); // the key is still down
    EXPECT_TRUE (held->silent (resumedAt, held->size()));

    // Pressed again: past its 1 ms attack and the limiter's 1 ms look-ahead it is at full level.
    const int pressedAt = held->size();
    held->play (8, noteOn (69));
    EXPECT_NEAR (held->peak (pressedAt + 150, pressedAt + 512), steadyPeak, 0.02f * steadyPeak);
    EXPECT_NEAR (held->peak (pressedAt + 512, held->size()), steadyPeak, 0.02f * steadyPeak);
}

// The kit's part of a hosted instance's saved state, as XML text; empty when it is missing.
juce::String kitPartOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto root = pluginStateIn (state);
    if (root == nullptr)
        return {};
    auto* last = root->getChildElement (root->getNumChildElements() - 1);
    return last != nullptr && last->hasTagName ("QuvKit") ? last->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                                          : juce::String();
}

TEST_P (HostTest, AFreshInstanceSavesTheKitsPartWithInitCurrent)
{
    auto plugin = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto kit = juce::parseXML (kitPartOf (*plugin));
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->getStringAttribute ("preset"), "Init");
    EXPECT_EQ (kit->getIntAttribute ("zoom"), 100);
    plugin->releaseResources();
}

TEST_P (HostTest, AStateRestoredIntoASecondInstanceKeepsCutoffAndTheKitsPart)
{
    auto first = loadBuiltPlugin (GetParam(), 48000.0, 512);
    auto second = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    auto* cutoff = parameterNamed (*first, "Cutoff");
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValueNotifyingHost (0.3f);
    Recording { *first, 512, {} }.play (2); // the host hands the value over with a block

    juce::MemoryBlock state;
    first->getStateInformation (state);
    const auto kit = kitPartOf (*first);
    ASSERT_TRUE (kit.contains ("preset=\"Init\"")) << kit; // still current, now modified
    second->setStateInformation (state.getData(), (int) state.getSize());
    Recording { *second, 512, {} }.play (2);

    EXPECT_NEAR (parameterNamed (*second, "Cutoff")->getValue(), cutoff->getValue(), 1e-6);
    EXPECT_EQ (kitPartOf (*second), kit);
    first->releaseResources();
    second->releaseResources();
}

// The plug-in's own block (the host's trailer cut off) inside a host's saved state: the VST3
// host's component state, or the LV2 host's string literal, each in JUCE's base64 form.
juce::MemoryBlock pluginBlockIn (Format format, const juce::MemoryBlock& hostState)
{
    const auto isBlock = [] (const juce::MemoryBlock& bytes) {
        return bytes.getSize() > 8 && std::memcmp (bytes.getData(), "VC2!", 4) == 0;
    };
    const auto decoded = [] (const juce::String& text) {
        juce::MemoryBlock bytes;
        return bytes.fromBase64Encoding (text.trim()) ? bytes : juce::MemoryBlock();
    };

    juce::MemoryBlock found;
    if (format == Format::vst3)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (const auto* component = xml->getChildByName ("IComponent"))
                found = decoded (component->getAllSubText());
    }
    else
    {
        const auto text = hostState.toString();
        for (int start = text.indexOfChar ('"'); start >= 0 && ! isBlock (found); start = text.indexOfChar (start + 1, '"'))
            found = decoded (text.substring (start + 1, text.indexOfChar (start + 1, '"')));
    }

    if (! isBlock (found))
        return {};
    found.setSize (9 + juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (found.getData(), 4)));
    return found;
}

// A host's saved state with the plug-in's block replaced by any bytes: a VST3 host state with
// only the component state, or the LV2 host's text with the block's literal swapped.
juce::MemoryBlock hostStateWith (Format format, const juce::MemoryBlock& hostState, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock wrapped;
    if (format == Format::vst3)
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (state, wrapped);
        return wrapped;
    }

    const auto text = hostState.toString().replace (pluginBlockIn (format, hostState).toBase64Encoding(), bytes.toBase64Encoding());
    wrapped.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return wrapped;
}

juce::MemoryBlock savedState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// The patch names that a hosted instance's saved state records, as "A|B".
juce::String patchNamesIn (juce::AudioPluginInstance& plugin)
{
    const auto root = pluginStateIn (savedState (plugin));
    const auto* patches = root != nullptr ? root->getChildByName ("Velmo24Patches") : nullptr;
    if (patches == nullptr)
        return "no note";
    const auto note = juce::JSON::parse (patches->getStringAttribute ("note"));
    return note["patchA"].toString() + "|" + note["patchB"].toString();
}

TEST_P (HostTest, AStateRestoredIntoAFreshInstanceBringsBackAllValuesAndThePatchNames)
{
    auto first = loadTonePlugin (GetParam(), 512);
    ASSERT_NE (first, nullptr);
    // Every parameter but the patches to the end of its range farther from where it stands.
    for (const auto& expected : layout)
        if (auto* parameter = parameterNamed (*first, expected.name); parameter != nullptr && expected.defaultText != nullptr)
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    Recording { *first, 512, {} }.play (2); // the host hands the values over with a block
    const auto values = valuesOf (*first);
    const auto names = patchNamesIn (*first);
    ASSERT_TRUE (names.startsWith (juce::String (host_patches::testToneName) + "|")) << names;

    auto second = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (second, nullptr);
    const auto state = savedState (*first);
    second->setStateInformation (state.getData(), (int) state.getSize());
    Recording { *second, 512, {} }.play (2);

    const auto restored = valuesOf (*second);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR (restored[i], values[i], 1e-6) << layout[i].name;
    EXPECT_EQ (patchNamesIn (*second), names);
    first->releaseResources();
    second->releaseResources();
}

TEST_P (HostTest, ASavedPatchStillPlaysByNameAfterAPatchThatSortsFirstIsInstalled)
{
    auto first = loadTonePlugin (GetParam(), 512);
    ASSERT_NE (first, nullptr);
    const auto state = savedState (*first);
    first->releaseResources();

    // A copy of the first installed patch, named to sort before every other: each slot moves up.
    auto folders = host_patches::patchFolder().findChildFiles (juce::File::findDirectories, false);
    folders.sort();
    const auto added = host_patches::patchFolder().getChildFile ("0000 sorts first");
    ASSERT_TRUE (! folders.isEmpty() && folders[0].copyDirectoryTo (added));

    auto later = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (later, nullptr);
    later->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (toneSounds (playChord (*later, 512)));
    later->releaseResources();
    added.deleteRecursively();
}

TEST_P (HostTest, DamagedBlocksInAWellFormedHostStateLeaveTheInstanceRenderingAsItWas)
{
    auto instance = loadTonePlugin (GetParam(), 512);
    ASSERT_NE (instance, nullptr);
    const auto hostState = savedState (*instance);
    const auto block = pluginBlockIn (GetParam(), hostState);
    ASSERT_FALSE (block.isEmpty());
    const auto values = valuesOf (*instance);

    // "Start Offset A" stands at 0, so a value read as 0 changes nothing either.
    for (const auto& c : stateblocks::badBlocks (stateblocks::textOf (block), "start_a", 211))
    {
        SCOPED_TRACE (c.what);
        const auto wrapped = hostStateWith (GetParam(), hostState, c.state);
        instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        Recording { *instance, 512, {} }.play (1);
        const auto now = valuesOf (*instance);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (now[i], values[i], 1e-6) << layout[i].name;
    }

    EXPECT_TRUE (toneSounds (playChord (*instance, 512)));

    // The same container does carry a block to the plug-in: one with another cutoff applies it.
    auto* cutoff = parameterNamed (*instance, "Cutoff");
    const float wasAt = cutoff->getValue();
    const auto lower = stateblocks::withQuoted (stateblocks::textOf (block), "id=\"cutoff\" value=\"", "1000");
    const auto wrapped = hostStateWith (GetParam(), hostState, stateblocks::block (lower));
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    Recording { *instance, 512, {} }.play (1);
    EXPECT_LT (cutoff->getValue(), wasAt - 0.1f);
    instance->releaseResources();
}

// Choosing "Velmo" loads its cutoff (6000 Hz) and its patch note's layer A patch ("dusk"); the host
// hears of both with the next block.
TEST_P (HostTest, TheProgramsAreTheFactoryPresetsAndChoosingOneLoadsIt)
{
    plugin = loadBuiltPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names, factoryPresets;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    for (const auto* name : factoryPresetNames)
        factoryPresets.add (name);

    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (names, factoryPresets);
        // With two programs or more the wrapper adds a program-change parameter of its own after
        // its "Bypass". (Beyond those come its hidden MIDI controller stand-ins, which no host
        // offers for automation.)
        const auto& parameters = plugin->getParameters();
        const auto automatable = std::count_if (parameters.begin(), parameters.end(),
                                                [] (const auto* parameter) { return parameter->isAutomatable(); });
        EXPECT_EQ (automatable, (int) std::size (layout) + 2);
        ASSERT_GE (parameters.size(), (int) std::size (layout) + 2);
        EXPECT_EQ (parameters[(int) std::size (layout)]->getName (100), "Bypass");
        EXPECT_EQ (parameters[(int) std::size (layout) + 1]->getName (100), "Program");
    }
    else
    {
        // An LV2 host reads the presets from the bundle's manifest and lists them in its own order.
        auto listed = names, expected = factoryPresets;
        listed.sort (false);
        expected.sort (false);
        EXPECT_EQ (listed, expected);
    }

    const int velmo = names.indexOf ("Velmo");
    ASSERT_GE (velmo, 0);
    plugin->setCurrentProgram (velmo);
    Recording { *plugin, 512, {} }.play (1);

    auto* cutoff = parameterNamed (*plugin, "Cutoff");
    auto* patchA = parameterNamed (*plugin, "Patch A");
    ASSERT_TRUE (cutoff != nullptr && patchA != nullptr);
    const auto cutoffText = cutoff->getText (cutoff->getValue(), 100);
    const auto patchText = patchA->getText (patchA->getValue(), 100);
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (cutoffText, "6000");
        EXPECT_EQ (patchText, "dusk");
        EXPECT_EQ (plugin->getCurrentProgram(), velmo);
    }
    else
    {
        // The LV2 host writes the plain values itself.
        EXPECT_DOUBLE_EQ (cutoffText.getDoubleValue(), 6000.0) << cutoffText;
        EXPECT_EQ (juce::roundToInt (patchText.getDoubleValue()), slotOf ("dusk")) << patchText;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostTest, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& instance) { return std::string (formatName (instance.param)); });
} // namespace
