#pragma once

#include "kit/Snapshot.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

class PluginProcessor;

// The bodies of the product's seven native functions. Each takes the page's arguments and
// answers at once: the payload on success, or {"error": text} from the first check that fails,
// in which case nothing has changed. Numbers count only when the page passed them as numbers
// (never a bool or a text) that are finite, whole and in range.
//
// Threads: the message thread only, between the editor's timer ticks.
namespace velmo::natives
{
// "velmo_get_patches": the patches object of the library as it is now.
juce::var getPatches (PluginProcessor& processor, const juce::Array<juce::var>& args);

// "velmo_get_messages": the notices of the last preset load with their version.
juce::var getMessages (const PluginProcessor& processor, const juce::Array<juce::var>& args);

// "velmo_get_outline": the outline object that outlineMessage gives for the layer asked for.
juce::var getOutline (const std::function<juce::var (int layer)>& outlineMessage, const juce::Array<juce::var>& args);

// "velmo_pick_patch" (layer, slot): moves the layer's patch parameter to the slot in one
// gesture, also onto the slot it already has; answers the patches object after the change.
juce::var pickPatch (PluginProcessor& processor, const juce::Array<juce::var>& args);

// "velmo_step_patch" (layer, direction -1 or 1): from the slot that sounds to the next usable
// one in that direction that the other layer does not play, wrapping within the 256 slots;
// answers the patches object after the change.
juce::var stepPatch (PluginProcessor& processor, const juce::Array<juce::var>& args);

// "velmo_randomize": a new sound from a fresh seed, all of it one undo step; answers
// {"seed": the seed as unsigned decimal text}.
juce::var randomize (PluginProcessor& processor, const juce::Array<juce::var>& args);

// The end of a randomize: every parameter whose drawn value differs from before (byte order of
// the ids) set inside gestures that are all open together, so the history records one step and
// nothing when nothing differs; then, under the notice lock, each layer forgets a remembered
// name whose slot its patch parameter no longer asks for.
void applyDrawnSound (PluginProcessor& processor, const quv::Snapshot& before, const std::map<juce::String, float>& drawn);

// "velmo_open_website": hands the maker's fixed address to the desktop's opener, never to a
// shell and never to the web view; answers true whether or not the opener started.
juce::var openWebsite (const juce::Array<juce::var>& args);
} // namespace velmo::natives
