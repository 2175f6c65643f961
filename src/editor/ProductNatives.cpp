#include "editor/ProductNatives.h"

#include "editor/NativeAnswer.h"
#include "editor/WindowPayloads.h"
#include "editor/WindowTexts.h"
#include "kit/Launcher.h"
#include "kit/NativeArguments.h"
#include "kit/Snapshot.h"
#include "plugin/PluginProcessor.h"
#include "plugin/Randomizer.h"

#include <optional>
#include <utility>
#include <vector>

namespace velmo::natives
{
namespace
{
const juce::String takesNothingText { "this action takes nothing" };
const juce::String takesLayerText { "this action takes a layer (0 or 1)" };
const juce::String layerText { "the layer must be 0 (a) or 1 (b)" };
const juce::String takesSlotText { "this action takes a layer (0 or 1) and a patch slot" };
const juce::String slotText { "the slot must be a whole number from 0 to " };
const juce::String failedText { "that patch couldn't be loaded" };
const juce::String otherLayerText { "that patch is on the other layer" };
const juce::String takesDirectionText { "this action takes a layer (0 or 1) and a direction (-1 or 1)" };
const juce::String directionText { "the direction must be -1 or 1" };

// The one number rule of every check: an int, a 64-bit int or a double that is finite, whole
// and within low..high; none for anything else, so nothing is ever converted into range.
std::optional<int> numberIn (const juce::var& value, int low, int high)
{
    const auto number = quv::arguments::wholeNumber (value);
    if (number && *number >= low && *number <= high)
        return number;
    return std::nullopt;
}

std::optional<int> layerOf (const juce::var& value)
{
    return numberIn (value, 0, 1);
}

juce::var patchesNow (PluginProcessor& processor)
{
    return window::patches (processor.getWindowPatches());
}
} // namespace

juce::var getPatches (PluginProcessor& processor, const juce::Array<juce::var>& args)
{
    if (! args.isEmpty())
        return errorAnswer (takesNothingText);
    return patchesNow (processor);
}

juce::var getMessages (const PluginProcessor& processor, const juce::Array<juce::var>& args)
{
    if (! args.isEmpty())
        return errorAnswer (takesNothingText);

    // The version first: a preset load between the two reads then shows up as one more send of
    // the messages event, never as new notices under an old version.
    const int version = processor.messagesVersion.load();
    return window::messages (version, processor.getMessageParts());
}

juce::var getOutline (const std::function<juce::var (int layer)>& outlineMessage, const juce::Array<juce::var>& args)
{
    if (args.size() != 1)
        return errorAnswer (takesLayerText);
    const auto layer = layerOf (args[0]);
    if (! layer)
        return errorAnswer (layerText);
    return outlineMessage (*layer);
}

juce::var pickPatch (PluginProcessor& processor, const juce::Array<juce::var>& args)
{
    const auto input = processor.getWindowPatches();

    if (args.size() != 2)
        return errorAnswer (takesSlotText);
    const auto layer = layerOf (args[0]);
    if (! layer)
        return errorAnswer (layerText);
    if (input.names.isEmpty())
        return errorAnswer (window::noSoundsText);

    const int lastSlot = input.names.size() - 1;
    const auto slot = numberIn (args[1], 0, lastSlot);
    if (! slot)
        return errorAnswer (slotText + juce::String (lastSlot));
    if (input.status[(size_t) *slot] == SlotState::failed)
        return errorAnswer (failedText);
    if (*slot == input.playing[(size_t) (1 - *layer)])
        return errorAnswer (otherLayerText);

    processor.setPatchControl (*layer, *slot);
    return patchesNow (processor);
}

juce::var stepPatch (PluginProcessor& processor, const juce::Array<juce::var>& args)
{
    if (args.size() != 2)
        return errorAnswer (takesDirectionText);
    const auto layer = layerOf (args[0]);
    if (! layer)
        return errorAnswer (layerText);
    const auto direction = numberIn (args[1], -1, 1);
    if (! direction || *direction == 0)
        return errorAnswer (directionText);

    const auto input = processor.getWindowPatches();
    const auto own = (size_t) *layer;
    const int otherPlaying = input.playing[1 - own];

    // From the slot that sounds; from the parameter's slot while the layer plays nothing.
    const int from = input.playing[own] >= 0 ? input.playing[own] : input.control[own];
    int to = from;
    for (int step = 1; step < numSlots; ++step)
    {
        const int slot = (from + step * *direction + numSlots) % numSlots;
        if (input.status[(size_t) slot] == SlotState::usable && slot != otherPlaying)
        {
            to = slot;
            break;
        }
    }

    if (to != input.control[own])
        processor.setPatchControl (*layer, to);
    return patchesNow (processor);
}

void applyDrawnSound (PluginProcessor& processor, const quv::Snapshot& before, const std::map<juce::String, float>& drawn)
{
    const quv::Snapshot next (drawn.begin(), drawn.end());
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
    for (const auto& [id, value] : next)
    {
        if (const auto found = before.find (id); found != before.end() && juce::exactlyEqual (found->second, value))
            continue;
        if (auto* parameter = processor.parameters.getParameter (id))
            changes.emplace_back (parameter, value);
    }

    for (const auto& change : changes)
        change.first->beginChangeGesture();
    for (const auto& [parameter, value] : changes)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    for (const auto& change : changes)
        change.first->endChangeGesture();

    const juce::ScopedLock lock (processor.noticeLock);
    for (int layer = 0; layer < 2; ++layer)
        if (auto& remembered = processor.rememberedNames[(size_t) layer]; processor.requestedSlot (layer) != remembered.slot)
            remembered = {};
}

juce::var randomize (PluginProcessor& processor, const juce::Array<juce::var>& args)
{
    if (! args.isEmpty())
        return errorAnswer (takesNothingText);

    // The clock's ticks mixed with a 64-bit draw, its upper half drawn first.
    auto& random = juce::Random::getSystemRandom();
    const auto upper = (juce::uint64) (juce::uint32) random.nextInt();
    const auto lower = (juce::uint64) (juce::uint32) random.nextInt();
    const auto seed = (juce::uint64) juce::Time::getHighResolutionTicks() ^ (upper << 32 | lower);

    // Scans the patch folder if nothing has yet, so the slot states are the library's.
    processor.patchLoader.getPatchNames();
    const auto before = quv::captureSnapshot (processor);
    std::vector<SlotState> states;
    states.reserve (processor.patchLoader.slotStates.size());
    for (const auto& state : processor.patchLoader.slotStates)
        states.push_back (state.load());

    applyDrawnSound (processor, before, randomizeControls (seed, { before.begin(), before.end() }, states));
    return window::object ({ { "seed", juce::String (seed) } });
}

juce::var openWebsite (const juce::Array<juce::var>& args)
{
    if (! args.isEmpty())
        return errorAnswer (takesNothingText);

    // The fixed https address as the opener's one argument. juce::URL's launch would hand the
    // text to "sh -c" on Linux, or run it when it names an executable file.
    quv::Launcher::open (window::websiteUrl);
    return true;
}
} // namespace velmo::natives
