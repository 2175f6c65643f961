#pragma once

#include "EditorWindow.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace fixtures
{
// A suite of page tests in one real editor window: a processor on an empty patch folder and its
// editor, made once for the suite (a web view takes seconds to start) and closed before the
// processor goes. Suite names the deriving suite, so each suite has its own.
template <typename Suite>
class PageSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        patches = std::make_unique<TempFolder>();
        processor = std::make_unique<PluginProcessor> (patches->get());
        window = std::make_unique<EditorWindow> (*processor);
        ready = window->waitForPage() && waitForPageReady (window->browser());
    }

    static void TearDownTestSuite()
    {
        window.reset(); // a web view whose owner dies keeps spinning: the editor closes first
        processor->kit.manager.userDirectory().deleteRecursively();
        processor.reset();
        patches.reset();
    }

    // Runs page script, then lets the editor handle what it sent; a script that throws fails the test.
    static juce::var page (const juce::String& script)
    {
        const auto result = window->evaluate ("try { " + script + " } catch (e) { 'thrown: ' + e + ' ' + e.stack }");
        EXPECT_FALSE (result.toString().startsWith ("thrown")) << result.toString();
        EXPECT_FALSE (result.isVoid()) << "the script's result never came";
        pumpFor (30);
        return result;
    }

    static juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }

    static inline std::unique_ptr<TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};
} // namespace fixtures
