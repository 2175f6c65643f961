#pragma once

#include "SoundFixtures.h"
#include "kit/Kit.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

namespace kittest
{
// A processor without patches, its kit, and the few looks at them the kit tests take.
struct KitFixture : ::testing::Test
{
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    void set (const juce::String& id, float plain) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain)); }

    juce::String current()
    {
        const juce::ScopedLock scope (kit.manager.lock);
        return kit.manager.currentName;
    }

    // What the editor reports as "modified": a baseline that the sound no longer matches.
    bool modified()
    {
        const juce::ScopedLock scope (kit.manager.lock);
        return kit.manager.loadedSnapshot.has_value()
               && ! quv::snapshotsMatch (*kit.manager.loadedSnapshot, quv::captureSnapshot (processor));
    }

    std::array<std::optional<quv::ExactValues>, 2> slots()
    {
        const juce::ScopedLock scope (kit.abLock);
        return kit.slots;
    }

    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    quv::Kit& kit = processor.kit;
};

inline bool sameSlots (const std::array<std::optional<quv::ExactValues>, 2>& a,
                       const std::array<std::optional<quv::ExactValues>, 2>& b)
{
    for (size_t i = 0; i < 2; ++i)
        if (a[i].has_value() != b[i].has_value() || (a[i] && ! sameBits (*a[i], *b[i])))
            return false;
    return true;
}
} // namespace kittest
