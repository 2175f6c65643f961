/*
 * Checks the panels from both ends: values set on the processor have to show as text in the page,
 * and input dispatched in the page has to arrive as parameter changes, undo steps and a followed
 * view. Scripts run through page(), which also lets the editor handle what they sent; structured
 * answers come back as JSON text. One page and one processor serve the whole suite, so the set-up
 * before a test brings back the default values and an empty undo history. Tabs, followed view and
 * zoom carry over from one test to the next, which is why tests pick a starting view or page and
 * put the zoom back to 100.
 */
#include "PageSuite.h"
#include "Screenshot.h"

#include <DemoPatches.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

// The plug-in's panels in the real editor's web view, with the real processor behind them: the
// 38 bound controls, the tabs, the followed view, the sync swaps and the panels' geometry.
namespace
{
using fixtures::EditorWindow;

// The page's side of the tests: the followed view as the window marks it, rectangles in design
// pixels of the window, and dispatched input.
const char* const pageHelpers = R"js(
window.__p = window.__p || (() => {
  const p = {};
  const $ = (id) => document.getElementById (id);
  p.scale = () => document.body.getBoundingClientRect().width / document.body.offsetWidth || 1;
  p.view = () => {
    const panel = document.querySelector (".followed");
    if (! panel) return null;
    return panel.id === "p-filter" ? panel.querySelector (".page:not([hidden])").dataset.view : panel.dataset.view;
  };
  p.rect = (element) => {
    const win = $("win").getBoundingClientRect(), box = element.getBoundingClientRect();
    return [box.left - win.left, box.top - win.top, box.width, box.height];
  };
  p.pointer = (element, type, more) => {
    const box = element.getBoundingClientRect();
    element.dispatchEvent (new PointerEvent (type, { bubbles: true, cancelable: true, button: 0, buttons: 1, pointerId: 1,
      isPrimary: true, clientX: box.left + box.width / 2, clientY: box.top + box.height / 2, ...more }));
  };
  p.press = (element) => { p.pointer (element, "pointerdown"); p.pointer (element, "pointerup"); element.click(); };
  p.key = (element, key) => element.dispatchEvent (new KeyboardEvent ("keydown", { bubbles: true, cancelable: true, key }));
  p.tab = (panel, name) => p.press (document.querySelector ("#" + panel + " .tab[data-tab='" + name + "']"));
  p.current = (panel) => document.querySelector ("#" + panel + " .tab.current").dataset.tab;
  return p;
})();
0)js";

// The bound controls are found by ids made from parameter ids, "k-cutoff" for the knob of "cutoff"
// for instance, so renaming a parameter or an element breaks the helpers here as well as the
// tests.
class PanelsViewTest : public fixtures::PageSuite<PanelsViewTest>
{
protected:
    // Hides the base's function of the same name, so the page opens over the demo patches instead
    // of an empty folder. If installing them fails, openPage() stops early, `ready` stays false
    // and the tests fail in SetUp. No prepare function is given: these tests move parameters and
    // need no audio.
    static void SetUpTestSuite() { openPage (velmo::tools::installDemoPatches); }

    // The order matters: defaults first, then time for the page to hear of them, then the helpers,
    // and the history last, so that nothing done here is left as an undo step for the test to
    // find.
    void SetUp() override
    {
        // An ASSERT in the base leaves just the base's function, so the failure is asked for here.
        // Without the return, the lines below would use a processor or window that may not exist.
        PageSuite::SetUp();
        if (HasFatalFailure())
            return;
        for (auto* p : processor->getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        fixtures::pumpFor (100);
        // Sent before each test because a page loaded anew has no __p; on a page that has it, the
        // script keeps the old object. Its closing 0 is the answer, since an object full of
        // functions couldn't cross.
        page (pageHelpers);
        processor->kit.history.clear();
    }

    // A script's JSON text, parsed.
    static juce::var json (const juce::String& script) { return juce::JSON::parse (page ("JSON.stringify (" + script + ")").toString()); }

    // String() turns the null of "no panel is followed" into the text "null", so the tests compare
    // text in that case too.
    static juce::String view() { return page ("String (__p.view())").toString(); }

    // A rectangle in the window's design pixels, measured as drawn (so at a zoom it is scaled).
    static juce::Rectangle<double> rectOf (const juce::String& selector)
    {
        // The selector goes between double quotes, so it may hold single quotes but no double
        // ones. An element that isn't displayed measures 0 by 0, and its rectangle is empty; the
        // tests use that to tell hidden from shown. A selector that finds nothing makes the helper
        // throw: page() fails the test, and the unparsed answer gives an empty rectangle here.
        const auto box = json ("__p.rect (document.querySelector (\"" + selector + "\"))");
        return box.size() == 4 ? juce::Rectangle<double> (box[0], box[1], box[2], box[3]) : juce::Rectangle<double>();
    }

    // Every parameter's normalised value.
    static std::map<juce::String, float> values()
    {
        // Keyed by id, so two snapshots can be compared as a whole or parameter by parameter. A
        // parameter that isn't a ranged one has no id to ask for here and is left out.
        std::map<juce::String, float> all;
        for (auto* p : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                all[ranged->getParameterID()] = ranged->getValue();
        return all;
    }

    // Asks the page itself, so the tests that go through the two division menus can pass over them
    // when the look has no drop-down.
    static bool hasDropdown() { return page ("typeof QUV.dropdown === 'function'").equals (true); }
};

// The text each control shows, by parameter id.
juce::String textScriptOf (const juce::String& id)
{
    // The eight controls that aren't knobs. The stepper keeps its text in an input's value; the
    // others show it in an element's text. Both can be read on a hidden page too, so no tab has to
    // be opened first.
    static const std::map<juce::String, juce::String> others {
        { "balance", "document.querySelector ('#sl-balance .quv-value').textContent" },
        { "b_pitch", "document.querySelector ('#st-pitch input').value" },
        { "slope", "document.getElementById ('v-slope').textContent" },
        { "lfo_shape", "document.querySelector ('#ch-lfo_shape .quv-on').textContent" },
        { "delay_div", "document.querySelector ('#division .quv-menu-shown').textContent" },
        { "lfo_div", "document.querySelector ('#ldivision .quv-menu-shown').textContent" },
        { "delay_sync", "document.getElementById ('w-delay_sync').textContent" },
        { "lfo_sync", "document.getElementById ('w-lfo_sync').textContent" },
    };
    const auto other = others.find (id);
    // An id missing from the table is taken for a knob: "cutoff" gives "#k-cutoff .quv-value". A
    // new control of another kind therefore needs a row above, or its script finds no element.
    return other != others.end() ? other->second : "document.querySelector ('#k-" + id + " .quv-value').textContent";
}

bool isDropdown (const juce::String& id) { return id == "delay_div" || id == "lfo_div"; }

// A value set from the host shows its exact text on its control: values on the formats' edges.
// (The float nearest 9.995 Hz lies just below it, so the LFO rate still reads with 2 decimals.)
TEST_F (PanelsViewTest, HostValuesShowTheirExactTextOnEveryControl)
{
    // The values sit where rounding changes the unit or the digits. 999.4 ms stays "999 ms", but
    // 999.6 Hz would round to 1000 and so reads "1.00 khz"; 1500 ms has two decimals as "1.50 s",
    // 12000 ms one as "12.0 s"; -0.003 and -0.04 round to zero and lose their minus sign. For the
    // menus and the LFO shape the value is the index of the choice, so 0 is "1/32" and 13 is
    // "8/1".
    const std::vector<std::tuple<juce::String, float, juce::String>> cases {
        { "start_a", 12.34f, "12.3 %" },        { "start_b", 99.96f, "100.0 %" },      { "cutoff", 999.6f, "1.00 khz" },
        { "resonance", 0.125f, "0.13" },        { "filter_env", -0.003f, "0.00 oct" }, { "drive", 23.96f, "24.0 db" },
        { "keytrack", 99.5f, "100 %" },         { "attack", 999.4f, "999 ms" },        { "release", 1500.0f, "1.50 s" },
        { "delay_time", 1999.0f, "2.00 s" },    { "delay_feedback", 35.0f, "35 %" },   { "delay_tone", 9994.0f, "9.99 khz" },
        { "delay_mix", 0.4f, "0 %" },           { "rev_size", 81.3f, "81.3" },         { "rev_decay", 8.6f, "8.60 s" },
        { "rev_damping", 0.7f, "0.70" },        { "rev_predelay", 249.6f, "250 ms" },  { "rev_lowcut", 999.5f, "1.00 khz" },
        { "rev_mix", 50.0f, "50 %" },           { "output", -0.04f, "0.0 db" },        { "loop_start_a", 20.0f, "20.0 %" },
        { "loop_start_b", 0.04f, "0.0 %" },     { "loop_end_a", 95.0f, "95.0 %" },     { "loop_end_b", 33.333f, "33.3 %" },
        { "xfade_a", 10.0f, "10.0 %" },         { "xfade_b", 0.0f, "0.0 %" },          { "filter_decay", 12000.0f, "12.0 s" },
        { "filter_attack", 0.0f, "0 ms" },      { "lfo_rate", 9.995f, "9.99 hz" },     { "lfo_depth", 0.004f, "0.00 oct" },
        { "balance", -33.333f, "-33 %" },       { "b_pitch", 5.0f, "+5 st" },          { "slope", 0.0f, "12 db/oct" },
        { "lfo_shape", 1.0f, "triangle" },      { "delay_div", 0.0f, "1/32" },         { "lfo_div", 13.0f, "8/1" },
        { "delay_sync", 1.0f, "on" },           { "lfo_sync", 1.0f, "on" },
    };
    // 30 knobs and the 8 controls of textScriptOf(). A row lost from the table would otherwise go
    // unnoticed, as the loop tests what the table holds and no more.
    ASSERT_EQ (cases.size(), 38u);

    const bool dropdowns = hasDropdown();
    for (const auto& [id, value, text] : cases)
    {
        SCOPED_TRACE (id);
        if (isDropdown (id) && ! dropdowns)
            continue; // the look's drop-down is not on this branch yet
        // The plain value is turned into the normalised one on the way in, so the text shown is
        // that of the value after the trip through 0 to 1.
        setPlain (id, value);
        const auto script = textScriptOf (id);
        // The new value reaches the page through the message loop, so the text is polled. The
        // plain evaluate() is enough for this, as reading sends nothing the editor would have to
        // handle. The text in the failure message is read afresh, after the wait has run out.
        EXPECT_TRUE (fixtures::pumpUntil ([&] { return window->evaluate (script).toString() == text; }))
            << "shows \"" << window->evaluate (script).toString() << "\"";
    }
}

// A touch on each control moves exactly its parameter, as one undo step; every control of the
// window carries its parameter id where the followed view looks for it.
TEST_F (PanelsViewTest, ATouchMovesExactlyThatParameterAsOneUndoStep)
{
    // The braces stand for the parameter id and are filled in for each knob found in the page.
    const juce::String knob = "__p.key (document.querySelector ('#k-{} svg'), 'ArrowUp')";
    // Each script has to change the value, or the test below would see no move: the choices and
    // menus take the first option that isn't the current one. For a menu, the first press opens
    // the list and the second goes to the list that isn't hidden. Events are dispatched straight
    // to the elements, so they arrive on hidden tabs as well.
    const std::vector<std::pair<juce::String, juce::String>> touches {
        { "balance", "__p.key (document.querySelector ('#sl-balance .quv-slider-track'), 'ArrowUp')" },
        { "b_pitch", "__p.pointer (document.querySelector ('#st-pitch button'), 'pointerdown'); "
                     "__p.pointer (document.querySelector ('#st-pitch button'), 'pointerup')" },
        { "slope", "document.querySelector ('#ch-slope .quv-choice-row button:not(.quv-on)').click()" },
        { "lfo_shape", "document.querySelector ('#ch-lfo_shape .quv-choice-row button:not(.quv-on)').click()" },
        { "delay_sync", "document.getElementById ('tg-delay_sync').click()" },
        { "lfo_sync", "document.getElementById ('tg-lfo_sync').click()" },
        { "delay_div", "__p.press (document.querySelector ('#division .quv-menu-box')); "
                       "__p.press (document.querySelector ('.quv-dropdown-list:not([hidden]) .quv-menu-item:not(.quv-on)'))" },
        { "lfo_div", "__p.press (document.querySelector ('#ldivision .quv-menu-box')); "
                     "__p.press (document.querySelector ('.quv-dropdown-list:not([hidden]) .quv-menu-item:not(.quv-on)'))" },
    };
    // The knobs are taken from the page, not from a list here: "k-drive" loses its first two
    // characters and gives "drive". With the eight touches above they make the 38 controls; a knob
    // added to the page is touched too, but the count has to be raised.
    const auto knobs = json ("[...document.querySelectorAll ('[id^=\"k-\"]')].map ((e) => e.id.slice (2))");
    ASSERT_EQ (knobs.size(), 30);
    std::vector<std::pair<juce::String, juce::String>> all (touches);
    for (const auto& id : *knobs.getArray())
        all.emplace_back (id.toString(), knob.replace ("{}", id.toString()));

    const bool dropdowns = hasDropdown();
    for (const auto& [id, script] : all)
    {
        SCOPED_TRACE (id);
        if (isDropdown (id) && ! dropdowns)
            continue;
        // A knob whose default is its highest value couldn't go up, and ArrowUp would change
        // nothing. From the middle there is room. Discrete parameters keep their value, since
        // their scripts step or pick another option.
        if (! parameter (id).isDiscrete())
            parameter (id).setValueNotifyingHost (0.5f);
        // Lets the page hear of the new value before the key steps from it. The history is cleared
        // after that, so the move to the middle can't count as a step of its own.
        fixtures::pumpFor (30);
        processor->kit.history.clear();
        EXPECT_EQ (page ("document.querySelectorAll ('#win [data-quv-param=\"" + id + "\"]').length").toString(), "1");

        // Taken after the waiting and right before the touch, so a difference between the two
        // snapshots comes from the touch.
        const auto before = values();
        page (script + "; 0");
        fixtures::pumpFor (50);
        const auto after = values();
        // Checks both directions at once: the touched parameter must differ and the others must
        // not. Touching "cutoff" fails if "cutoff" stands still, and just as much if "resonance"
        // moves with it. The values are compared exactly, so even the smallest drift counts as a
        // move.
        for (const auto& [other, value] : after)
            EXPECT_EQ (value != before.at (other), other == id) << other;

        // The undo also puts the parameter back for the rounds that follow, so a sync switch
        // turned on here is off again when the division menus are touched.
        auto& history = processor->kit.history;
        ASSERT_TRUE (history.canUndo());
        history.undo();
        EXPECT_FLOAT_EQ (parameter (id).getValue(), before.at (id));
        EXPECT_FALSE (history.canUndo());
    }
}

// Turning the reverb's decay follows "reverb" and fills that tab; the output knob and the balance
// slider leave the view; a preset load, undo or randomize that changes the cutoff keeps a layer
// view.
TEST_F (PanelsViewTest, TouchesFollowTheirPanelAndChangesWithoutAHandDoNot)
{
    // The tab comes first and the patch row of layer a second, so "reverb" is the current tab
    // while the view is "a". A later change to "reverb" can then come from the knob alone, not
    // from opening the tab.
    page ("__p.tab ('fx', 'reverb'); __p.press (document.querySelector ('#p-a .patch-row')); 0");
    ASSERT_EQ (view(), "a");
    EXPECT_EQ (page ("__p.current ('fx')").toString(), "reverb");

    page ("__p.key (document.querySelector ('#k-rev_decay svg'), 'ArrowUp'); 0");
    EXPECT_EQ (view(), "reverb");
    // Text, colour and the followed mark are read in one script, so all three belong to the same
    // moment. The colour is compared in the form getComputedStyle() gives it.
    const auto reverbTab = json ("(() => { const label = document.querySelector ('#fx .tab.current > span');"
                                 " return [label.textContent, getComputedStyle (label).backgroundColor, "
                                 "document.getElementById ('fx').classList.contains ('followed')]; })()");
    EXPECT_EQ (reverbTab[0].toString(), "reverb");
    EXPECT_EQ (reverbTab[1].toString(), "rgb(143, 0, 255)");
    EXPECT_TRUE ((bool) reverbTab[2]);

    page ("__p.key (document.querySelector ('#k-output svg'), 'ArrowUp'); "
          "__p.pointer (document.querySelector ('#sl-balance .quv-slider-track'), 'pointerdown');"
          "__p.pointer (document.querySelector ('#sl-balance .quv-slider-track'), 'pointerup'); 0");
    EXPECT_EQ (view(), "reverb") << "the output and the balance name no view";

    // A layer view is needed as the start: a cutoff change taken for a touch would show as
    // "filter" instead of "b".
    page ("__p.press (document.querySelector ('#p-b .letter')); 0");
    ASSERT_EQ (view(), "b");
    const float cutoff = plain ("cutoff");
    const auto& manager = processor->kit.manager;
    juce::String preset;
    // Looks for the first factory preset that stores a cutoff below 20000. One without a cutoff,
    // or with a higher one, might leave the parameter where it is, and the unchanged view would
    // then prove nothing. Infos and presets are read with the same index, so both lists have to
    // keep the same order.
    for (size_t i = 0; i < manager.factoryInfos.size() && preset.isEmpty(); ++i)
        if (manager.factoryPresets[i].values.count ("cutoff") > 0 && manager.factoryPresets[i].values.at ("cutoff") < 20000.0f)
            preset = manager.factoryInfos[i].name;
    ASSERT_TRUE (preset.isNotEmpty());
    // The three calls go to the native functions directly, so no control is touched. The undo
    // takes back the randomize and leaves the preset's values, which is why the cutoff still has
    // to differ from the one noted before.
    window->call ("quv_loadPreset", "[\"" + preset + "\"]");
    window->call ("velmo_randomize");
    window->call ("quv_undo");
    // Without this wait the page might not have heard of the changes yet, and the view would be
    // the old one for the wrong reason.
    fixtures::pumpFor (100);
    EXPECT_NE (plain ("cutoff"), cutoff) << "the preset was meant to move the cutoff";
    EXPECT_EQ (view(), "b");
}

// Layer b's "loop" tab shows view "b" and its three loop knobs; the letter and the patch menu keep
// their rectangles. A title bar follows its panel.
TEST_F (PanelsViewTest, LoopTabFollowsItsLayerAndMovesOnlyTheKnobs)
{
    // Starts from another panel's view, so that "b" can come from the press on the loop tab alone.
    // The two rectangles are measured on the main tab, for comparison with the loop tab.
    page ("__p.press (document.querySelector ('#p-amp .title')); 0");
    ASSERT_EQ (view(), "amp");
    const auto letter = rectOf ("#letter-b"), menu = rectOf ("#pm-b");

    page ("__p.tab ('p-b', 'loop'); 0");
    EXPECT_EQ (view(), "b");
    EXPECT_EQ (rectOf ("#letter-b"), letter);
    EXPECT_EQ (rectOf ("#pm-b"), menu);
    for (const auto* id : { "#k-loop_start_b", "#k-loop_end_b", "#k-xfade_b" })
        EXPECT_FALSE (rectOf (id).isEmpty()) << id;
    // The main tab's own controls must be gone, not merely covered: a hidden element has no size
    // and gives an empty rectangle.
    EXPECT_TRUE (rectOf ("#k-start_b").isEmpty());
    EXPECT_TRUE (rectOf ("#st-pitch").isEmpty());
    page ("__p.tab ('p-b', 'main'); 0");

    // Each filter tab names its own view; the delay and reverb panel its tab's.
    for (const auto& [tab, expected] : std::vector<std::pair<const char*, const char*>> { { "env", "fenv" }, { "lfo", "flfo" }, { "filter", "filter" } })
    {
        // "filter" comes last in the list, so the panel is back on its first page when the loop
        // ends.
        page (juce::String ("__p.tab ('p-filter', '") + tab + "'); 0");
        EXPECT_EQ (view(), expected);
    }
    page ("__p.tab ('fx', 'delay'); 0");
    EXPECT_EQ (view(), "delay");
}

// With "delay_sync" on, the division box and "on" stand in the time knob's cell; turning sync off
// brings the knob back to the same rectangle. The same for the LFO's rate.
TEST_F (PanelsViewTest, SyncSwapsTheDivisionBoxIntoTheKnobsCell)
{
    // Elements on a hidden tab have no rectangle, so the LFO's page has to be open for its half of
    // the test. The delay's half needs the delay page to be current in its panel.
    page ("__p.tab ('p-filter', 'lfo'); 0");
    for (const auto& [sync, knob, box] : std::vector<std::tuple<const char*, const char*, const char*>> {
             { "delay_sync", "#k-delay_time", "#division" }, { "lfo_sync", "#k-lfo_rate", "#ldivision" } })
    {
        SCOPED_TRACE (sync);
        // Both are measured with sync off: the knob's rectangle is the yardstick for the box and
        // for the knob's return, and the division cell beside it is still hidden and so empty.
        const auto knobRect = rectOf (knob), cell = rectOf (juce::String (knob) + " ~ .division");
        EXPECT_EQ (page (juce::String ("document.getElementById ('w-") + sync + "').textContent").toString(), "off");
        EXPECT_TRUE (cell.isEmpty());

        page (juce::String ("document.getElementById ('tg-") + sync + "').click(); 0");
        EXPECT_EQ (page (juce::String ("document.getElementById ('w-") + sync + "').textContent").toString(), "on")
            << "redrawn at once after the click";
        EXPECT_TRUE (rectOf (knob).isEmpty());
        const auto division = rectOf (box);
        // The box has another size than the knob's element, so the centres are compared rather
        // than the left edges.
        EXPECT_EQ (division.getCentreX(), knobRect.getCentreX());
        EXPECT_EQ (division.getWidth(), 64.0);

        // Turned off from the host's side this time, so the page hears of it later and the knob is
        // waited for. The click above is checked without such a wait.
        setPlain (sync, 0.0f);
        EXPECT_TRUE (fixtures::pumpUntil ([&] { return ! rectOf (knob).isEmpty(); }));
        EXPECT_EQ (rectOf (knob), knobRect);
        EXPECT_EQ (page (juce::String ("document.getElementById ('w-") + sync + "').textContent").toString(), "off");
    }
    page ("__p.tab ('p-filter', 'filter'); 0");
}

// The panels' geometry in design pixels at 100 %, and the same scaled at 150 and 200 %.
TEST_F (PanelsViewTest, ElementsLieWhereThePanelGeometryPutsThem)
{
    using R = juce::Rectangle<double>;
    // One row of the table: which page to open, which element to measure and where it has to lie
    // at 100 %. Top and height are checked in each row; with a width of 0 the left edge is still
    // checked unless it is 0 too, as for the tabs that aren't current.
    struct Place
    {
        const char* tabs; // a script that shows the page holding the element
        const char* selector;
        R rect;
    };
    // The loop below compares these pointers, not the texts behind them, to see whether the page
    // has to change. Rows should use these names, and rows for the same page should stand
    // together, to save tab switches.
    const char* const first = "";
    const char* const loop = "__p.tab ('p-b', 'loop'); __p.tab ('p-a', 'loop');";
    const char* const env = "__p.tab ('p-filter', 'env');";
    const char* const lfo = "__p.tab ('p-filter', 'lfo');";
    const char* const reverb = "__p.tab ('fx', 'reverb');";
    // Layer b's panel lies 304 below layer a's, so their shared elements differ by that much: the
    // start knob's disc is at 136 and 440, the letter at 140 and 444. The loop knobs stand 56
    // apart, at 142, 198 and 254.
    const std::vector<Place> places {
        // Tab bars: tabs from 8 in, the current one 24 tall, the others 22 and 2 lower.
        { first, "#p-a .tab.current", { 24, 64, 0, 24 } },   { first, "#p-a .tab:not(.current)", { 0, 66, 0, 22 } },
        { first, "#fx .tab.current", { 328, 400, 0, 24 } },  { first, "#p-filter .tab.current", { 328, 248, 0, 24 } },
        // Layer panels: the patch row, the letter, the start knob, the pitch stepper and its name.
        { first, "#pm-a", { 26, 96, 276, 24 } },             { first, "#letter-a", { 50, 140, 64, 80 } },
        { first, "#k-start_a .quv-knob-disc", { 142, 136, 64, 64 } },
        { first, "#pm-b", { 26, 400, 276, 24 } },            { first, "#letter-b", { 50, 444, 64, 80 } },
        { first, "#k-start_b .quv-knob-disc", { 142, 440, 64, 64 } },
        { first, "#st-pitch", { 218, 432, 56, 80 } },        { first, "#p-b .pitch > .name", { 210, 520, 72, 16 } },
        { loop, "#k-loop_start_a .quv-knob-disc", { 142, 148, 40, 40 } },
        { loop, "#k-loop_end_a .quv-knob-disc", { 198, 148, 40, 40 } },
        { loop, "#k-xfade_b .quv-knob-disc", { 254, 452, 40, 40 } },
        // Layer mix.
        { first, "#bal-ea", { 26, 292, 16, 20 } },           { first, "#sl-balance", { 50, 286, 228, 56 } },
        { first, "#sl-balance .quv-slider-track", { 50, 298, 228, 8 } },
        { first, "#bal-eb", { 286, 292, 16, 20 } },
        // Filter pages.
        { first, "#k-cutoff .quv-knob-disc", { 352, 288, 64, 64 } },
        { first, "#k-resonance .quv-knob-disc", { 424, 288, 64, 64 } },
        { first, ".filter-page > .rule", { 520, 300, 2, 40 } },
        { first, "#k-drive .quv-knob-disc", { 554, 300, 40, 40 } },
        { first, "#k-keytrack .quv-knob-disc", { 618, 300, 40, 40 } },
        { first, "#ch-slope .quv-choice-strip", { 678, 300, 48, 38 } },
        { first, "#k-cutoff .quv-label", { 0, 352, 0, 16 } },   { first, "#k-drive .quv-label", { 0, 352, 0, 16 } },
        { first, "#ch-slope ~ .name", { 670, 352, 64, 16 } },    { first, "#v-slope", { 670, 368, 64, 16 } },
        { env, "#k-filter_env .quv-knob-disc", { 436, 288, 64, 64 } },
        { env, "#k-filter_attack .quv-knob-disc", { 508, 288, 64, 64 } },
        { env, "#k-filter_decay .quv-knob-disc", { 580, 288, 64, 64 } },
        { lfo, "#k-lfo_rate .quv-knob-disc", { 380, 288, 64, 64 } },
        { lfo, "#k-lfo_depth .quv-knob-disc", { 452, 288, 64, 64 } },
        { lfo, ".lfo-page > .rule", { 552, 300, 2, 40 } },
        { lfo, "#tg-lfo_sync", { 594, 308, 44, 24 } },           { lfo, "#w-lfo_sync", { 584, 352, 64, 16 } },
        { lfo, "#ch-lfo_shape .quv-choice-strip", { 652, 300, 56, 38 } },
        // Amp and output.
        { first, "#k-attack .quv-knob-disc", { 776, 288, 64, 64 } },
        { first, "#k-release .quv-knob-disc", { 848, 288, 64, 64 } },
        { first, "#k-output .quv-knob-disc", { 812, 440, 64, 64 } },
        { first, "#k-output .quv-value", { 0, 520, 0, 16 } },
        // Delay and reverb pages.
        { first, "#k-delay_time .quv-knob-disc", { 342, 440, 64, 64 } },
        { first, "#k-delay_feedback .quv-knob-disc", { 414, 440, 64, 64 } },
        { first, ".delay-page > .r1", { 502, 452, 2, 40 } },     { first, ".delay-page > .r2", { 650, 452, 2, 40 } },
        { first, "#tg-delay_sync", { 532, 460, 44, 24 } },
        { first, "#k-delay_tone .quv-knob-disc", { 594, 452, 40, 40 } },
        { first, "#k-delay_mix .quv-knob-disc", { 684, 440, 64, 64 } },
        { reverb, "#k-rev_size .quv-knob-disc", { 334, 440, 64, 64 } },
        { reverb, "#k-rev_decay .quv-knob-disc", { 406, 440, 64, 64 } },
        { reverb, ".reverb-page > .r1", { 484, 452, 2, 40 } },   { reverb, ".reverb-page > .r2", { 666, 452, 2, 40 } },
        { reverb, "#k-rev_damping .quv-knob-disc", { 500, 452, 40, 40 } },
        { reverb, "#k-rev_predelay .quv-knob-disc", { 556, 452, 40, 40 } },
        { reverb, "#k-rev_lowcut .quv-knob-disc", { 612, 452, 40, 40 } },
        { reverb, "#k-rev_mix .quv-knob-disc", { 682, 440, 64, 64 } },
    };

    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        // At 150 % the cutoff's disc, { 352, 288, 64, 64 }, is expected at { 528, 432, 96, 96 }.
        // The factors 1, 1.5 and 2 and the whole numbers of the table have exact binary forms, so
        // the results can be compared without a tolerance.
        const double s = zoom / 100.0;
        // Null at the start of each zoom, so the first row opens its page whatever the round
        // before left.
        const char* shown = nullptr;
        for (const auto& place : places)
        {
            SCOPED_TRACE (place.selector);
            // All four tabbed panels go back to their first tab before the row's own script runs,
            // so a row for "env" doesn't find the layers still on "loop".
            if (place.tabs != shown)
                page (juce::String ("__p.tab ('p-a', 'main'); __p.tab ('p-b', 'main'); __p.tab ('p-filter', 'filter'); "
                                    "__p.tab ('fx', 'delay'); ") + place.tabs + " 0");
            shown = place.tabs;
            const auto got = rectOf (place.selector);
            // A width of 0 in the table: the element's width is its text's and is not checked.
            const auto expected = place.rect * s;
            EXPECT_EQ (got.getY(), expected.getY());
            EXPECT_EQ (got.getHeight(), expected.getHeight());
            if (place.rect.getWidth() > 0)
            {
                EXPECT_EQ (got.getX(), expected.getX());
                EXPECT_EQ (got.getWidth(), expected.getWidth());
            }
            else if (place.rect.getX() > 0)
                EXPECT_EQ (got.getX(), expected.getX());
        }
    }
    // Back to 100 % before the overlap is measured, since the 2 pixels below are unscaled, and for
    // the tests that follow.
    ASSERT_TRUE (zoomTo (100));
    // Tabs overlap by 2.
    const auto tabs = json ("[...document.querySelectorAll ('#p-filter .tab')].map ((t) => __p.rect (t))");
    // A first tab at 328 and 60 wide, for example, would put the next one at 328 + 60 - 2 = 386.
    for (int i = 1; i < tabs.size(); ++i)
        EXPECT_EQ ((double) tabs[i][0], (double) tabs[i - 1][0] + (double) tabs[i - 1][2] - 2.0);
}

// With the longest demo patch name on layer a and a 40-character preset current, at 100, 150 and
// 200 % and on every page: no visible text is cut (a text cut with the look's ellipsis shows only
// what fits), no two controls overlap and everything lies inside the window. Screenshots of the
// pages are saved.
TEST_F (PanelsViewTest, NothingIsCutOrOverlapsAtAnyZoom)
{
    const auto listed = window->call ("velmo_get_patches");
    // `longest` keeps the item's slot, not its place in the list, because the slot is what goes to
    // velmo_pick_patch. Of names with the same length the first wins; an empty list leaves -1 and
    // stops the test.
    int longest = -1, longestLength = 0;
    for (const auto& item : *listed["items"].getArray())
        if (item["name"].toString().length() > longestLength)
            longest = item["slot"], longestLength = item["name"].toString().length();
    ASSERT_GE (longest, 0);
    window->call ("velmo_pick_patch", "[0, " + juce::String (longest) + "]");
    const juce::String presetName = "Quiet Harbour at Dawn with Distant Bells";
    ASSERT_EQ (presetName.length(), 40);
    // A refused save answers with an "error" property. It stops the test here, as the long name
    // would otherwise not be on the page and its fit would go untested.
    ASSERT_FALSE (window->call ("quv_savePreset", "[\"" + presetName + "\"]").hasProperty ("error"));

    // Text is cut where an element that clips (overflow other than visible) holds text reaching past
    // its padding box; texts of different elements must not cover each other either.
    const char* const problems = R"js((() => {
        const win = document.getElementById ("win"), w = win.getBoundingClientRect();
        const shown = (e) => e.getClientRects().length > 0 && getComputedStyle (e).visibility === "visible";
        const all = [...win.querySelectorAll ("*")].filter (shown);
        const name = (e) => e.id || e.className || e.tagName;
        const out = [];
        const texts = [];
        for (const e of all) {
          const r = e.getBoundingClientRect();
          if (r.left < w.left - 0.01 || r.top < w.top - 0.01 || r.right > w.right + 0.01 || r.bottom > w.bottom + 0.01)
            out.push ("outside: " + name (e) + " " + [r.left - w.left, r.top - w.top, r.width, r.height].join (" "));
          const node = [...e.childNodes].find ((n) => n.nodeType === 3 && n.textContent.trim());
          if (! node) continue;
          const range = document.createRange();
          range.selectNodeContents (node);
          const t = range.getBoundingClientRect();
          // The text against the element itself and every ancestor that clips (overflow other than
          // visible).
          let seen = t;
          for (let a = e; a && a !== document.body; a = a.parentElement) {
            if (getComputedStyle (a).overflowX === "visible") continue;
            const box = a.getBoundingClientRect(), s = __p.scale();
            const inner = { left: box.left + a.clientLeft * s, top: box.top + a.clientTop * s };
            inner.right = inner.left + a.clientWidth * s;
            inner.bottom = inner.top + a.clientHeight * s;
            if (t.left < inner.left - 0.5 || t.right > inner.right + 0.5 || t.top < inner.top - 0.5 || t.bottom > inner.bottom + 0.5)
              out.push ("cut: " + name (e) + " " + e.textContent + " by " + name (a));
            seen = { left: Math.max (seen.left, inner.left), right: Math.min (seen.right, inner.right),
                     top: Math.max (seen.top, inner.top), bottom: Math.min (seen.bottom, inner.bottom) };
          }
          texts.push ([e, seen]);
        }
        const overlaps = (p, q, allowed) => Math.min (p.right, q.right) - Math.max (p.left, q.left) > allowed
                                          && Math.min (p.bottom, q.bottom) - Math.max (p.top, q.top) > 0.01;
        for (let i = 0; i < texts.length; ++i)
          for (let j = i + 1; j < texts.length; ++j)
            if (overlaps (texts[i][1], texts[j][1], 0.01))
              out.push ("texts overlap: " + name (texts[i][0]) + " / " + name (texts[j][0]));
        const controls = all.filter ((e) => e.matches ("[data-quv-param], .rule, .tab, .letter, .mix-letter"));
        for (let i = 0; i < controls.length; ++i)
          for (let j = i + 1; j < controls.length; ++j) {
            const [a, b] = [controls[i], controls[j]];
            if (a.contains (b) || b.contains (a)) continue;
            const tabs = a.matches (".tab") && b.matches (".tab");
            if (overlaps (a.getBoundingClientRect(), b.getBoundingClientRect(), tabs ? 2 * __p.scale() + 0.01 : 0.01))
              out.push ("overlap: " + name (a) + " / " + name (b));
          }
        return out;
    })())js";

    // The states build on each other: "lfo" names no tab for the layers, so they stay on the loop
    // pages that "second" opened. The label becomes part of the screenshot's name, such as
    // "panels-150-second".
    const std::vector<std::pair<const char*, const char*>> states {
        { "first", "__p.tab ('p-a', 'main'); __p.tab ('p-b', 'main'); __p.tab ('p-filter', 'filter'); __p.tab ('fx', 'delay');" },
        { "second", "__p.tab ('p-a', 'loop'); __p.tab ('p-b', 'loop'); __p.tab ('p-filter', 'env'); __p.tab ('fx', 'reverb');" },
        { "lfo", "__p.tab ('p-filter', 'lfo'); document.getElementById ('tg-delay_sync').click(); __p.tab ('fx', 'delay');" },
    };
    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        for (const auto& [label, script] : states)
        {
            SCOPED_TRACE (label);
            page (juce::String (script) + " 0");
            // The screenshot shows the window as drawn, so the new tabs have to be on screen
            // before it is taken.
            ASSERT_TRUE (window->waitForDrawing());
            // The script gives a list of problems, so "[]" means none, and a failure prints the
            // elements by name. Neighbouring tabs may overlap by their 2 design pixels, which at
            // 200 % allows 4.01; other controls get 0.01 for rounding. A control inside another
            // isn't counted as an overlap. The check doesn't stop the test, so the screenshot of a
            // faulty page is still saved.
            EXPECT_EQ (page (juce::String ("JSON.stringify (") + problems + ")").toString(), "[]");
            fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "panels-" + juce::String (zoom) + "-" + label);
        }
    }
    ASSERT_TRUE (zoomTo (100));
    // The preset manager belongs to the processor the suite shares, so the preset is taken out
    // again for the tests that follow.
    processor->kit.manager.deleteUserPreset (presetName);
}

// Randomize is one press and one undo step, and does not switch the display.
TEST_F (PanelsViewTest, RandomizeIsOnePressAndOneUndoStepAndKeepsTheView)
{
    if (! page ("document.querySelector ('[data-quv-action=\"velmo_randomize\"]') !== null").equals (true))
        GTEST_SKIP() << "the toolbar is not on this branch yet";
    // The page starts on view "a", so "b" also shows a display that was reset rather than
    // switched.
    page ("__p.press (document.querySelector ('#p-b .letter')); 0");
    ASSERT_EQ (view(), "b");
    const auto before = values();
    page ("__p.press (document.querySelector ('[data-quv-action=\"velmo_randomize\"]')); 0");
    // The press reaches the processor through the message loop. The whole snapshot is compared, as
    // which parameters move isn't known beforehand.
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return values() != before; }));
    EXPECT_EQ (view(), "b");
    auto& history = processor->kit.history;
    ASSERT_TRUE (history.canUndo());
    history.undo();
    // Compared exactly and for the whole snapshot: a parameter the undo forgot, or brought back
    // slightly off, fails here. As the history was empty before the press, nothing may be left to
    // undo after it.
    EXPECT_EQ (values(), before);
    EXPECT_FALSE (history.canUndo());
}

// Hiding and showing the editor gives a fresh page: it asks for its state again and starts on view
// "a" with the first tabs. (This platform's web view keeps a hidden page loaded, so the editor is
// closed and opened again, as hosts do when they hide a plug-in's window.)
TEST_F (PanelsViewTest, ShowingTheEditorAgainStartsAfresh)
{
    // Moves three panels off their first tabs, so a page that kept its state would be noticed. The
    // filter's tab is pressed last and therefore sets the view.
    page ("__p.tab ('fx', 'reverb'); __p.tab ('p-b', 'loop'); __p.tab ('p-filter', 'lfo'); 0");
    ASSERT_EQ (view(), "flfo");

    // Closed before the new one is made: assigning alone would build the second editor while the
    // first was still open on the same processor. The new window takes the place of the suite's
    // own, so the tear-down closes it as usual.
    window.reset();
    window = std::make_unique<EditorWindow> (*processor);
    ASSERT_TRUE (window->waitForPage() && fixtures::waitForPageReady (window->browser()));
    page (pageHelpers);

    EXPECT_EQ (view(), "a");
    // The expected list goes through json() as well, so two parsed arrays are compared, entry by
    // entry.
    EXPECT_EQ (json ("['p-a', 'p-b', 'p-filter', 'fx'].map (__p.current)"), json ("['main', 'main', 'filter', 'delay']"));
    // Marks belong to one loaded document, so a single one shows that this page marked itself
    // ready once and carries none from the page before.
    EXPECT_EQ (page ("performance.getEntriesByName ('velmo-ready').length").toString(), "1");
}
} // namespace
