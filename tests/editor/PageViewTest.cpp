#include "EditorWindow.h"
#include "Screenshot.h"
#include "support/FileFixtures.h"

#include <DemoPatches.h>

#include <gtest/gtest.h>

#include <memory>

// The built page in the real editor's web view: one editor for the suite, on a patch folder with
// the demo patches and one patch that fails.
namespace
{
using fixtures::EditorWindow;

// Runs a script that returns JSON text (a promise can't come back) and parses it.
juce::var run (EditorWindow& window, const juce::String& script)
{
    return juce::JSON::parse (window.evaluate (script).toString());
}

class PageViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        patches = std::make_unique<fixtures::TempFolder>();
        ASSERT_TRUE (velmo::tools::installDemoPatches (patches->get()));
        const auto failed = *patches / "zz unreadable";
        failed.createDirectory();
        failed.getChildFile ("patch.json").replaceWithText ("{}");
        failed.getChildFile ("sound.wav").create();

        processor = std::make_unique<PluginProcessor> (patches->get());
        window = std::make_unique<EditorWindow> (*processor);
        ready = window->waitForPage() && fixtures::waitForPageReady (window->browser());
    }

    static void TearDownTestSuite()
    {
        window.reset(); // a web view whose owner dies keeps spinning: the editor closes first
        processor.reset();
        patches.reset();
    }

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    static inline std::unique_ptr<fixtures::TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};

// The page arrives whole (its one non-ASCII character too) and its policy refuses what it must.
TEST_F (PageViewTest, LoadsWholeWithItsPolicyInForce)
{
    const auto page = run (*window, R"js(JSON.stringify ((() => {
        const refused = (f) => { try { f(); return "allowed"; } catch (e) { return e.name; } };
        return {
            policy: document.querySelector ('meta[http-equiv="Content-Security-Policy"]') !== null,
            eval: refused (() => eval ("1")),
            markup: refused (() => { document.createElement ("div").innerHTML = "<b>x</b>"; }),
            script: refused (() => { document.createElement ("script").textContent = "1"; }),
            ready: performance.getEntriesByName ("velmo-ready").length,
            look: document.documentElement.dataset.quvLook,
            juce: typeof Juce.getNativeFunction,
            resources: performance.getEntriesByType ("resource").length,
            caption: document.getElementById ("cap").firstElementChild.textContent,
        };
    })()))js");

    EXPECT_TRUE ((bool) page["policy"]);
    EXPECT_EQ (page["eval"].toString(), "EvalError");
    EXPECT_EQ (page["markup"].toString(), "TypeError");
    EXPECT_EQ (page["script"].toString(), "TypeError");
    EXPECT_EQ ((int) page["ready"], 1);
    EXPECT_EQ (page["look"].toString(), "morvask");
    EXPECT_EQ (page["juce"].toString(), "function");
    EXPECT_EQ ((int) page["resources"], 0) << "the page fetched something";
    EXPECT_EQ (page["caption"].toString(), juce::String (juce::CharPointer_UTF8 ("velmo24 - morvask \xc2\xb7 "))
                                               + window->call ("quv_kitState")["version"].toString());
}
TEST_F (PageViewTest, KitAndProductFunctionsAnswerAndTheKitsEventReachesItsListener)
{
    const auto state = window->call ("quv_kitState");
    EXPECT_EQ (state["name"].toString(), "velmo24");
    EXPECT_GE (state["presets"].size(), 16);
    EXPECT_TRUE (window->call ("velmo_get_patches").isObject());

    // Moving the cutoff away from the loaded preset makes the kit state "modified", which the
    // editor sends within 100 ms.
    window->collect ("quv_kitState");
    auto& cutoff = *processor->parameters.getParameter ("cutoff");
    cutoff.setValueNotifyingHost (cutoff.getValue() < 0.5f ? 0.9f : 0.1f);
    EXPECT_TRUE (fixtures::pumpUntil ([] {
        for (const auto& sent : window->collected ("quv_kitState"))
            if ((bool) sent["modified"])
                return true;
        return false;
    }));
    cutoff.setValueNotifyingHost (cutoff.getDefaultValue());
}

TEST_F (PageViewTest, BothFacesLoad)
{
    window->evaluate ("document.fonts.load ('11px \"Share Tech Mono\"'); document.fonts.load ('24px \"Tiny5\"'); 0");
    EXPECT_TRUE (fixtures::pumpUntil ([] {
        return window->evaluate ("document.fonts.check ('11px \"Share Tech Mono\"') && document.fonts.check ('24px \"Tiny5\"')")
               .equals (true);
    }));
}

// At 100 % the window is exactly 936 x 560 and every panel lies where the grid puts it.
TEST_F (PageViewTest, PanelsLieOnTheWindowsGrid)
{
    const std::vector<std::pair<juce::String, juce::Rectangle<double>>> grid {
        { "#win", { 0, 0, 936, 560 } },          { "#toolbar", { 16, 16, 904, 40 } },
        { "#p-a", { 16, 64, 296, 176 } },        { "#p-bal", { 16, 248, 296, 112 } },
        { "#p-b", { 16, 368, 296, 176 } },       { "#disp", { 320, 64, 600, 176 } },
        { "#p-filter", { 320, 248, 440, 144 } }, { "#p-amp", { 768, 248, 152, 144 } },
        { "#fx", { 320, 400, 440, 144 } },       { ".out", { 768, 400, 152, 144 } },
    };

    for (const auto& [selector, expected] : grid)
    {
        SCOPED_TRACE (selector);
        const auto box = run (*window, "JSON.stringify ((({ x, y, width, height }) => [x, y, width, height]) "
                                       "(document.querySelector ('" + selector + "').getBoundingClientRect()))");
        ASSERT_EQ (box.size(), 4);
        EXPECT_EQ (juce::Rectangle<double> (box[0], box[1], box[2], box[3]), expected);
    }
}

// The window as the X server shows it, saved as artefacts at 100 and 200 %: the ground around
// the panels, a panel's fill inside its ink border.
TEST_F (PageViewTest, ScreenshotsShowTheGroundAndThePanels)
{
    const auto ground = juce::Colour (0xffb5bab5), panel = juce::Colour (0xffeeefe8), ink = juce::Colours::black;

    ASSERT_TRUE (window->waitForDrawing());
    const auto at100 = fixtures::grabWindow (window->editor());
    fixtures::saveArtefact (at100, "page-100");
    ASSERT_EQ (at100.getBounds(), juce::Rectangle<int> (936, 560));
    EXPECT_EQ (at100.getPixelAt (6, 6), ground);
    EXPECT_EQ (at100.getPixelAt (930, 554), ground);
    EXPECT_EQ (at100.getPixelAt (768, 300), ink) << "the amp panel's left border";
    EXPECT_EQ (at100.getPixelAt (772, 380), panel) << "inside the amp panel";

    window->call ("quv_setZoom", "[200]");
    ASSERT_TRUE (window->waitForDrawing());
    const auto at200 = fixtures::grabWindow (window->editor());
    fixtures::saveArtefact (at200, "page-200");
    window->call ("quv_setZoom", "[100]");
    ASSERT_EQ (at200.getBounds(), juce::Rectangle<int> (1872, 1120));
    EXPECT_EQ (at200.getPixelAt (1860, 1110), ground);
}
} // namespace
