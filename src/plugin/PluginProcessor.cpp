#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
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
    explicit LoaderForText (const PluginProcessor& p) : processor (p)
    {
        ++processor.textReaders;
        loader = processor.loaderForText.load();
    }
    ~LoaderForText() { --processor.textReaders; }

    const PluginProcessor& processor;
    velmo::PatchLoader* loader = nullptr;
};

std::vector<velmo::SlotState> PluginProcessor::copySlotStates (const velmo::PatchLoader& loader)
{
    std::vector<velmo::SlotState> states (velmo::numSlots);
    for (size_t slot = 0; slot < states.size(); ++slot)
        states[slot] = loader.slotStates[slot].load();
    return states;
}

int PluginProcessor::requestedSlot (int layer) const noexcept
{
    const auto value = raw (layer == 0 ? rawIndex ("patch_a") : rawIndex ("patch_b"));
    return juce::jlimit (0, velmo::numSlots - 1, juce::roundToInt (value));
}

juce::String PluginProcessor::savePresetExtras() const
{
    const LoaderForText use (*this);
    if (use.loader == nullptr)
        return {};

    use.loader->getPatchNames(); // scans the folder first when that has not happened yet
    const auto playing = velmo::resolveSlots (requestedSlot (0), requestedSlot (1), copySlotStates (*use.loader));
    const auto remembered = getRememberedPatchNames();

    const auto nameFor = [&] (const juce::String& rememberedName, int slot) -> juce::String {
        if (rememberedName.isNotEmpty())
            return rememberedName;
        if (! use.loader->scanned)
            return {};
        const juce::SpinLock::ScopedLockType lock (use.loader->namesLock);
        return juce::isPositiveAndBelow (slot, use.loader->names.size()) ? use.loader->names[slot] : juce::String();
    };

    return velmo::patchNote::makeNote (nameFor (remembered[0], playing.first), nameFor (remembered[1], playing.second));
}

void PluginProcessor::adjustPresetValues (const juce::String& extras, quv::Snapshot& values) const
{
    const LoaderForText use (*this);
    if (use.loader == nullptr)
        return;

    const int a = requestedSlot (0);
    const int b = requestedSlot (1);
    const auto names = use.loader->getPatchNames();
    auto result = velmo::patchNote::resolvePresetNote (extras, a, b, names, copySlotStates (*use.loader));

    // A preset without a note keeps the slots requested now, never the ones it stored.
    values["patch_a"] = (float) result.slotA;
    values["patch_b"] = (float) result.slotB;

    const juce::ScopedLock lock (noticeLock);
    pendingPreset = { extras, std::move (result), true };
}

void PluginProcessor::presetExtrasLoaded (const juce::String& extras)
{
    const LoaderForText use (*this);
    if (use.loader == nullptr)
        return;

    const juce::ScopedLock lock (noticeLock);
    const bool matches = pendingPreset.valid && pendingPreset.extrasKey == extras;
    noticeParts = matches ? pendingPreset.result.parts : std::vector<velmo::patchNote::MessageParts>();
    ++messagesVersion;

    if (matches)
    {
        if (pendingPreset.result.foundA)
            rememberedNames[0] = {};
        if (pendingPreset.result.foundB)
            rememberedNames[1] = {};
    }

    pendingPreset.valid = false;
}

std::array<juce::String, 2> PluginProcessor::getRememberedPatchNames() const
{
    std::array<juce::String, 2> names;
    const juce::ScopedLock lock (noticeLock);

    for (int layer = 0; layer < 2; ++layer)
    {
        const auto& remembered = rememberedNames[(size_t) layer];
        if (remembered.name.isNotEmpty() && requestedSlot (layer) == remembered.slot)
            names[(size_t) layer] = remembered.name;
    }

    return names;
}

std::vector<velmo::patchNote::MessageParts> PluginProcessor::getMessageParts() const
{
    const juce::ScopedLock lock (noticeLock);
    return noticeParts;
}

void PluginProcessor::setPatchControl (int layer, int slot)
{
    // The change goes to the host before the lock is taken: listeners run inside it.
    if (auto* parameter = parameters.getParameter (layer != 0 ? "patch_b" : "patch_a"))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) slot));
        parameter->endChangeGesture();
    }

    const juce::ScopedLock lock (noticeLock);
    rememberedNames[layer != 0 ? 1 : 0] = {};
}

params::PatchText PluginProcessor::makePatchText()
{
    params::PatchText text;

    // The patch the layer would play with this value while the other layer keeps its own; the
    // plain number until the loader exists and has scanned the folder.
    text.toText = [this] (int layer, int value) -> juce::String {
        const LoaderForText use (*this);
        if (use.loader == nullptr || ! use.loader->scanned)
            return juce::String (value);

        int requested[2] = { requestedSlot (0), requestedSlot (1) };
        requested[layer == 0 ? 0 : 1] = juce::jlimit (0, 255, value);

        const auto slots = velmo::resolveSlots (requested[0], requested[1], copySlotStates (*use.loader));
        const int slot = layer == 0 ? slots.first : slots.second;
        if (slot < 0)
            return velmo::patchNote::silenceName;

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
    return new PluginEditor (*this);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto main = layout.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layout.outputBuses.getReference (0);
    return main.isDisabled() || main == juce::AudioChannelSet::stereo();
}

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
