#pragma once

#include "kit/EditorSize.h"
#include "kit/WebBridge.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"
#include "support/PointPrinter.h"

#include <gtest/gtest.h>

namespace editortest
{
// A plain editor with no web view: it sizes itself as the product's editor does and counts the
// sizes it is given.
struct TestEditor : juce::AudioProcessorEditor
{
    explicit TestEditor (PluginProcessor& p) : juce::AudioProcessorEditor (p), size (p.kit, *this) { size.setUp(); }

    void resized() override
    {
        ++resizes;
        size.storeSize();
    }

    juce::Point<int> extent() const { return { getWidth(), getHeight() }; }

    int resizes = 0;
    quv::EditorSize size;
};

// A processor without patches and its kit; the user preset folder is emptied afterwards, since
// one run of the binary shares one home folder.
struct ProcessorFixture : ::testing::Test
{
    ~ProcessorFixture() override { kit.manager.userDirectory().deleteRecursively(); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    void set (const juce::String& id, float plain) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (plain)); }
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    fixtures::TempFolder patches;
    PluginProcessor processor { patches.get() };
    quv::Kit& kit = processor.kit;
};
} // namespace editortest
