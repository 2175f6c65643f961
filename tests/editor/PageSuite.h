#pragma once

#include "EditorWindow.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace fixtures
{
// A suite of tests of the page in the real editor's web view: one editor for the whole suite, on
// an empty patch folder; the user preset folder is emptied afterwards.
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

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    static inline std::unique_ptr<TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};
} // namespace fixtures
