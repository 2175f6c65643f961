#pragma once

#include "patches/PatchFixtures.h"
#include "plugin/PluginProcessor.h"
#include "support/StateBlocks.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace statetest
{
using stateblocks::block;
using stateblocks::textOf;

// The text with the first `from` after position `after` replaced.
inline std::string replaced (std::string text, const std::string& from, const std::string& to, size_t after = 0)
{
    const auto at = text.find (from, after);
    EXPECT_NE (at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

// Runs work on a thread with a 512 KB stack, the size some hosts give the threads on which they
// restore states (std::thread can't choose one). Work that has not ended within the bound for a
// lost event fails the test and ends the test binary at once, since the work still uses the
// test's objects: a test never waits longer than that bound for it.
inline void onSmallStack (const std::function<void()>& work)
{
    struct Job
    {
        const std::function<void()>& work;
        juce::WaitableEvent done {};
    } job { work };

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, 512 * 1024);
    pthread_t thread;
    const auto run = [] (void* running) -> void* {
        auto& started = *static_cast<Job*> (running);
        started.work();
        started.done.signal();
        return nullptr;
    };
    const bool started = pthread_create (&thread, &attributes, run, &job) == 0;
    pthread_attr_destroy (&attributes);
    ASSERT_TRUE (started);

    if (! job.done.wait (waits::eventMs))
    {
        ADD_FAILURE() << "the work has not ended after " << waits::eventMs << " ms";
        std::fflush (nullptr);
        std::_Exit (1);
    }
    pthread_join (thread, nullptr);
}

// Four patches installed as slots 0 to 3 before a processor scans them.
inline bool installPatches (const juce::File& folder, const juce::StringArray& names = { "Bell", "Choir", "Drone", "Echo" })
{
    for (const auto& name : names)
        if (! fixtures::writeSimplePatch (folder.getChildFile (name)))
            return false;
    return true;
}

// A processor on its own patch folder ("Bell", "Choir", "Drone", "Echo") and the looks at its
// state the tests take.
struct StateFixture : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (installed); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    void set (const juce::String& id, float plain) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain)); }

    juce::MemoryBlock saved (PluginProcessor& from)
    {
        juce::MemoryBlock state;
        from.getStateInformation (state);
        return state;
    }
    juce::MemoryBlock saved() { return saved (processor); }

    static void restore (PluginProcessor& into, const juce::MemoryBlock& state)
    {
        into.setStateInformation (state.getData(), (int) state.getSize());
    }

    // The note of a saved block as (patchA, patchB); both "?" when the block holds none.
    static std::pair<juce::String, juce::String> noteOf (const juce::MemoryBlock& state)
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (state).c_str()));
        const auto* child = xml != nullptr ? xml->getChildByName ("Velmo24Patches") : nullptr;
        if (child == nullptr)
            return { "?", "?" };
        const auto note = velmo::patchNote::readNote (child->getStringAttribute ("note"));
        return { note.patchA, note.patchB };
    }

    PluginProcessor::RememberedName remembered (PluginProcessor& of, int layer)
    {
        const juce::ScopedLock lock (of.noticeLock);
        return of.rememberedNames[(size_t) layer];
    }

    juce::String currentPreset()
    {
        const juce::ScopedLock lock (processor.kit.manager.lock);
        return processor.kit.manager.currentName;
    }

    fixtures::TempFolder patches;
    const bool installed = installPatches (patches.get()); // before the processor scans
    PluginProcessor processor { patches.get() };
};
} // namespace statetest
