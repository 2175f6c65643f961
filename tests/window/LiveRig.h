#pragma once

#include "editor/LiveEvents.h"
#include "plugin/ProcessorRig.h"

#include <utility>
#include <vector>

// The live events of one editor over a real processor that plays a looped sine on both layers,
// with what they emitted.
class LiveRig : public ProcessorRig
{
protected:
    using Events = std::vector<std::pair<juce::String, juce::var>>;

    // Runs the three sends of one tick, as the editor's timer does; what they emitted.
    Events tick (bool visible = true)
    {
        Events sent;
        const auto emit = [&sent] (const juce::Identifier& id, const juce::var& payload) { sent.emplace_back (id.toString(), payload); };
        live.sendPlayheads (processor, visible, emit);
        live.sendLfo (processor, visible, emit);
        live.sendEnvelopes (processor, visible, emit);
        return sent;
    }

    // Stores a raw value as it is, even one the parameter's range would refuse.
    void setRaw (int index, float value) { processor.rawValues[(size_t) index]->store (value); }

    void setEnvelopeWord (int voice, uint32_t word) { processor.envelopeWords[(size_t) voice].store (word); }

    velmo::window::LiveEvents live;
};
