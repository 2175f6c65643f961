/*
 * Turns the patch list, the notices and a layer's peak outline into juce::var trees for the page.
 * The builders nest arrays and objects made by object() and stringList(), and patches() asks
 * layerState() for one word per layer on how what plays relates to what was asked for. Nothing is
 * kept here between calls.
 */
#include "editor/WindowPayloads.h"

#include "editor/NoticeText.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>

namespace velmo::window
{
namespace
{
// A layer's state for the page, decided in this order from the layer's own entries.
juce::String layerState (const PatchesInput& input, int layer)
{
    const auto index = (size_t) layer;
    const int control = input.control[index];
    const int playing = input.playing[index];

    // A non-empty wanted text outranks the rest: the layer reads missing even while some slot
    // plays.
    if (input.wanted[index].isNotEmpty())
        return "missing";
    if (playing < 0)
        return "silent";
    if (control == playing)
        return "ok";
    // control indexes status below, so a value outside the listed slots has to stop here. With 3
    // names, control 3 and playing 0 give missing.
    if (! juce::isPositiveAndBelow (control, std::min (input.names.size(), numSlots)))
        return "missing";
    if (input.status[(size_t) control] == SlotState::noPatch)
        return "missing";
    if (input.status[(size_t) control] == SlotState::failed)
        return "failed";
    // Layer B asked for the slot layer A plays, so it plays the next usable one.
    if (layer == 1 && control == input.playing[0])
        return "moved";
    // Reached when control's slot is neither noPatch nor failed but another one plays; that still
    // counts as ok.
    return "ok";
}
} // namespace

juce::var object (std::initializer_list<std::pair<juce::Identifier, juce::var>> pairs)
{
    // The var returned below holds a counted reference to this object, so the last var to let go
    // deletes it.
    auto* result = new juce::DynamicObject();
    for (const auto& [name, value] : pairs)
        result->setProperty (name, value);
    return juce::var (result);
}

juce::var stringList (const juce::StringArray& strings)
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (strings.size());
    for (const auto& s : strings)
        list.add (s);
    return list;
}

juce::var patches (const PatchesInput& input)
{
    juce::Array<juce::var> layers;
    for (int layer = 0; layer < 2; ++layer)
    {
        const auto index = (size_t) layer;
        layers.add (object ({ { "control", input.control[index] },
                              { "playing", input.playing[index] },
                              { "state", layerState (input, layer) },
                              { "wanted", input.wanted[index] } }));
    }

    juce::Array<juce::var> items;
    // Names beyond numSlots are dropped, so they never index status or reasons.
    const int count = std::min (input.names.size(), numSlots);
    items.ensureStorageAllocated (count);
    for (int slot = 0; slot < count; ++slot)
    {
        const bool failed = input.status[(size_t) slot] == SlotState::failed;
        items.add (object ({ { "slot", slot },
                             { "name", input.names[slot] },
                             { "failed", failed },
                             { "reason", failed ? input.reasons[(size_t) slot] : juce::String() } }));
    }

    return object ({ { "layers", layers }, { "items", items }, { "overLimit", stringList (input.overLimit) } });
}

juce::var messages (int version, const std::vector<patchNote::MessageParts>& parts)
{
    // Each item carries the notice's own fields as well as the text noticeText() makes from them.
    juce::Array<juce::var> items;
    for (const auto& part : parts)
        items.add (object ({ { "kind", part.kind },
                             { "layer", part.layer },
                             { "names", stringList (part.names) },
                             { "text", noticeText (part) } }));

    return object ({ { "version", version }, { "items", items } });
}

juce::var outline (int layer, const PatchLoader::Outline& copy)
{
    juce::Array<juce::var> peaks;
    peaks.ensureStorageAllocated ((int) copy.peaks.size());
    // juce::var holds floating-point numbers as double, hence the cast.
    for (const float peak : copy.peaks)
        peaks.add ((double) peak);

    return object ({ { "layer", layer },
                     { "slot", copy.slot },
                     { "name", copy.name },
                     { "loopStart", (juce::int64) copy.loopStart },
                     { "loopEnd", (juce::int64) copy.loopEnd },
                     { "crossfade", (juce::int64) copy.crossfade },
                     { "frames", (juce::int64) copy.frames },
                     { "fileRate", copy.fileRate },
                     { "peaks", peaks } });
}

juce::var outline (const PluginProcessor& processor, int layer)
{
    return outline (layer, processor.patchLoader.getOutline (layer));
}
} // namespace velmo::window
