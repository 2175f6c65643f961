#pragma once

#include "EditorWindow.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fixtures
{
// A suite of tests on the built page in one editor: a processor on a patch folder of its own
// (filled by the suite's `fill` when it has one), the editor in a window, and the page ready.
// Each suite (the template argument) has its own.
template <typename Suite>
class PageSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        patches = std::make_unique<TempFolder>();
        if constexpr (requires { Suite::fill (patches->get()); })
            ASSERT_TRUE (Suite::fill (patches->get()));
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

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    // Runs page script, then lets the editor handle what it sent; a script that throws fails the test.
    static juce::var page (const juce::String& script)
    {
        const auto result = window->evaluate ("try { " + script + " } catch (e) { 'thrown: ' + e + ' ' + e.stack }");
        EXPECT_FALSE (result.toString().startsWith ("thrown")) << result.toString();
        EXPECT_FALSE (result.isVoid()) << "the script's result never came";
        pumpFor (30);
        return result;
    }

    // Sets the kit's zoom and waits until the window has its new size and has settled.
    static bool zoomTo (int zoom)
    {
        window->call ("quv_setZoom", "[" + juce::String (zoom) + "]");
        const auto transform = zoom == 100 ? juce::String() : "scale(" + juce::String (zoom / 100.0) + ")";
        const auto sized = pumpUntil ([&] {
            return window->evaluate ("innerWidth").toString().getIntValue() == 936 * zoom / 100
                && window->evaluate ("document.body.style.transform").toString() == transform;
        }, 5000);
        pumpFor (200);
        return sized;
    }

    static juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->parameters.getParameter (id); }
    static float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    static void setPlain (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    static inline std::unique_ptr<TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};
} // namespace fixtures
