#pragma once

#include "patches/PatchFixtures.h"
#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"

#include <gtest/gtest.h>

// A processor on a temporary patch folder of short tones named p000, p001 and so on. Its loader
// thread is stopped, so each test drives the loader's passes itself with loadNow().
class WindowFixture
{
public:
    explicit WindowFixture (int patchCount)
    {
        for (int i = 0; i < patchCount; ++i)
            written &= fixtures::writeSimplePatch (folder / ("p" + juce::String (i).paddedLeft ('0', 3)));
    }

    // Starts the processor on the folder as it is now; the constructor's pass may already have
    // loaded the first patches, loadNow finishes whatever it left.
    PluginProcessor& start()
    {
        processor = std::make_unique<PluginProcessor> (folder.get());
        processor->patchLoader.stopThread (-1);
        processor->patchLoader.loadNow();
        return *processor;
    }

    void setPatch (int layer, int slot)
    {
        setPlain (processor->parameters, layer == 0 ? "patch_a" : "patch_b", (float) slot);
        processor->patchLoader.loadNow();
    }

    void remember (int layer, const juce::String& name)
    {
        const juce::ScopedLock lock (processor->noticeLock);
        processor->rememberedNames[(size_t) layer] = { name, processor->requestedSlot (layer) };
    }

    fixtures::TempFolder folder;
    bool written = true;
    std::unique_ptr<PluginProcessor> processor;
};
