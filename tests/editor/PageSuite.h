#pragma once

#include "EditorWindow.h"
#include "support/FileFixtures.h"
#include "support/Hosting.h"

#include <DemoPatches.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fixtures
{
// One editor for a whole suite of tests on the page in the real web view, over a processor on a
// patch folder of its own (a web view takes seconds to start). Suite is the test class itself, so
// that every suite has its own. By default the folder stays empty; a suite that needs patches
// opens the page itself from its own SetUpTestSuite.
template <typename Suite>
class PageSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { openPage(); }
    static void TearDownTestSuite() { closePage(); }

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    // Opens the editor once the folder is filled (fill may install patches; false stops) and
    // `prepare` has readied the processor; `ready` tells whether the page marked itself ready.
    static void openPage (const std::function<bool (const juce::File&)>& fill = {},
                          const std::function<void (PluginProcessor&)>& prepare = {})
    {
        patches = std::make_unique<TempFolder>();
        if (fill && ! fill (patches->get()))
            return;
        processor = std::make_unique<PluginProcessor> (patches->get());
        if (prepare)
            prepare (*processor);
        window = std::make_unique<EditorWindow> (*processor);
        ready = window->waitForPage() && waitForPageReady (window->browser());
    }

    // Opens the page over the demo patches, the processor prepared as a host would (48 kHz,
    // 512-sample blocks), and runs the suite's page helpers once it is ready.
    static void openDemoPage (const char* helpers)
    {
        openPage ([] (const juce::File& folder) { return velmo::tools::installDemoPatches (folder); },
                  [] (PluginProcessor& p) { prepareLikeAHost (p, 48000.0, 512); });
        if (ready)
            window->evaluate (helpers);
    }

    // The editor closes first: a web view whose owner dies keeps spinning.
    static void closePage()
    {
        window.reset();
        if (processor != nullptr)
            processor->kit.manager.userDirectory().deleteRecursively();
        processor.reset();
        patches.reset();
    }

    static juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }
    static float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    static void setNormalised (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (value); }
    static void setPlain (const juce::String& id, float value) { setNormalised (id, parameter (id).convertTo0to1 (value)); }
    static int indexOf (const juce::String& id) { return parameter (id).getParameterIndex(); }

    // Runs page script, then lets the editor handle what it sent; a script that throws fails the test.
    // What the page sent comes before the script's answer, and what handling it left for the message
    // loop has run once a second answer has come.
    static juce::var page (const juce::String& script)
    {
        const auto result = window->evaluate ("try { " + script + " } catch (e) { 'thrown: ' + e + ' ' + e.stack }");
        EXPECT_FALSE (result.toString().startsWith ("thrown")) << result.toString();
        EXPECT_FALSE (result.isVoid()) << "the script's result never came";
        window->evaluate ("0");
        return result;
    }

    static bool zoomTo (int zoom) { return window->zoomTo (zoom); }

    // What the last change did was exactly one undo step: one undo takes the parameter back to
    // `before` and leaves nothing more to undo.
    static void expectOneUndoStep (const juce::String& id, float before)
    {
        auto& history = processor->kit.history;
        ASSERT_TRUE (history.canUndo());
        history.undo();
        EXPECT_NEAR (plain (id), before, 1e-3f);
        EXPECT_FALSE (history.canUndo());
    }

    static inline std::unique_ptr<TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};
} // namespace fixtures
