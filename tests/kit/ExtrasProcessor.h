#pragma once

#include "kit/PresetExtras.h"
#include "kit/PresetManager.h"
#include "plugin/PluginProcessor.h"

#include <future>
#include <vector>

namespace kittest
{
// A processor that carries extras and records what the preset manager asks of it.
//
// adjustPresetValues sets "cutoff" to the number in the extras' "cutoff" key when it has one, so
// a test sees the adjusted value where the preset's own would have been. presetExtrasLoaded
// records, at the moment of the call, the manager's current name, the cutoff and whether another
// thread could take the manager's lock.
class ExtrasProcessor : public PluginProcessor
{
public:
    struct Loaded
    {
        juce::String extras, currentName;
        float cutoff = 0.0f;
        bool lockFree = false;
    };

    using PluginProcessor::PluginProcessor;

    juce::String savePresetExtras() const override { return extrasToSave; }

    void adjustPresetValues (const juce::String& extras, quv::Snapshot& values) const override
    {
        ++adjustCalls;
        const auto cutoff = juce::JSON::parse (extras).getProperty ("cutoff", {});
        if (! cutoff.isVoid())
            values["cutoff"] = (float) cutoff;
    }

    void presetExtrasLoaded (const juce::String& extras) override
    {
        juce::String name;
        if (manager != nullptr)
        {
            const juce::ScopedLock scope (manager->lock);
            name = manager->currentName;
        }

        const bool lockFree = manager != nullptr && std::async (std::launch::async, [this] {
                                                         const bool entered = manager->lock.tryEnter();
                                                         if (entered)
                                                             manager->lock.exit();
                                                         return entered;
                                                     }).get();
        loaded.push_back ({ extras, name, raw (rawIndex ("cutoff")), lockFree });
    }

    juce::String extrasToSave;
    quv::PresetManager* manager = nullptr; // the manager whose lock presetExtrasLoaded checks
    mutable int adjustCalls = 0;
    std::vector<Loaded> loaded;
};
} // namespace kittest
