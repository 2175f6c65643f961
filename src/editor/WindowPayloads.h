#pragma once

#include "editor/PatchesInput.h"
#include "patches/PatchLoader.h"
#include "patches/PatchNote.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

class PluginProcessor;

// The JSON objects the page learns the patch library, the layers' outlines and the notices from,
// both as window events and as answers of the native functions. Properties keep the order they
// are set in, so equal contents always give the same JSON text. Message thread.
namespace velmo::window
{
// An object with the pairs as its properties, in list order: every payload and every error
// answer ({"error": text}) is one of these.
juce::var object (std::initializer_list<std::pair<juce::Identifier, juce::var>> pairs);

// An array of the strings, in order.
juce::var stringList (const juce::StringArray& strings);

// {"layers": [A, B], "items": [...], "overLimit": [...]}; each layer {"control", "playing",
// "state", "wanted"}, each item {"slot", "name", "failed", "reason"}.
juce::var patches (const PatchesInput& input);

// {"version", "items"}: one item {"kind", "layer", "names", "text"} per notice, in order.
juce::var messages (int version, const std::vector<patchNote::MessageParts>& parts);

// A layer's outline as {"layer", "slot", "name", "loopStart", "loopEnd", "crossfade", "frames",
// "fileRate", "peaks"}: frames and loop points in frames of the patch's own file, its rate in Hz.
// layer is the layer asked for, whichever outline the caller copied for it.
juce::var outline (int layer, const PatchLoader::Outline& copy);

// The same from a copy of the processor's outline (layer 0 or below A, any other B), taken
// under the loader's outline lock.
juce::var outline (const PluginProcessor& processor, int layer);
} // namespace velmo::window
