#include "EditorWindow.h"
#include "Screenshot.h"
#include "support/FileFixtures.h"

#include <DemoPatches.h>

#include <gtest/gtest.h>

#include <memory>

// The patch menus, the notice line, the about panel and the drawn names in the real editor's web
// view, on a patch folder with the demo patches, one patch that fails and enough tiny patches to
// pass the 256-slot limit.
namespace
{
using fixtures::EditorWindow;

juce::var run (EditorWindow& window, const juce::String& script)
{
    return juce::JSON::parse (window.evaluate (script).toString());
}

// The page's side of the tests: reading a canvas back as bit rows, p canvas pixels per bit.
const char* const pageHelpers = R"js(
window.__p = window.__p || (() => {
  const p = {};
  p.rows = (canvas, size) => {
    const { width, height } = canvas;
    const data = canvas.getContext ("2d").getImageData (0, 0, width, height).data;
    const rows = [];
    for (let y = 0; y < height / size; ++y) {
      let row = "";
      for (let x = 0; x < width / size; ++x)
        row += data[((y * size + (size >> 1)) * width + x * size + (size >> 1)) * 4 + 3] > 127 ? "1" : "0";
      rows.push (row);
    }
    return rows;
  };
  // A text set in the display face at 8 px on a fresh canvas, cropped to its set pixels.
  p.typeset = (text) => {
    const canvas = document.createElement ("canvas");
    canvas.width = 80; canvas.height = 16;
    const context = canvas.getContext ("2d");
    context.font = "8px Tiny5";
    context.fillText (text, 2, 10);
    const rows = p.rows (canvas, 1);
    const used = (row) => row.includes ("1");
    const top = rows.findIndex (used), bottom = rows.findLastIndex (used);
    const columns = rows.slice (top, bottom + 1);
    const left = Math.min (...columns.map ((r) => r.indexOf ("1")));
    const right = Math.max (...columns.map ((r) => r.lastIndexOf ("1")));
    return columns.map ((r) => r.slice (left, right + 1));
  };
  return p;
})();
0)js";

class PatchPageViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        patches = std::make_unique<fixtures::TempFolder>();
        ASSERT_TRUE (velmo::tools::installDemoPatches (patches->get()));
        processor = std::make_unique<PluginProcessor> (patches->get());
        window = std::make_unique<EditorWindow> (*processor);
        ready = window->waitForPage() && fixtures::waitForPageReady (window->browser());
        window->evaluate (pageHelpers);
    }

    static void TearDownTestSuite()
    {
        window.reset();
        processor.reset();
        patches.reset();
    }

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    static inline std::unique_ptr<fixtures::TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};

TEST_F (PatchPageViewTest, NameArtworkIsTheNameInTheDisplayFace)
{
    window->evaluate ("document.fonts.load ('8px Tiny5'); 0");
    ASSERT_TRUE (fixtures::pumpUntil ([] { return window->evaluate ("document.fonts.check ('8px Tiny5')").equals (true); }, 5000));
    const auto drawn = run (*window, "JSON.stringify ({ typeset: __p.typeset ('velmo24'), "
                                     "art: __p.rows (document.getElementById ('name-art'), 4) })");
    std::cout << juce::JSON::toString (drawn) << std::endl;
    EXPECT_EQ (juce::JSON::toString (drawn["art"]), juce::JSON::toString (drawn["typeset"]));
}
} // namespace
