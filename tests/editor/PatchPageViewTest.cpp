#include "EditorWindow.h"
#include "Screenshot.h"
#include "support/FileFixtures.h"
#include "support/StateBlocks.h"

#include "editor/WindowTexts.h"
#include "kit/Launcher.h"

#include <DemoPatches.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// The patch menus, the notice line, the about panel and the drawn names in the real editor's web
// view. The patch folder holds the demo patches but "nebula" (so one factory preset misses a
// patch), two patches that fail (one with a 76-character name and a broken patch.json), two whose
// names are hostile to markup and to quoting, and 260 tiny ones that run past the 256-slot limit.
namespace
{
using fixtures::EditorWindow;
using fixtures::operator/;

const juce::String markupName = "<img src=x onerror=alert(1)>";
const juce::String quotingName = juce::CharPointer_UTF8 ("Quote \"Q\" back\\slash \xc3\x9c" "n\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9");
const juce::String failedName = "copper unreadable";
const juce::String brokenName = "whisper " + juce::String::repeatedString ("long ", 13) + "name"; // 76 characters

// The names as the page lower-cases them (JUCE's own lower-casing leaves non-ASCII letters).
juce::String lower (const juce::String& name)
{
    return name == quotingName ? juce::String (juce::CharPointer_UTF8 ("quote \"q\" back\\slash \xc3\xbc" "n\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9"))
                               : name.toLowerCase();
}

// The page's side of the tests: the open menu's rows, a control's parts, event dispatchers and
// canvases read back as bit rows.
const char* const pageHelpers = R"js(
window.__p = window.__p || (() => {
  const p = { touches: [] };
  QUV.onUserTouch ((d) => p.touches.push (d.how));
  p.menu = (id) => document.getElementById (id);
  p.box = (id) => p.menu (id).querySelector (".quv-menu-box");
  p.arrows = (id) => [...p.menu (id).querySelectorAll (".quv-menu-step")];
  p.openList = () => document.querySelector (".quv-menu:not([hidden])");
  p.rows = (id) => {
    p.box (id).click();
    const rows = [...p.openList().querySelectorAll (".quv-menu-item")].map ((row) => {
      const reason = row.querySelector (".quv-menu-reason");
      return { label: row.querySelector (".quv-menu-label").textContent, reason: reason ? reason.textContent : "",
               disabled: row.classList.contains ("quv-disabled"), colour: reason ? getComputedStyle (reason).color : "" };
    });
    p.box (id).click();
    return rows;
  };
  p.pickRow = (id, label) => {
    p.box (id).click();
    const row = [...p.openList().querySelectorAll (".quv-menu-item")].find ((r) => r.querySelector (".quv-menu-label").textContent === label);
    row.click();
  };
  // The mark's frames seen on animation frames until `p.framesSeen` is set, as sheet offsets, first
  // to last, and how many differ.
  p.watchFrames = () => {
    p.frames = [];
    p.framesSeen = false;
    const sheet = document.querySelector (".about-sheet");
    const look = () => {
      p.frames.push (sheet.style.transform);
      if (! p.framesSeen)
        requestAnimationFrame (look);
    };
    requestAnimationFrame (look);
  };
  p.differentFrames = () => new Set (p.frames).size;
  p.letterPixels = (id) => Array.from (document.getElementById (id).getContext ("2d").getImageData (0, 0, 64, 80).data).join();
  p.wheel = (element, deltaY) => element.dispatchEvent (new WheelEvent ("wheel", { bubbles: true, cancelable: true, deltaY }));
  p.bits = (canvas, size) => {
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
    const rows = p.bits (canvas, 1);
    const used = (row) => row.includes ("1");
    const columns = rows.slice (rows.findIndex (used), rows.findLastIndex (used) + 1);
    const left = Math.min (...columns.map ((r) => r.indexOf ("1")));
    const right = Math.max (...columns.map ((r) => r.lastIndexOf ("1")));
    return columns.map ((r) => r.slice (left, right + 1));
  };
  return p;
})();
0)js";

// A tenth of a second of a sine, with the given "patch.json" text.
bool writeTinyPatch (const juce::File& folder, const juce::String& jsonText = velmo::tools::patchJson (velmo::PatchInfo {}))
{
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (1, 4800);
    for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        audio.samples.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
    return velmo::tools::writePatch (folder, audio, jsonText);
}

class PatchPageViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        patches = std::make_unique<fixtures::TempFolder>();
        const auto& folder = patches->get();
        ASSERT_TRUE (velmo::tools::installDemoPatches (folder));
        ASSERT_TRUE ((folder / "nebula").deleteRecursively());
        const auto failed = folder / failedName;
        failed.createDirectory();
        failed.getChildFile ("patch.json").replaceWithText ("{}");
        failed.getChildFile ("sound.wav").create();
        ASSERT_TRUE (writeTinyPatch (folder / brokenName, "{x"));
        for (const auto& name : { markupName, quotingName })
            ASSERT_TRUE (writeTinyPatch (folder / name));
        for (int i = 1; i <= 260; ++i)
            ASSERT_TRUE (writeTinyPatch (folder / ("zz tiny " + juce::String (i).paddedLeft ('0', 3))));

        processor = std::make_unique<PluginProcessor> (folder);
        window = std::make_unique<EditorWindow> (*processor);
        ready = window->waitForPage() && fixtures::waitForPageReady (window->browser());
        window->evaluate (pageHelpers);
    }

    static void TearDownTestSuite()
    {
        window.reset(); // a web view whose owner dies keeps spinning: the editor closes first
        processor.reset();
        patches.reset();
    }

    void SetUp() override { ASSERT_TRUE (ready) << "the page never marked itself ready"; }

    static juce::var run (const juce::String& script)
    {
        return juce::JSON::parse (window->evaluate ("JSON.stringify (" + script + ")").toString());
    }

    static juce::String text (const juce::String& script) { return window->evaluate (script).toString(); }
    static bool flag (const juce::String& script) { return window->evaluate (script).equals (true); }

    static int control (int layer)
    {
        return juce::roundToInt (processor->parameters.getRawParameterValue (layer == 0 ? "patch_a" : "patch_b")->load());
    }

    // Picks a slot through the plug-in, as a host or a test would, and waits until the page shows it.
    static void pickFromOutside (int layer, int slot)
    {
        window->call ("velmo_pick_patch", "[" + juce::String (layer) + ", " + juce::String (slot) + "]");
        waitUntilBoxShows (layer, lower (processor->getWindowPatches().names[slot]));
    }

    static void waitUntilBoxShows (int layer, const juce::String& label)
    {
        const auto id = juce::String (layer == 0 ? "pm-a" : "pm-b");
        EXPECT_TRUE (fixtures::pumpUntil ([&] { return text ("__p.box ('" + id + "').querySelector ('.quv-menu-shown').textContent") == label; }))
            << "the box never showed " << label;
    }

    static int slotOf (const juce::String& name) { return processor->getWindowPatches().names.indexOf (name); }

    // A patch fails once the loader has tried it: layer a tries it, and the plug-in then moves on.
    static int failedSlot (const juce::String& name = failedName)
    {
        const auto slot = slotOf (name);
        if (processor->getWindowPatches().status[(size_t) slot] != velmo::SlotState::failed)
        {
            window->call ("velmo_pick_patch", "[0, " + juce::String (slot) + "]");
            EXPECT_TRUE (fixtures::pumpUntil ([&] { return processor->getWindowPatches().status[(size_t) slot] == velmo::SlotState::failed; }));
        }
        return slot;
    }

    static inline std::unique_ptr<fixtures::TempFolder> patches;
    static inline std::unique_ptr<PluginProcessor> processor;
    static inline std::unique_ptr<EditorWindow> window;
    static inline bool ready = false;
};

// Rows in slot order, lower-cased; the failed one with its reason in the clip colour, the other
// layer's slot disabled, the names past the limit last.
TEST_F (PatchPageViewTest, MenusListThePatchesWithTheirStates)
{
    const auto failed = failedSlot();
    pickFromOutside (1, slotOf ("dusk"));
    pickFromOutside (0, slotOf ("bedrock"));
    const auto input = processor->getWindowPatches();
    ASSERT_EQ (input.names.size(), 256);
    ASSERT_EQ (input.overLimit.size(), 292 - 256);

    const auto failedAt = [&] (int i) { return i < 256 && input.status[(size_t) i] == velmo::SlotState::failed; };
    const auto rows = run ("__p.rows ('pm-a')");
    ASSERT_EQ (rows.size(), 292);
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto name = i < 256 ? input.names[i] : input.overLimit[i - 256];
        SCOPED_TRACE (name);
        EXPECT_EQ (row["label"].toString(), lower (name));
        const auto reason = i >= 256                           ? juce::String ("over the 256-patch limit")
                          : failedAt (i)                       ? "failed: " + input.reasons[(size_t) i].toLowerCase()
                          : i == input.playing[1]              ? juce::String ("on layer b")
                                                               : juce::String();
        EXPECT_EQ (row["reason"].toString(), reason);
        EXPECT_EQ ((bool) row["disabled"], reason.isNotEmpty());
        if (failedAt (i))
        {
            EXPECT_EQ (row["colour"].toString(), "rgb(255, 59, 92)");
        }
    }
    EXPECT_TRUE (input.names[255].startsWith ("zz tiny"));
    EXPECT_TRUE (input.reasons[(size_t) failed].isNotEmpty());

    const auto bRows = run ("__p.rows ('pm-b')");
    EXPECT_EQ (bRows[input.playing[0]]["reason"].toString(), "on layer a");
    EXPECT_EQ (run ("[...document.querySelectorAll ('#pm-a, #pm-b')].map ((m) => [m.dataset.quvParam, m.dataset.quvAction])"),
               juce::JSON::parse (R"([["patch_a", "velmo_pick_patch velmo_step_patch"], ["patch_b", "velmo_pick_patch velmo_step_patch"]])"));
    EXPECT_EQ (run ("__p.arrows ('pm-b').map ((a) => a.title + (a.disabled ? ' disabled' : ''))"),
               juce::JSON::parse (R"(["previous patch", "next patch"])"));
}

// A pick in the page is one undo step on patch_a, touches the menu and brings the new outline.
TEST_F (PatchPageViewTest, PickIsOneUndoStepAndTheOutlineFollows)
{
    pickFromOutside (1, slotOf ("dusk"));
    pickFromOutside (0, slotOf ("bedrock"));
    const auto before = control (0), target = slotOf ("glass");
    window->collect ("velmo_outline");
    window->evaluate ("__p.touches.length = 0; __p.pickRow ('pm-a', 'glass'); 0");
    waitUntilBoxShows (0, "glass");
    EXPECT_EQ (control (0), target);
    EXPECT_EQ (run ("__p.touches"), juce::JSON::parse (R"(["pick"])"));
    EXPECT_TRUE (fixtures::pumpUntil ([&] {
        for (const auto& sent : window->collected ("velmo_outline"))
            if ((int) sent["layer"] == 0 && (int) sent["slot"] == target)
                return true;
        return false;
    }));

    window->call ("quv_undo");
    EXPECT_EQ (control (0), before);
    waitUntilBoxShows (0, "bedrock");
    window->call ("quv_redo");
    EXPECT_EQ (control (0), target);

    // A pick in layer b's menu makes the display follow layer b, whose letter is then lit.
    const auto litB = text ("__p.letterPixels ('letter-b')");
    window->evaluate ("__p.pickRow ('pm-b', 'drift'); 0");
    waitUntilBoxShows (1, "drift");
    EXPECT_TRUE (flag ("document.getElementById ('p-b').classList.contains ('followed')"));
    EXPECT_NE (text ("__p.letterPixels ('letter-b')"), litB);
}

// The plug-in steps past what can't play: the failed patch and the other layer's slot.
TEST_F (PatchPageViewTest, ArrowsAndTheWheelSkipFailedSlotsAndTheOtherLayers)
{
    const auto failed = failedSlot();
    ASSERT_GT (failed, 0);
    pickFromOutside (0, failed - 1);
    pickFromOutside (1, failed + 1);
    const auto names = processor->getWindowPatches().names;

    window->evaluate ("__p.touches.length = 0; __p.arrows ('pm-a')[1].click(); 0");
    waitUntilBoxShows (0, names[failed + 2].toLowerCase());
    EXPECT_EQ (control (0), failed + 2);

    window->evaluate ("__p.wheel (__p.box ('pm-a'), -40); 0");
    waitUntilBoxShows (0, names[failed - 1].toLowerCase());
    EXPECT_EQ (control (0), failed - 1);

    window->evaluate ("__p.wheel (__p.box ('pm-a'), 0); 0");
    fixtures::pumpFor (200);
    EXPECT_EQ (control (0), failed - 1) << "a wheel without a vertical turn steps nothing";
    EXPECT_EQ (run ("__p.touches"), juce::JSON::parse (R"(["click", "wheel"])"));
}

// Names that look like markup or break quoting are only ever text: in the rows, the box, the
// display's reading and the notice line; nothing is made of them and nothing runs.
TEST_F (PatchPageViewTest, HostileNamesShowAsTheirOwnCharacters)
{
    window->evaluate ("window.__alerted = 0; window.alert = () => ++window.__alerted; 0");
    const auto dot = " " + juce::String::charToString (0x00b7) + " "; // between the reading's parts
    const auto labels = run ("__p.rows ('pm-a').map ((r) => r.label)");
    for (const auto& name : { markupName, quotingName })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (labels.getArray()->contains (lower (name)));
        window->evaluate ("__p.pickRow ('pm-a', " + juce::JSON::toString (lower (name)) + "); 0");
        waitUntilBoxShows (0, lower (name));
        EXPECT_TRUE (fixtures::pumpUntil ([&] { return text ("document.getElementById ('capr').textContent").contains (dot + lower (name) + dot); }))
            << "the display's reading: " << text ("document.getElementById ('capr').textContent");

        const auto notice = "warning: layer a: \"" + name + "\" not installed.";
        const auto shown = "warning: layer a: \"" + lower (name) + "\" not installed.";
        auto* payload = new juce::DynamicObject();
        auto* item = new juce::DynamicObject();
        item->setProperty ("text", notice);
        payload->setProperty ("version", 1000 + slotOf (name));
        payload->setProperty ("items", juce::Array<juce::var> { juce::var (item) });
        window->browser().emitEventIfBrowserIsVisible ("velmo_messages", juce::var (payload));
        EXPECT_TRUE (fixtures::pumpUntil ([&] { return text ("document.getElementById ('ntext').textContent") == shown; }));
    }
    EXPECT_EQ (text ("document.querySelectorAll ('[onerror], img:not(.about-sheet)').length"), "0");
    EXPECT_EQ (text ("window.__alerted"), "0");
}

// A factory preset whose patch the folder lacks: the warning notice in the caption row's place
// for 6000 ms, without "dismiss".
TEST_F (PatchPageViewTest, MissingPatchOfAFactoryPresetWarns)
{
    // The page's own clock times the notice from its last showing (a notice of an earlier test may
    // still stand): a busy machine only makes the test's view of it late.
    // The observers are kept, so that no collection can end them.
    ASSERT_EQ (window->evaluate (R"js((() => {
        const row = document.getElementById ("notice");
        window.__noticeWatch = [new MutationObserver (() => { window.__noticeShown = performance.now(); }),
                                new MutationObserver (() => { if (row.hidden) window.__noticeHidden = performance.now(); })];
        window.__noticeWatch[0].observe (document.getElementById ("ntext"), { childList: true, characterData: true, subtree: true });
        window.__noticeWatch[1].observe (row, { attributes: true, attributeFilter: ["hidden"] });
        return 0;
    })())js"), juce::var (0));
    window->call ("quv_loadPreset", R"(["Nebula Drift"])");
    const auto notice = [] { return run ("[document.getElementById ('notice').hidden, document.getElementById ('notice').dataset.kind, "
                                         "document.getElementById ('ntext').textContent, document.getElementById ('ndis').hidden, "
                                         "document.getElementById ('cap').hidden]"); };
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return ! (bool) notice()[0] && notice()[2].toString().contains ("\"nebula\""); }));
    const auto shown = notice();
    EXPECT_EQ (shown[1].toString(), "warning");
    EXPECT_TRUE (shown[2].toString().startsWith ("warning: layer a: \"nebula\" not installed. kept \"")) << shown[2].toString();
    EXPECT_TRUE ((bool) shown[3]) << "dismiss is for errors only";
    EXPECT_TRUE ((bool) shown[4]) << "the notice takes the caption row's place";
    const auto rows = run ("['cap', 'notice'].map ((id) => ((e) => [getComputedStyle (e).display, e.getBoundingClientRect().top]) (document.getElementById (id)))");
    EXPECT_EQ (rows[0][0].toString(), "none");
    EXPECT_EQ ((double) rows[1][1], 64.0 + 8 + 120 + 16 + 8) << "the caption row's top: the display's padding and rows above";
    EXPECT_EQ (text ("getComputedStyle (document.getElementById ('notice')).color"), "rgb(255, 176, 0)");

    EXPECT_TRUE (fixtures::pumpUntil ([&] { return (bool) notice()[0]; })) << "the notice is never cleared";
    const auto times = run ("[window.__noticeShown, window.__noticeHidden]");
    EXPECT_GE ((double) times[1] - (double) times[0], 5000.0) << "cleared before 5 s: " << juce::JSON::toString (times, true);
    EXPECT_FALSE ((bool) notice()[4]) << "the caption row is back";
}

// A saved state that wants a patch the folder lacks: layer a keeps its patch and its box shows
// the state word "missing" with the wanted name in its tooltip.
TEST_F (PatchPageViewTest, WantedPatchThatIsNotInstalledShowsMissing)
{
    pickFromOutside (0, slotOf ("dusk"));
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    auto text = stateblocks::textOf (saved);
    const std::string noteAt = "<Velmo24Patches note=\"";
    const auto start = text.find (noteAt);
    ASSERT_NE (start, std::string::npos);
    const auto end = text.find ('"', start + noteAt.size());
    text.replace (start, end + 1 - start, noteAt + "{&quot;format&quot;:1,&quot;patchA&quot;:&quot;nebula&quot;}\"");
    const auto state = stateblocks::block (text);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    const auto stateWord = [] { return run ("((w) => [w.textContent, w.title, w.hidden]) (__p.box ('pm-a').querySelector ('.quv-menu-word'))"); };
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return stateWord()[0].toString() == "missing"; }));
    EXPECT_EQ (stateWord(), juce::JSON::parse (R"(["missing", "\"nebula\" isn't installed. kept \"dusk\".", false])"));

    pickFromOutside (0, slotOf ("glass"));
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return (bool) stateWord()[2]; })) << "a pick forgets the wanted name";
}

// The name artwork is "velmo24" in the display face, 27 x 5 font pixels of p screen pixels.
TEST_F (PatchPageViewTest, NameArtworkIsTheNameInTheDisplayFace)
{
    window->evaluate ("document.fonts.load ('8px Tiny5'); 0");
    ASSERT_TRUE (fixtures::pumpUntil ([] { return window->evaluate ("document.fonts.check ('8px Tiny5')").equals (true); }));
    const auto typeset = run ("__p.typeset ('velmo24')");
    const int width = typeset[0].toString().length();

    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        const int p = zoom / 25;
        window->call ("quv_setZoom", "[" + juce::String (zoom) + "]");
        ASSERT_TRUE (fixtures::pumpUntil ([&] { return text ("document.getElementById ('name-art').width").getIntValue() == width * p; }));
        for (const auto* id : { "name-art", "about-name" })
        {
            SCOPED_TRACE (id);
            const auto art = run ("((c) => ({ size: [c.width, c.height], bits: __p.bits (c, " + juce::String (p) + ") })) (document.getElementById ('" + id + "'))");
            EXPECT_EQ (art["size"], juce::JSON::parse ("[" + juce::String (width * p) + ", " + juce::String (5 * p) + "]"));
            EXPECT_EQ (juce::JSON::toString (art["bits"]), juce::JSON::toString (typeset));
        }
    }
    window->call ("quv_setZoom", "[100]");
    EXPECT_EQ (width, 27);
    EXPECT_EQ (run ("((c) => [c.getAttribute ('aria-label'), c.title]) (document.getElementById ('name-art'))"),
               juce::JSON::parse (R"(["velmo24", "about velmo24"])"));
}

// The about panel opens from the toolbar's name at frame 0 and its mark moves while the letter's
// flow holds; Escape closes it and the flow moves again.
TEST_F (PatchPageViewTest, AboutPanelOpensFromTheNameAndEscapeClosesIt)
{
    const auto open = [] { return flag ("! document.getElementById ('about').classList.contains ('closed')"); };
    EXPECT_EQ (text ("getComputedStyle (document.getElementById ('about')).visibility"), "hidden");
    EXPECT_EQ (text ("document.querySelector ('.about-sheet').complete && document.querySelector ('.about-sheet').naturalWidth"), "1920");

    window->evaluate ("document.querySelector ('.quv-bar-name').click(); __p.watchFrames(); 0");
    ASSERT_TRUE (open());
    const auto lit = text ("__p.letterPixels ('letter-a')");
    EXPECT_TRUE (fixtures::pumpUntil ([] { return (int) window->evaluate ("__p.differentFrames()") >= 3; })) << "the mark moves";
    window->evaluate ("__p.framesSeen = true; 0");
    const auto frames = run ("__p.frames");
    ASSERT_GT (frames.size(), 0);
    EXPECT_EQ (frames[0].toString(), "translateX(0px)");
    juce::StringArray seen;
    for (const auto& frame : *frames.getArray())
        seen.addIfNotAlreadyThere (frame.toString());
    EXPECT_GE (seen.size(), 3) << seen.joinIntoString (" ");
    EXPECT_EQ (text ("__p.letterPixels ('letter-a')"), lit) << "the letter's flow holds while the mark moves";

    window->evaluate ("document.activeElement.blur(); document.querySelector ('#aboutp .about-link').focus(); "
                      "document.dispatchEvent (new KeyboardEvent ('keydown', { key: 'Escape', bubbles: true })); 0");
    EXPECT_FALSE (open());
    EXPECT_EQ (text ("document.querySelector ('.about-sheet').style.transform"), "translateX(0px)");
    EXPECT_FALSE (flag ("document.getElementById ('aboutp').contains (document.activeElement)"));
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return text ("__p.letterPixels ('letter-a')") != lit; })) << "the flow moves again";

    // A press on the scrim outside the panel closes it; one on the panel does not.
    window->evaluate ("document.querySelector ('.quv-bar-name').click(); "
                      "document.getElementById ('aboutp').dispatchEvent (new PointerEvent ('pointerdown', { bubbles: true })); 0");
    EXPECT_TRUE (open());
    window->evaluate ("document.getElementById ('about').dispatchEvent (new PointerEvent ('pointerdown', { bubbles: true })); 0");
    EXPECT_FALSE (open());
    window->evaluate ("document.querySelector ('.quv-bar-name').click(); document.querySelector ('#aboutp > .btn').click(); 0");
    EXPECT_FALSE (open());
}

// The link is a button that reaches the plug-in's function once; the plug-in opens the address
// the link shows. The version is the kit state's.
TEST_F (PatchPageViewTest, AboutPanelsLinkOpensTheWebSiteAndItShowsTheVersion)
{
    juce::StringArray opened;
    const quv::Launcher::Replacement launcher ([&] (const juce::String& target) { opened.add (target); });
    const auto link = run ("((l) => [l.tagName, l.textContent, l.title, l.dataset.quvAction]) (document.querySelector ('.about-link'))");
    EXPECT_EQ (link, juce::JSON::parse ("[\"BUTTON\", \"" + velmo::window::websiteUrl + "\", \"opens in your browser\", \"velmo_open_website\"]"));
    EXPECT_EQ (text ("document.querySelectorAll ('#about a').length"), "0");

    window->evaluate ("document.querySelector ('.about-link').click(); 0");
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return ! opened.isEmpty(); }));
    fixtures::pumpFor (200);
    EXPECT_EQ (opened, juce::StringArray { velmo::window::websiteUrl });
    EXPECT_EQ (text ("location.href"), juce::WebBrowserComponent::getResourceProviderRoot());
    EXPECT_EQ (text ("document.querySelector ('.about-version').textContent"), "version " + window->call ("quv_kitState")["version"].toString());
    EXPECT_EQ (text ("document.querySelector ('.about-version').textContent"), "version 1.0.0");
}

// A refused delete is a kit message: it stands on the notice line as an error with "dismiss",
// and the toast stays hidden.
TEST_F (PatchPageViewTest, RefusedDeleteIsAnErrorOnTheNoticeLine)
{
    window->evaluate ("QUV.action ('quv_deletePreset', 'Init'); 0");
    const auto line = [] { return run ("[document.getElementById ('notice').hidden, document.getElementById ('ntext').textContent, "
                                       "document.getElementById ('ndis').hidden, document.getElementById ('notice').dataset.kind]"); };
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return line()[1].toString().startsWith ("error:"); }));
    EXPECT_EQ (line(), juce::JSON::parse (R"([false, "error: only user presets can be deleted.", false, "error"])"));
    EXPECT_EQ (text ("getComputedStyle (document.getElementById ('ntext')).color"), "rgb(255, 59, 92)");
    EXPECT_TRUE (flag ("[...document.querySelectorAll ('.quv-toast')].every ((t) => t.hidden || getComputedStyle (t).display === 'none')"));

    window->evaluate ("document.getElementById ('ndis').click(); 0");
    EXPECT_TRUE ((bool) line()[0]) << "dismiss clears the line";
}

// A failed patch's row names the patch and its reason gives way, ending in an ellipsis, at 100
// and 200 %: a short name shows whole, a 76-character one is cut short of its reason's first word,
// the name's pixels show on the screen, and the list never scrolls sideways. Screenshots:
// "patch-menu-failed-<zoom>" and "patch-menu-long-name-<zoom>".
TEST_F (PatchPageViewTest, FailedRowsNameTheirPatchAndTheReasonGivesWay)
{
    for (const auto& name : { failedName, brokenName })
        ASSERT_GE (failedSlot (name), 0);
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        for (const auto& name : { failedName, brokenName })
        {
            SCOPED_TRACE (name);
            const auto isLong = name == brokenName;
            const auto row = run (R"js((() => {
                __p.box ("pm-a").click();
                const list = __p.openList().querySelector (".quv-menu-list");
                const row = [...list.querySelectorAll (".quv-menu-item")].find ((r) => r.querySelector (".quv-menu-label").textContent === )js"
                                  + juce::JSON::toString (name) + R"js();
                list.scrollTop = row.offsetTop - 40;
                __p.reason = row.querySelector (".quv-menu-reason");
                const [label, reason] = [row.querySelector (".quv-menu-label"), __p.reason];
                const box = (e) => ((r) => [r.left, r.top, r.right, r.bottom]) (e.getBoundingClientRect());
                return { label: box (label), reason: box (reason), row: box (row), text: reason.textContent,
                         cut: [label.scrollWidth > label.clientWidth, reason.scrollWidth > reason.clientWidth],
                         across: list.scrollWidth - list.clientWidth };
            })())js");
            ASSERT_TRUE (window->waitForDrawing());
            EXPECT_TRUE (flag ("__p.reason.querySelector ('.quv-ellipsis') !== null")) << "the reason ends in the look's ellipsis";
            const auto shot = fixtures::grabWindow (window->editor());
            fixtures::saveArtefact (shot, (isLong ? "patch-menu-long-name-" : "patch-menu-failed-") + juce::String (zoom));
            window->evaluate ("__p.box ('pm-a').click(); 0");

            const auto edge = [&] (const char* part, int i) { return (double) row[part][i]; };
            EXPECT_TRUE (row["text"].toString().startsWith ("failed: ")) << row["text"].toString();
            EXPECT_EQ ((int) row["across"], 0) << "the list scrolls sideways";
            EXPECT_EQ ((bool) row["cut"][0], isLong) << "only the long name is cut";
            EXPECT_TRUE ((bool) row["cut"][1]) << "the reason gives way";
            EXPECT_GE (edge ("label", 0), edge ("row", 0));
            EXPECT_LE (edge ("reason", 2), edge ("row", 2));
            EXPECT_GE (edge ("reason", 2) - edge ("reason", 0), 40 * zoom / 100.0) << "the reason keeps its first word";
            EXPECT_GE (edge ("label", 2) - edge ("label", 0), (isLong ? 150 : 100) * zoom / 100.0);

            // The name's pixels: its box holds more than the row's ground.
            int inked = 0;
            for (int y = (int) edge ("label", 1); y < (int) edge ("label", 3); ++y)
                for (int x = (int) edge ("label", 0); x < (int) edge ("label", 2); ++x)
                    inked += shot.getPixelAt (x, y) != juce::Colour (0xff1e0a2e) ? 1 : 0;
            EXPECT_GT (inked, 40 * zoom / 100) << "the name shows";
        }
    }
    EXPECT_TRUE (window->zoomTo (100));
}

// The dots that end a cut text, read from the screen in an area of one ground colour: the last
// three runs of columns that hold anything else. Each is one square of cell x cell screen pixels
// of one colour (`ink` when given), all three alike and evenly spaced; an ellipsis between screen
// pixels is wider than that or blended into the ground. What is wrong, or nothing.
juce::String crispEllipsisFault (const juce::Image& shot, juce::Rectangle<int> area, juce::Colour ground, int cell,
                                 std::optional<juce::Colour> ink)
{
    const auto runs = fixtures::inkRuns (shot, area, ground);
    if (runs.size() < 4)
        return "only " + juce::String ((int) runs.size()) + " runs of ink";
    juce::String fault;
    std::vector<int> lefts;
    for (auto run = runs.end() - 3; run != runs.end(); ++run)
    {
        const auto [first, last] = *run;
        lefts.push_back (first);
        if (last - first + 1 != cell)
            fault << "a dot " << (last - first + 1) << " wide at x " << first << "; ";
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = first; x <= last; ++x)
                if (const auto colour = shot.getPixelAt (x, y); colour != ground)
                {
                    if (! ink.has_value())
                        ink = colour;
                    if (colour != *ink)
                        fault << colour.toDisplayString (false) << " at " << x << ", " << y << "; ";
                }
    }
    if (lefts[1] - lefts[0] != lefts[2] - lefts[1])
        fault << "dots at " << lefts[0] << ", " << lefts[1] << ", " << lefts[2];
    return fault;
}

// A cut text ends in three crisp dots in its own colour wherever the cut falls, at 100, 150 and
// 200 %: the display's caption, a failed row's reason and a long (dimmed) name in the patch list.
// Screenshots: "ellipsis-<zoom>".
TEST_F (PatchPageViewTest, CutTextsEndInThreeCrispDots)
{
    const auto broken = failedSlot (brokenName);
    failedSlot();
    pickFromOutside (0, slotOf (quotingName)); // a name that leaves the reading too long for the caption
    const auto screen = juce::Colour (0xff1e0a2e);
    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto parts = run (R"js((() => {
            __p.box ("pm-a").click();
            const list = __p.openList().querySelector (".quv-menu-list");
            const row = list.querySelectorAll (".quv-menu-item")[)js" + juce::String (broken) + R"js(];
            list.scrollTop = row.offsetTop - 40;
            const box = (e) => ((r) => [Math.floor (r.left), Math.floor (r.top), Math.ceil (r.right), Math.ceil (r.bottom)]) (e.getBoundingClientRect());
            return { label: box (row.querySelector (".quv-menu-label")), reason: box (row.querySelector (".quv-menu-reason")),
                     caption: box (document.getElementById ("capr")) };
        })())js");
        ASSERT_TRUE (window->waitForDrawing());
        const auto shot = fixtures::grabWindow (window->editor());
        fixtures::saveArtefact (shot, "ellipsis-" + juce::String (zoom));
        window->evaluate ("__p.box ('pm-a').click(); 0");

        const auto cell = zoom == 100 ? 1 : 2;
        const auto area = [&] (const char* part) {
            const auto& b = parts[part];
            return juce::Rectangle<int>::leftTopRightBottom (b[0], b[1], b[2], b[3]);
        };
        EXPECT_EQ (crispEllipsisFault (shot, area ("caption"), screen, cell, juce::Colour (0xff3dffb0)), "") << "the caption";
        EXPECT_EQ (crispEllipsisFault (shot, area ("reason"), screen, cell, juce::Colour (0xffff3b5c)), "") << "the failed reason";
        EXPECT_EQ (crispEllipsisFault (shot, area ("label"), screen, cell, std::nullopt), "") << "the dimmed name";
    }
    EXPECT_TRUE (window->zoomTo (100));
}

// The name artwork stands clear of the maker's mark: in every frame of the sheet nothing is drawn
// within 4 design pixels of the artwork's box, and on the screen at 100 and 200 % that band holds
// only the panel's ground.
TEST_F (PatchPageViewTest, AboutPanelsNameStandsClearOfTheMark)
{
    constexpr int margin = 4;
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        window->evaluate ("document.querySelector ('.quv-bar-name').click(); 0");
        const auto seen = run (R"js((() => {
            const margin = )js" + juce::String (margin) + R"js(;
            const zoom = document.body.getBoundingClientRect().width / document.body.offsetWidth;
            const [mark, name] = [".about-mark", "#about-name"].map ((s) => document.querySelector (s).getBoundingClientRect());
            // The band around the name, in the mark's design pixels, over every frame of the sheet.
            const sheet = document.querySelector (".about-sheet");
            const canvas = document.createElement ("canvas");
            [canvas.width, canvas.height] = [sheet.naturalWidth, sheet.naturalHeight];
            const context = canvas.getContext ("2d");
            context.drawImage (sheet, 0, 0);
            const pixels = context.getImageData (0, 0, canvas.width, canvas.height).data;
            const [left, top, right, bottom] = [name.left - mark.left, name.top - mark.top, name.right - mark.left, name.bottom - mark.top].map ((v) => v / zoom);
            const drawn = [];
            for (let frame = 0; frame < 12; frame++) {
              let count = 0;
              for (let y = Math.max (0, top - margin); y < Math.min (160, bottom + margin); y++)
                for (let x = Math.max (0, left - margin); x < Math.min (160, right + margin); x++)
                  if (!(x >= left && x < right && y >= top && y < bottom) && pixels[4 * (y * canvas.width + 160 * frame + x) + 3] > 0)
                    count++;
              drawn.push (count);
            }
            return { drawn, name: [name.left, name.top, name.right, name.bottom], near: [left, top] };
        })())js");
        EXPECT_EQ (juce::JSON::toString (seen["drawn"], true), "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]");
        EXPECT_LT ((double) seen["near"][1], 160.0) << "the band meets the mark's window";

        ASSERT_TRUE (window->waitForDrawing());
        const auto shot = fixtures::grabWindow (window->editor());
        window->evaluate ("document.querySelector ('#aboutp > .btn').click(); 0");
        const juce::Rectangle<int> name { juce::Point<int> ((int) seen["name"][0], (int) seen["name"][1]),
                                          juce::Point<int> ((int) seen["name"][2], (int) seen["name"][3]) };
        const auto band = name.expanded (margin * zoom / 100);
        int wrong = 0;
        for (int y = band.getY(); y < band.getBottom(); ++y)
            for (int x = band.getX(); x < band.getRight(); ++x)
                if (! name.contains (x, y) && shot.getPixelAt (x, y) != juce::Colour (0xff1e0a2e))
                    ++wrong;
        EXPECT_EQ (wrong, 0);
    }
    EXPECT_TRUE (window->zoomTo (100));
}

// For the eye: both menus open, a notice, the about panel at 100 and 200 %.
TEST_F (PatchPageViewTest, Screenshots)
{
    pickFromOutside (1, slotOf ("dusk"));
    pickFromOutside (0, slotOf (failedName) - 1);
    for (const auto* id : { "pm-a", "pm-b" })
    {
        window->evaluate (juce::String ("__p.box ('") + id + "').click(); 0");
        ASSERT_TRUE (window->waitForDrawing());
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), juce::String ("patch-menu-") + id);
        window->evaluate (juce::String ("__p.box ('") + id + "').click(); 0");
    }
    window->evaluate ("QUV.action ('quv_deletePreset', 'Init'); 0");
    ASSERT_TRUE (fixtures::pumpUntil ([] { return flag ("document.getElementById ('notice').dataset.kind === 'error' && ! document.getElementById ('notice').hidden"); }));
    ASSERT_TRUE (window->waitForDrawing());
    fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "notice-error");
    window->evaluate ("document.getElementById ('ndis').click(); 0");

    for (const int zoom : { 100, 200 })
    {
        ASSERT_TRUE (window->zoomTo (zoom));
        window->evaluate ("document.querySelector ('.quv-bar-name').click(); 0");
        ASSERT_TRUE (window->waitForDrawing());
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "about-" + juce::String (zoom));
        window->evaluate ("document.querySelector ('#aboutp > .btn').click(); 0");
    }
    EXPECT_TRUE (window->zoomTo (100));
}
} // namespace
