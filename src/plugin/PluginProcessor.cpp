#include "plugin/PluginProcessor.h"

#include "engine/Resampling.h"
#include "engine/SynthSound.h"
#include "kit/XmlReading.h"

#include <algorithm>
#include <cstring>

PluginProcessor::PluginProcessor (juce::File patchFolder)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", params::createLayout (makePatchText())),
      kit (*this, { "morvask", "velmo24", "com.morvask.velmo24" }),
      rawValues (findRawValues()),
      patchLoader (loaderParameters(), std::move (patchFolder))
{

    // The shared resampling tables are built once per process, before any audio runs.
    velmo::resampling::SincTable::get();
    velmo::resampling::StretchTable::get();
    velmo::resampling::decimatorTaps();

    for (auto& voice : voices)
        voice = static_cast<SynthVoice*> (synth.addVoice (new SynthVoice (voiceSettings)));
    synth.addSound (new SynthSound());
    synth.setNoteStealingEnabled (true);
    loaderForText.store (&patchLoader);
}

PluginProcessor::~PluginProcessor()
{
    loaderForText.exchange (nullptr);
    while (textReaders.load() > 0)
        juce::Thread::yield();

    patchLoader.shutdown();
    // No voice may read a sample once the lists free them.
    allSoundOff();
    liveSamplesA.clear();
    liveSamplesB.clear();

    // Gives up after 2 s rather than wait for ever on a message thread that waits for the host.
    teardownHold.engage (2000.0);
}

std::array<std::atomic<float>*, PluginProcessor::numParameters> PluginProcessor::findRawValues()
{
    std::array<std::atomic<float>*, numParameters> values {};
    for (size_t i = 0; i < rawValueIds.size(); ++i)
        values[i] = parameters.getRawParameterValue (rawValueIds[i]);
    return values;
}

velmo::PatchLoader::Parameters PluginProcessor::loaderParameters() const
{
    return { rawValues[rawIndex ("patch_a")],      rawValues[rawIndex ("patch_b")],
             rawValues[rawIndex ("loop_start_a")], rawValues[rawIndex ("loop_end_a")],
             rawValues[rawIndex ("xfade_a")],      rawValues[rawIndex ("loop_start_b")],
             rawValues[rawIndex ("loop_end_b")],   rawValues[rawIndex ("xfade_b")] };
}

// The loader as one patch text sees it, counted in textReaders while in use; null while the
// loader is not available.
struct PluginProcessor::LoaderForText
{
    explicit LoaderForText (PluginProcessor& p) : processor (p)
    {
        ++processor.textReaders;
        loader = processor.loaderForText.load();
    }
    ~LoaderForText() { --processor.textReaders; }

    PluginProcessor& processor;
    velmo::PatchLoader* loader = nullptr;
};

params::PatchText PluginProcessor::makePatchText()
{
    params::PatchText text;

    // The patch the layer would play with this value while the other layer keeps its own; the
    // plain number until the loader exists and has scanned the folder.
    text.toText = [this] (int layer, int value) -> juce::String {
        const LoaderForText use (*this);
        if (use.loader == nullptr || ! use.loader->scanned)
            return juce::String (value);

        int requested[2] = { juce::jlimit (0, 255, juce::roundToInt (raw (rawIndex ("patch_a")))),
                             juce::jlimit (0, 255, juce::roundToInt (raw (rawIndex ("patch_b")))) };
        requested[layer == 0 ? 0 : 1] = juce::jlimit (0, 255, value);

        std::vector<velmo::SlotState> states (velmo::numSlots);
        for (size_t slot = 0; slot < states.size(); ++slot)
            states[slot] = use.loader->slotStates[slot].load();
        const auto slots = velmo::resolveSlots (requested[0], requested[1], states);
        const int slot = layer == 0 ? slots.first : slots.second;
        if (slot < 0)
            return "(none)";

        const juce::SpinLock::ScopedLockType lock (use.loader->namesLock);
        return slot < use.loader->names.size() ? use.loader->names[slot] : juce::String();
    };

    // An installed patch's name, ignoring case, or a slot number of digits only.
    text.fromText = [this] (const juce::String& s) -> int {
        const LoaderForText use (*this);
        if (use.loader == nullptr)
            return -1;

        const auto trimmed = s.trim();
        {
            const juce::SpinLock::ScopedLockType lock (use.loader->namesLock);
            for (int slot = 0; slot < use.loader->names.size(); ++slot)
                if (trimmed.compareIgnoreCase (use.loader->names[slot]) == 0)
                    return slot;
        }
        if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789"))
            return params::slotNumber (trimmed);
        return -1;
    };
    return text;
}

const juce::String PluginProcessor::getName() const { return "velmo24"; }
bool PluginProcessor::acceptsMidi() const { return true; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }
bool PluginProcessor::hasEditor() const { return true; }
void PluginProcessor::releaseResources() {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto main = layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layout.outputBuses.getReference (0);
    return main.isDisabled() || main == juce::AudioChannelSet::stereo();
}

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return "Init"; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    kit.writeState (state);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
// The XML of a state block as copyXmlToBinary writes it: "VC2!", the text's length as a 32-bit
// little-endian int, the text. The length must be above 0; a text running past the block's end is
// cut there. The host's bytes are outside input, so the text goes through the guarded reader.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = (size_t) std::min (sizeInBytes - 8, length);
    // The text ends at its terminating zero, as a C string would.
    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));
    return quv::readXml (text, end != nullptr ? (size_t) (end - text) : available);
}
} // namespace

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    // Taken out before the parameter state takes the tree, or every later save would write it
    // a second time.
    const auto kitTree = tree.getChildWithName (quv::ids::kit);
    tree.removeChild (kitTree, nullptr);
    parameters.replaceState (tree);
    kit.restoreState (kitTree);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
