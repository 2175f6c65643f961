#include "PageSuite.h"
#include "RealInput.h"
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

// The kit's toolbar, drawn menus, save dialog and toast in the real editor's web view, with the
// real kit behind them and the test run's own (empty) user preset folder. The page is driven
// with clicks and dispatched events, and through the X server's real keys where that matters.
namespace
{
// The page's side: the parts of the toolbar by role, the open list's rows, and what shows.
const char* const pageHelpers = R"js(
window.__b = window.__b || (() => {
  const b = { touches: [] };
  QUV.onUserTouch ((d) => b.touches.push (d.how + ":" + (d.paramId || "menu")));
  b.kit = (role) => document.querySelector ('[data-quv-kit="' + role + '"]');
  b.frame = () => [...document.querySelectorAll (".quv-menu")].find ((f) => ! f.hidden) || null;
  // "#" before a heading, "!" after a disabled item.
  b.rows = () => [...b.frame().querySelector (".quv-menu-list").children].map ((r) =>
      (r.classList.contains ("quv-menu-heading") ? "#" : "") + r.textContent + (r.classList.contains ("quv-disabled") ? "!" : ""));
  b.pick = (text) => [...b.frame().querySelectorAll (".quv-menu-item")].find ((r) => r.textContent === text).click();
  b.key = (target, key, more) => target.dispatchEvent (new KeyboardEvent ("keydown",
      { key, bubbles: true, cancelable: true, ...more }));
  b.shown = (selector) => { const e = document.querySelector (selector); return !! e && ! e.hidden; };
  b.bar = () => JSON.stringify ({
    preset: document.querySelector (".quv-preset-name").textContent,
    edited: b.shown (".quv-edited"),
    remove: b.kit ("delete").disabled,
    undo: b.kit ("undo").disabled,
    redo: b.kit ("redo").disabled,
    a: b.kit ("ab-a").classList.contains ("quv-on"),
    b: b.kit ("ab-b").classList.contains ("quv-on"),
    dialog: b.shown (".quv-dialog-scrim"),
    field: b.kit ("save-name").value,
    problem: b.shown (".quv-dialog-error") ? document.querySelector (".quv-dialog-error").textContent : "",
    toast: b.shown (".quv-toast") ? document.querySelector (".quv-toast").textContent : "",
    open: b.frame() !== null,
  });
  return b;
})();
0)js";

class ToolbarViewTest : public fixtures::PageSuite<ToolbarViewTest>
{
protected:
    // Every test starts at 100 % on the first factory preset, with nothing open, no user presets
    // and an empty history.
    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the page never marked itself ready";
        window->evaluate (pageHelpers);
        // The name's artwork at the size the page draws it.
        window->evaluate ("Object.assign (document.getElementById ('name-art').style, { width: '108px', height: '24px', display: 'block' }); 0");
        window->evaluate ("document.querySelectorAll ('.quv-menu').forEach ((f) => f.hidden = true);"
                          "__b.key (__b.kit ('save-name'), 'Escape'); __b.touches.length = 0; 0");
        processor->kit.manager.userDirectory().deleteRecursively();
        processor->kit.manager.load (factoryNames()[0]);
        processor->kit.history.clear();
        ASSERT_TRUE (window->zoomTo (100));
        window->evaluate ("QUV.action ('quv_kitState'); 0");
        ASSERT_TRUE (barShows ([] (const juce::var& bar) { return bar["preset"] == factoryNames()[0]; }));
    }

    static juce::StringArray factoryNames()
    {
        juce::StringArray names;
        for (const auto& info : processor->kit.manager.list())
            if (info.factory)
                names.add (info.name);
        return names;
    }

    static juce::String current()
    {
        const juce::ScopedLock scope (processor->kit.manager.lock);
        return processor->kit.manager.currentName;
    }

    static juce::var json (const juce::String& script) { return juce::JSON::parse (page (script).toString()); }

    static juce::var bar() { return json ("__b.bar()"); }

    // Waits until what the toolbar shows passes the check.
    static bool barShows (const std::function<bool (const juce::var&)>& check)
    {
        return fixtures::pumpUntil ([&] { return check (bar()); });
    }

    static juce::StringArray rows()
    {
        juce::StringArray list;
        const auto seen = json ("JSON.stringify (__b.rows())");
        EXPECT_TRUE (seen.isArray()) << "no list is open";
        if (seen.isArray())
            for (const auto& row : *seen.getArray())
                list.add (row.toString());
        return list;
    }

    // The preset menu as it opens: "#" marks a heading, "!" a disabled item.
    static juce::StringArray presetMenu()
    {
        page ("__b.kit ('presets').click(); 0");
        return rows();
    }
};

const juce::String revealItem = juce::String (juce::CharPointer_UTF8 ("open presets folder\xe2\x80\xa6"));

// The drawn menu on its own: the arrows step to the next pickable item without wrapping (and are
// disabled at the ends), the wheel steps, the keys move the active row with wrapping and are
// taken before the page hears them, Enter picks, a press outside closes, only one menu is open,
// and a list near the bottom opens above its box.
TEST_F (ToolbarViewTest, DrawnMenuStepsMovesPicksAndCloses)
{
    const auto seen = json (R"js((() => {
        const area = document.createElement ("div");
        area.id = "menu-scratch";
        Object.assign (area.style, { position: "fixed", left: "300px", top: "120px", width: "200px", zIndex: "1000" });
        document.body.append (area);
        const items = [{ heading: true, label: "Group" }, { value: 1, label: "One" },
                       { value: 2, label: "Two", disabled: true, reason: "busy" },
                       { value: 3, label: "Three", failed: true, reason: "gone", data: { quvMark: "x" } }, { value: 4, label: "Four" }];
        const log = { picks: [], heard: [] };
        window.__m = { log, items };
        document.body.addEventListener ("keydown", (e) => log.heard.push (e.key));
        const host = document.createElement ("div");
        area.append (host);
        __m.menu = QUV.menu (host, { items, current: 1, step: true, onPick: (v) => { log.picks.push (v); __m.menu.set (items, v); } });
        __m.other = QUV.menu (area.appendChild (document.createElement ("div")), { items: [{ value: "x", label: "x" }], placeholder: "nothing" });
        const [prev, box, next] = host.children;
        __m.parts = { host, prev, box, next };
        const shown = () => box.querySelector (".quv-menu-shown").textContent;
        const states = [[shown(), prev.disabled, next.disabled]];
        next.click();
        states.push ([shown(), prev.disabled, next.disabled]);
        box.dispatchEvent (new WheelEvent ("wheel", { bubbles: true, cancelable: true, deltaY: 0 }));
        box.dispatchEvent (new WheelEvent ("wheel", { bubbles: true, cancelable: true, deltaY: 40 }));
        states.push ([shown(), prev.disabled, next.disabled]);
        return JSON.stringify ({ host: host.className, states, picks: log.picks, touches: __b.touches,
                                 other: area.lastElementChild.querySelector (".quv-menu-shown").textContent });
    })())js");
    EXPECT_EQ (seen["host"].toString(), "quv-menu-host");
    EXPECT_EQ (juce::JSON::toString (seen["states"], true), R"([["One", true, false], ["Three", false, false], ["Four", false, true]])");
    EXPECT_EQ (juce::JSON::toString (seen["picks"], true), "[3, 4]");
    EXPECT_EQ (juce::JSON::toString (seen["touches"], true), R"(["click:menu", "wheel:menu"])");
    EXPECT_EQ (seen["other"].toString(), "nothing");

    // Keys, from the current row "Four": up, up (skipping the disabled row), up (wrapping), down.
    const auto keys = json (R"js((() => {
        __b.touches.length = 0;
        __m.parts.box.click();
        const active = () => __b.frame().querySelector (".quv-active .quv-menu-label").textContent;
        const rows = [...__b.frame().querySelectorAll (".quv-menu-item")];
        const marks = [rows[1].querySelector (".quv-menu-reason").textContent, rows[1].classList.contains ("quv-disabled"),
                       rows[2].querySelector (".quv-menu-reason").className, rows[2].dataset.quvMark];
        const path = [active()];
        for (const key of ["ArrowUp", "ArrowUp", "ArrowUp", "ArrowDown"]) {
          __b.key (document.body, key);
          path.push (active());
        }
        __b.key (document.body, "Enter");
        return JSON.stringify ({ marks, path, open: __m.menu.isOpen(), picks: __m.log.picks, heard: __m.log.heard, touches: __b.touches });
    })())js");
    EXPECT_EQ (juce::JSON::toString (keys["marks"], true), R"(["busy", true, "quv-menu-reason quv-failed", "x"])");
    EXPECT_EQ (juce::JSON::toString (keys["path"], true), R"(["Four", "Three", "One", "Four", "One"])");
    EXPECT_FALSE ((bool) keys["open"]);
    EXPECT_EQ (juce::JSON::toString (keys["picks"], true), "[3, 4, 1]");
    EXPECT_EQ (juce::JSON::toString (keys["heard"], true), "[]") << "the page heard the menu's keys";
    EXPECT_EQ (juce::JSON::toString (keys["touches"], true), R"(["pick:menu"])");

    // Presses: inside the list it stays open, anywhere else it closes; one menu open at a time;
    // a box near the bottom gets its list above it.
    const auto presses = json (R"js((() => {
        const press = (target) => target.dispatchEvent (new PointerEvent ("pointerdown", { bubbles: true, cancelable: true, button: 0 }));
        const result = {};
        __m.menu.open();
        press (__b.frame().querySelector (".quv-menu-item"));
        result.inside = __m.menu.isOpen();
        press (document.getElementById ("win"));
        result.outside = __m.menu.isOpen();
        __m.menu.open();
        __m.other.open();
        result.one = [__m.menu.isOpen(), __m.other.isOpen()];
        __m.other.close();
        document.getElementById ("menu-scratch").style.top = "500px";
        __m.menu.open();
        const box = __m.parts.box.getBoundingClientRect(), list = __m.menu.frame.getBoundingClientRect();
        result.above = [Math.round (list.bottom), Math.round (box.top)];
        __m.menu.close();
        __m.menu.setWord ("edited", "changed");
        const word = __m.parts.box.querySelector (".quv-menu-word");
        result.word = [word.hidden, word.textContent, word.title];
        __m.menu.setWord ("");
        result.word.push (word.hidden);
        document.getElementById ("menu-scratch").remove();
        return JSON.stringify (result);
    })())js");
    EXPECT_TRUE ((bool) presses["inside"]);
    EXPECT_FALSE ((bool) presses["outside"]);
    EXPECT_EQ (juce::JSON::toString (presses["one"], true), "[false, true]");
    EXPECT_EQ ((int) presses["above"][0], (int) presses["above"][1]) << "the list ends where its box begins";
    EXPECT_EQ (juce::JSON::toString (presses["word"], true), R"([false, "edited", "changed", true])");
}

// With no user presets: "factory", the 16 factory presets and the folder's item. A pick loads
// the preset as one undo step, a factory preset can't be deleted, and the arrows step and wrap.
TEST_F (ToolbarViewTest, PresetMenuListsTheFactoryPresetsAndLoadsAPickAsOneUndoStep)
{
    const auto factory = factoryNames();
    ASSERT_EQ (factory.size(), 16);
    auto expected = juce::StringArray ("#factory");
    expected.addArray (factory);
    expected.add (revealItem);
    EXPECT_EQ (presetMenu(), expected);
    EXPECT_EQ (page ("__b.frame().querySelector ('[data-quv-reveal-presets=\"menu-item\"]').textContent").toString(), revealItem);
    EXPECT_EQ (page ("__b.frame().querySelector ('.quv-on').textContent").toString(), factory[0]);

    page ("__b.pick (" + juce::JSON::toString (factory[2]) + "); 0");
    ASSERT_TRUE (barShows ([&] (const juce::var& shown) { return shown["preset"] == factory[2]; }));
    EXPECT_EQ (current(), factory[2]);
    const auto shown = bar();
    EXPECT_FALSE ((bool) shown["open"]);
    EXPECT_TRUE ((bool) shown["remove"]) << "a factory preset can't be deleted";
    EXPECT_FALSE ((bool) shown["undo"]);
    EXPECT_TRUE ((bool) shown["redo"]);
    EXPECT_EQ (page ("__b.touches.length").toString(), "0") << "a preset load is no touch";

    auto& history = processor->kit.history;
    ASSERT_TRUE (history.canUndo());
    history.undo();
    EXPECT_FALSE (history.canUndo()) << "the load was one undo step";
    history.redo();

    // "<" and ">" step and wrap at the ends of the list.
    for (const auto& [role, from, to] : { std::tuple ("prev", 2, 1), std::tuple ("prev", 0, 15), std::tuple ("next", 15, 0) })
    {
        SCOPED_TRACE (role);
        processor->kit.manager.load (factory[from]);
        page (juce::String ("__b.kit ('") + role + "').click(); 0");
        EXPECT_TRUE (barShows ([&] (const juce::var& bar) { return bar["preset"] == factory[to]; }));
    }
}

// Saving through the dialog writes the file and makes it the current user preset; an empty or
// a factory name keeps the dialog open with its failure (artefact "toolbar-save-dialog");
// deleting goes back to "no preset".
TEST_F (ToolbarViewTest, SaveDialogSavesRefusesAndDeleteRemoves)
{
    const auto factory = factoryNames();
    page ("__b.kit ('save').click(); 0");
    auto shown = bar();
    EXPECT_TRUE ((bool) shown["dialog"]);
    EXPECT_EQ (shown["field"].toString(), factory[0]) << "opened with the current name";
    EXPECT_TRUE ((bool) page ("const f = __b.kit ('save-name'); document.activeElement === f && f.selectionStart === 0 "
                              "&& f.selectionEnd === f.value.length")) << "the name focused and selected";

    const auto refused = std::vector<std::pair<juce::String, juce::String>> {
        { "", "Give the preset a name first." },
        { factory[3], factory[3].quoted() + " is a factory preset name. Pick another." },
    };
    for (const auto& [typed, failure] : refused)
    {
        SCOPED_TRACE (typed);
        page ("__b.kit ('save-name').value = " + juce::JSON::toString (typed) + "; __b.kit ('save-ok').click(); 0");
        EXPECT_TRUE (barShows ([&] (const juce::var& bar) { return bar["problem"] == failure; }));
        shown = bar();
        EXPECT_TRUE ((bool) shown["dialog"]) << "a failed save keeps the dialog open";
        EXPECT_EQ (shown["field"].toString(), typed);
        EXPECT_EQ (shown["toast"].toString(), "");
    }
    EXPECT_TRUE (window->waitForDrawing());
    fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-save-dialog");

    page ("__b.kit ('save-name').value = 'My Pad'; __b.kit ('save-ok').click(); 0");
    ASSERT_TRUE (barShows ([] (const juce::var& bar) { return bar["preset"] == "My Pad" && ! (bool) bar["dialog"]; }));
    EXPECT_TRUE (processor->kit.manager.userFile ("My Pad").existsAsFile());
    shown = bar();
    EXPECT_FALSE ((bool) shown["remove"]) << "a user preset can be deleted";
    EXPECT_FALSE ((bool) shown["edited"]);
    EXPECT_EQ (shown["problem"].toString(), "");
    const auto menu = presetMenu();
    EXPECT_EQ (menu.indexOf ("#user"), 17);
    EXPECT_EQ (menu[18], "My Pad");
    EXPECT_EQ (menu.size(), 20);
    page ("__b.key (window, 'Escape'); 0");

    // Escape in the field closes the dialog and saves nothing.
    page ("__b.kit ('save').click(); __b.kit ('save-name').value = 'Other'; __b.key (__b.kit ('save-name'), 'Escape'); 0");
    EXPECT_FALSE ((bool) bar()["dialog"]);
    EXPECT_FALSE (processor->kit.manager.userFile ("Other").exists());

    page ("__b.kit ('delete').click(); 0");
    ASSERT_TRUE (barShows ([] (const juce::var& bar) { return bar["preset"] == "no preset"; }));
    EXPECT_FALSE (processor->kit.manager.userFile ("My Pad").exists());
    EXPECT_TRUE ((bool) bar()["remove"]);
    EXPECT_EQ (presetMenu().indexOf ("#user"), -1);
}

// A name beyond ASCII is saved, listed and shown exactly as typed; a long one ends in an ellipsis
// inside its box, which keeps its width (screenshot artefact "toolbar-long-name").
TEST_F (ToolbarViewTest, PresetNamesShowAsSavedAndALongOneStaysInsideItsBox)
{
    const auto exotic = juce::String (juce::CharPointer_UTF8 ("D\xc3\xa9j\xc3\xa0 vu \xe2\x9c\x93"));
    for (const auto& name : { exotic, juce::String ("A Very Long Evening Pad With Strings") })
    {
        SCOPED_TRACE (name);
        page ("__b.kit ('save').click(); __b.kit ('save-name').value = " + juce::JSON::toString (name) + "; __b.key (__b.kit ('save-name'), 'Enter'); 0");
        ASSERT_TRUE (barShows ([&] (const juce::var& bar) { return bar["preset"] == name; }));
        EXPECT_EQ (current(), name);
        EXPECT_TRUE (presetMenu().contains (name));
        page ("__b.key (window, 'Escape'); 0");
    }
    const auto box = json ("(() => { const n = document.querySelector ('.quv-preset-name');"
                           " return JSON.stringify ([__b.kit ('presets').offsetWidth, n.scrollWidth > n.clientWidth, n.querySelector ('.quv-ellipsis') !== null]); })()");
    EXPECT_EQ ((int) box[0], 164);
    EXPECT_TRUE ((bool) box[1]) << "the long name is cut";
    EXPECT_TRUE ((bool) box[2]) << "it ends in the look's ellipsis";
    EXPECT_TRUE (window->waitForDrawing());
    fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-long-name");
}

// The edited dot follows "modified": it shows once a control leaves the preset and goes when it
// comes back to the preset's value (how soon: BM_EditedDotShows).
TEST_F (ToolbarViewTest, EditedDotFollowsTheSoundAwayFromThePreset)
{
    auto& cutoff = parameter ("cutoff");
    const float loaded = cutoff.getValue();
    cutoff.setValueNotifyingHost (loaded < 0.5f ? 0.9f : 0.1f);
    ASSERT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["edited"]; }));
    cutoff.setValueNotifyingHost (loaded);
    EXPECT_TRUE (barShows ([] (const juce::var& bar) { return ! (bool) bar["edited"]; }));
}

// "undo" and "redo" follow the history; Control-Z undoes one step, Shift-Control-Z redoes it, and
// neither does anything while a menu or the dialog is open.
TEST_F (ToolbarViewTest, UndoRedoButtonsAndTheShortcut)
{
    const auto factory = factoryNames();
    EXPECT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["undo"] && (bool) bar["redo"]; }));

    page ("__b.kit ('next').click(); 0");
    ASSERT_TRUE (barShows ([&] (const juce::var& bar) { return bar["preset"] == factory[1] && ! (bool) bar["undo"]; }));
    EXPECT_TRUE ((bool) bar()["redo"]);

    for (const auto* blocker : { "__b.kit ('presets').click()", "__b.kit ('save').click()" })
    {
        SCOPED_TRACE (blocker);
        page (juce::String (blocker) + "; __b.key (document.body, 'z', { ctrlKey: true }); 0");
        fixtures::pumpFor (200);
        EXPECT_EQ (current(), factory[1]);
        EXPECT_TRUE (processor->kit.history.canUndo());
        page ("__b.key (window, 'Escape'); __b.key (__b.kit ('save-name'), 'Escape'); 0");
    }

    // Undo brings the sound back (the preset's name stays; the sound is then edited).
    auto& cutoff = parameter ("cutoff");
    const auto onSecond = cutoff.getValue();
    const auto undone = [] (const juce::var& bar) { return (bool) bar["undo"] && ! (bool) bar["redo"]; };
    const auto redone = [] (const juce::var& bar) { return ! (bool) bar["undo"] && (bool) bar["redo"]; };
    page ("__b.key (document.body, 'z', { ctrlKey: true }); 0");
    ASSERT_TRUE (barShows (undone));
    EXPECT_FALSE (processor->kit.history.canUndo());
    EXPECT_NE (cutoff.getValue(), onSecond) << "the first preset's sound is back";
    page ("__b.key (document.body, 'Z', { ctrlKey: true, shiftKey: true }); 0");
    ASSERT_TRUE (barShows (redone));
    EXPECT_EQ (cutoff.getValue(), onSecond);
    page ("__b.kit ('undo').click(); 0");
    EXPECT_TRUE (barShows (undone));
    page ("__b.kit ('redo').click(); 0");
    EXPECT_TRUE (barShows (redone));
}

// "1" and "2" switch only to the other slot; "copy" copies the settings there.
TEST_F (ToolbarViewTest, CompareSlotsSwitchAndCopy)
{
    auto& cutoff = parameter ("cutoff");
    EXPECT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["a"] && ! (bool) bar["b"]; }));
    page ("__b.kit ('ab-a').click(); 0");
    fixtures::pumpFor (100);
    EXPECT_FALSE (processor->kit.isB()) << "1 while on 1 changes nothing";

    page ("__b.kit ('ab-b').click(); 0");
    ASSERT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["b"] && ! (bool) bar["a"]; }));
    EXPECT_TRUE (processor->kit.isB());
    page ("__b.kit ('ab-b').click(); 0");
    fixtures::pumpFor (100);
    EXPECT_TRUE (processor->kit.isB()) << "2 while on 2 changes nothing";
    cutoff.setValueNotifyingHost (0.2f);

    page ("__b.kit ('ab-a').click(); 0");
    ASSERT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["a"]; }));
    const float onA = cutoff.getValue();
    EXPECT_NE (onA, 0.2f);
    page ("__b.kit ('copy').click(); 0");
    fixtures::pumpFor (100);
    page ("__b.kit ('ab-b').click(); 0");
    ASSERT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["b"]; }));
    EXPECT_FLOAT_EQ (cutoff.getValue(), onA) << "copy brought 1's settings to 2";
    page ("__b.kit ('ab-a').click(); 0");
    EXPECT_TRUE (barShows ([] (const juce::var& bar) { return (bool) bar["a"]; }));
}

// The zoom menu sizes the window, and every list still opens right under its box at each zoom.
// Screenshots with the preset menu open are saved at 100, 150 and 200 %.
TEST_F (ToolbarViewTest, ZoomMenuSizesTheWindowAndListsOpenUnderTheirBoxes)
{
    for (const int zoom : { 150, 200, 100 })
    {
        SCOPED_TRACE (zoom);
        page ("__b.kit ('zoom').querySelector ('button').click(); 0");
        EXPECT_EQ (rows(), juce::StringArray ("100 %", "150 %", "200 %"));
        page ("__b.pick ('" + juce::String (zoom) + " %'); 0");
        ASSERT_TRUE (fixtures::pumpUntil ([&] {
            return window->editor().getWidth() == 936 * zoom / 100 && window->editor().getHeight() == 560 * zoom / 100
                && window->evaluate ("innerWidth").toString().getIntValue() == 936 * zoom / 100;
        }));
        ASSERT_TRUE (window->waitForDrawing());
        EXPECT_EQ (page ("__b.kit ('zoom').textContent").toString(), juce::String (zoom) + " %");

        // Each list's top-left corner lies on its box's bottom-left corner, in screen pixels.
        for (const auto* box : { "__b.kit ('presets')", "__b.kit ('zoom').querySelector ('button')" })
        {
            SCOPED_TRACE (box);
            const auto corners = json (juce::String ("(() => { const box = ") + box + "; box.click();"
                                       " const a = box.getBoundingClientRect(), f = __b.frame().getBoundingClientRect();"
                                       " return JSON.stringify ([a.left, a.bottom, f.left, f.top]); })()");
            ASSERT_EQ (corners.size(), 4);
            EXPECT_NEAR ((double) corners[2], (double) corners[0], 1.0);
            EXPECT_NEAR ((double) corners[3], (double) corners[1], 1.0);
            page ("__b.key (window, 'Escape'); 0");
        }

        // Under the zoom the name still sits in the middle of the toolbar.
        const auto middle = json ("(() => { const bar = __b.kit ('bar').getBoundingClientRect(), name = __b.kit ('name').getBoundingClientRect();"
                                  " return JSON.stringify ([bar.left + bar.width / 2, name.left + name.width / 2, name.width]); })()");
        EXPECT_NEAR ((double) middle[1], (double) middle[0], 0.01) << "the name slot is centred";
        EXPECT_NEAR ((double) middle[2], 108.0 * zoom / 100, 0.01);

        page ("__b.kit ('presets').click(); 0");
        EXPECT_TRUE (window->waitForDrawing());
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-presets-" + juce::String (zoom));
        page ("__b.key (window, 'Escape'); 0");
    }
}

// The look's drop-down on "delay_div": the 14 divisions in lower case; a pick sets the choice as
// one undo step with one touch, "pick".
TEST_F (ToolbarViewTest, DropdownListsTheDivisionsAndAPickIsOneUndoStep)
{
    auto& division = parameter ("delay_div");
    division.setValueNotifyingHost (division.convertTo0to1 (6.0f));
    processor->kit.history.clear();
    page (R"js(
        const area = document.createElement ("div");
        area.id = "bar-scratch";
        Object.assign (area.style, { position: "fixed", left: "300px", top: "100px", width: "120px", zIndex: "1000" });
        document.body.append (area);
        QUV.dropdown (area, "delay_div");
        area.querySelector (".quv-menu-box").click();
        0)js");
    const auto shown = json (R"js(JSON.stringify ({
        box: document.querySelector ("#bar-scratch .quv-menu-shown").innerText,
        rows: [...__b.frame().querySelectorAll (".quv-menu-item")].map ((r) => r.querySelector (".quv-menu-label").innerText),
        list: __b.frame().classList.contains ("quv-dropdown-list"),
        marks: ((area) => [area.dataset.quvParam, area.dataset.quvControl]) (document.getElementById ("bar-scratch")),
    }))js");
    EXPECT_EQ (shown["box"].toString(), "1/8d");
    const juce::StringArray divisions { "1/32", "1/16t", "1/16", "1/16d", "1/8t", "1/8", "1/8d",
                                        "1/4t", "1/4",  "1/4d",  "1/2t", "1/2",  "1/2d", "1/1" };
    ASSERT_EQ (shown["rows"].size(), divisions.size());
    for (int i = 0; i < divisions.size(); ++i)
        EXPECT_EQ (shown["rows"][i].toString(), divisions[i]);
    EXPECT_TRUE ((bool) shown["list"]);
    EXPECT_EQ (shown["marks"][0].toString(), "delay_div");
    EXPECT_EQ (shown["marks"][1].toString(), "dropdown");

    page ("[...__b.frame().querySelectorAll ('.quv-menu-item')][8].click(); 0");
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return juce::roundToInt (division.convertFrom0to1 (division.getValue())) == 8; }));
    EXPECT_EQ (page ("JSON.stringify (__b.touches)").toString(), "[\"pick:delay_div\"]");
    EXPECT_EQ (page ("document.querySelector ('#bar-scratch .quv-menu-shown').innerText").toString(), "1/4");
    auto& history = processor->kit.history;
    ASSERT_TRUE (history.canUndo());
    history.undo();
    EXPECT_EQ (juce::roundToInt (division.convertFrom0to1 (division.getValue())), 6);
    EXPECT_FALSE (history.canUndo()) << "the pick was one undo step";
    page ("document.getElementById ('bar-scratch').remove(); 0");
}

// Real keys from the X server: a name typed into the field and Enter save it; Control-Z inside
// the field never reaches the toolbar's shortcut. The X server hands keys on to the web view's
// process, which takes them in its own time: each step waits until the field shows it.
TEST_F (ToolbarViewTest, RealKeysTypeANameAndControlZStaysInTheField)
{
    if (! fixtures::canSendRealInput())
        GTEST_SKIP() << "xdotool (a Debian package) is not installed";
    const auto field = [&] { return window->evaluate ("__b.kit ('save-name').value").toString(); };
    const auto fieldShows = [&] (const juce::String& text) { return fixtures::pumpUntil ([&] { return field() == text; }); };

    const auto factory = factoryNames();
    page ("__b.kit ('next').click(); 0");
    ASSERT_TRUE (barShows ([&] (const juce::var& bar) { return bar["preset"] == factory[1]; }));
    ASSERT_TRUE (processor->kit.history.canUndo());

    page ("__b.kit ('save').click(); 0");
    const auto centre = json ("(() => { const f = __b.kit ('save-name').getBoundingClientRect();"
                              " return JSON.stringify ([Math.round (f.left + f.width / 2), Math.round (f.top + f.height / 2)]); })()");
    ASSERT_EQ (centre.size(), 2);
    const auto at = window->editor().getScreenPosition() + juce::Point<int> (centre[0], centre[1]);
    fixtures::runXdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return (bool) window->evaluate ("document.activeElement === __b.kit ('save-name')"); }))
        << "the click never reached the field";
    fixtures::runXdotool ({ "key", "ctrl+a", "BackSpace" });
    ASSERT_TRUE (fieldShows (""));
    fixtures::runXdotool ({ "type", "--delay", "20", "Night Keys" });
    EXPECT_TRUE (fieldShows ("Night Keys")) << field();
    const auto onSecond = parameter ("cutoff").getValue();
    fixtures::runXdotool ({ "key", "ctrl+z" });
    // The keys come in order: once the field is empty again, Control-Z has been handled.
    fixtures::runXdotool ({ "key", "ctrl+a", "BackSpace" });
    ASSERT_TRUE (fieldShows (""));
    EXPECT_TRUE (processor->kit.history.canUndo()) << "Control-Z in the field undid a preset step";
    EXPECT_EQ (parameter ("cutoff").getValue(), onSecond);
    fixtures::runXdotool ({ "type", "--delay", "20", "Night Keys" });
    ASSERT_TRUE (fieldShows ("Night Keys")) << field();
    fixtures::runXdotool ({ "key", "Return" });
    EXPECT_TRUE (barShows ([] (const juce::var& bar) { return bar["preset"] == "Night Keys" && ! (bool) bar["dialog"]; }));
    EXPECT_TRUE (processor->kit.manager.userFile ("Night Keys").existsAsFile());
}
} // namespace

namespace
{
// The platform's tooltip never lies over an open list or the save dialog, even when the click
// comes at once as the pointer arrives, long before the tooltip of what it clicks would show:
// with the pointer kept still for 2 s, four times the platform's delay, none shows. Once the list
// or the dialog has closed, the pointer moving on what it clicked brings its tooltip back. Real
// pointer input from the X server at 100 and 200 %, on the zoom box and on "save"; screenshots
// "toolbar-quick-click-<zoom|save>-<zoom>".
TEST_F (ToolbarViewTest, NoTooltipOverAnOpenListOrTheDialogAfterAQuickClick)
{
    if (! fixtures::canSendRealInput())
        GTEST_SKIP() << "xdotool (a Debian package) is not installed";
    struct Target
    {
        const char* name;
        const char* element;
        const char* shows; // what bar() says while it is open
        std::function<void()> close;
    };
    const Target targets[] {
        { "zoom", "document.querySelector ('.quv-zoom-box')", "open", [] { fixtures::runXdotool ({ "click", "1" }); } },
        { "save", "__b.kit ('save')", "dialog", [] { page ("__b.key (__b.kit ('save-name'), 'Escape'); 0"); } },
    };
    // Off the window, below and right of it.
    const auto moveAway = [] {
        const auto away = window->editor().getScreenBounds().getBottomRight() + juce::Point<int> (20, 20);
        fixtures::runXdotool ({ "mousemove", juce::String (away.x), juce::String (away.y) });
    };
    for (const int zoom : { 100, 200 })
    {
        ASSERT_TRUE (window->zoomTo (zoom));
        for (const auto& target : targets)
        {
            SCOPED_TRACE (juce::String (target.name) + " at " + juce::String (zoom));
            moveAway();
            ASSERT_TRUE (fixtures::pumpUntil ([] { return ! fixtures::tooltipShown(); }));

            const auto centre = json (juce::String ("(() => { const b = ") + target.element + ".getBoundingClientRect();"
                                      " return JSON.stringify ([Math.round (b.left + b.width / 2), Math.round (b.top + b.height / 2)]); })()");
            const auto at = window->editor().getScreenPosition() + juce::Point<int> (centre[0], centre[1]);
            fixtures::runXdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
            ASSERT_TRUE (fixtures::pumpUntil ([&] { return (bool) bar()[target.shows]; }));
            bool seen = false;
            const auto until = juce::Time::getMillisecondCounter() + 2000;
            while (juce::Time::getMillisecondCounter() < until && ! seen)
            {
                fixtures::pumpFor (50);
                seen = fixtures::tooltipShown();
            }
            EXPECT_FALSE (seen) << "a tooltip over what the click opened";
            ASSERT_TRUE (window->waitForDrawing());
            fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-quick-click-" + juce::String (target.name) + "-" + juce::String (zoom));

            target.close();
            ASSERT_TRUE (fixtures::pumpUntil ([&] { return ! (bool) bar()[target.shows]; }));
            fixtures::runXdotool ({ "mousemove_relative", "1", "1" });
            EXPECT_TRUE (fixtures::pumpUntil (fixtures::tooltipShown)) << "the tooltip never came back";
        }
    }
    moveAway();
}

const auto ink = juce::Colours::black;
const auto panelColour = juce::Colour (0xffeeefe8);
const auto screenColour = juce::Colour (0xff1e0a2e);
const auto signalColour = juce::Colour (0xff3dffb0);
const auto selectedColour = juce::Colour (0xff8f00ff);

// The preset list at 100, 150 and 200 %: 13 whole rows, and with the words made transparent every
// pixel of it is the colour the look gives it (its border, the rows' fills, the active row's frame
// of one design pixel as whole screen pixels), so no platform scrollbar lies over the rows; the
// preset box's chevron is stairs of ink on the panel colour. Screenshots with the words:
// "toolbar-preset-list-<zoom>".
TEST_F (ToolbarViewTest, PresetListIsWholeRowsInTheLooksColoursAtEveryZoom)
{
    window->evaluate (R"js(
        const sheet = document.styleSheets[document.styleSheets.length - 1];
        sheet.insertRule (".test-no-words .quv-menu-list, .test-no-words .quv-preset-box { -webkit-text-fill-color: transparent; }", sheet.cssRules.length);
        0)js");
    for (const int zoom : { 100, 150, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto list = json (R"js((() => {
            __b.kit ("presets").click();
            __b.key (document.body, "ArrowDown");
            const list = __b.frame().querySelector (".quv-menu-list");
            return JSON.stringify ({ frame: __b.frame().offsetHeight, inside: list.clientHeight, across: [list.scrollWidth, list.clientWidth],
                                     rows: [...list.children].map ((r) => r.offsetHeight) });
        })())js");
        EXPECT_EQ ((int) list["frame"], 268);
        EXPECT_EQ ((int) list["inside"], 2 + 13 * 20 + 2) << "13 whole rows between the padding";
        EXPECT_EQ ((int) list["across"][0], (int) list["across"][1]) << "nothing runs wider than the list";
        for (const auto& height : *list["rows"].getArray())
            EXPECT_EQ ((int) height, 20);
        ASSERT_TRUE (window->waitForDrawing());
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-preset-list-" + juce::String (zoom));

        // Scrolled by half a row, the list would show the platform's bar if it drew one.
        page ("__b.frame().querySelector ('.quv-menu-list').scrollTop = 10; document.documentElement.classList.add ('test-no-words'); 0");
        ASSERT_TRUE (window->waitForDrawing());
        const auto shot = fixtures::grabWindow (window->editor());
        const auto parts = json (R"js((() => {
            const box = (e) => ((r) => [r.left, r.top, r.right, r.bottom]) (e.getBoundingClientRect());
            const list = __b.frame().querySelector (".quv-menu-list");
            const border = parseFloat (getComputedStyle (list).borderTopWidth) * list.getBoundingClientRect().width / list.offsetWidth;
            return JSON.stringify ({ list: box (list), border, chevron: box (__b.kit ("presets").querySelector (".quv-chevron")),
                rows: [...list.querySelectorAll (".quv-menu-item")].map ((r) => [...box (r), r.classList.contains ("quv-on"), r.classList.contains ("quv-active")]) });
        })())js");
        page ("document.documentElement.classList.remove ('test-no-words'); __b.key (window, 'Escape'); 0");

        const auto scale = zoom / 100.0;
        const auto cell = std::max (1, (int) std::lround (scale));
        const auto& box = parts["list"];
        const double border = parts["border"];
        const auto inside = [] (const juce::var& r, double x, double y) {
            return x >= (double) r[0] && x < (double) r[2] && y >= (double) r[1] && y < (double) r[3];
        };
        const auto expected = [&] (double x, double y) {
            if (x < (double) box[0] + border || x >= (double) box[2] - border || y < (double) box[1] + border || y >= (double) box[3] - border)
                return ink;
            for (const auto& row : *parts["rows"].getArray())
                if (inside (row, x, y))
                {
                    const auto edge = std::min ({ x - (double) row[0], (double) row[2] - x, y - (double) row[1], (double) row[3] - y });
                    if ((bool) row[5] && edge < cell)
                        return signalColour;
                    return (bool) row[4] ? selectedColour : screenColour;
                }
            return screenColour;
        };
        int wrong = 0;
        for (int y = (int) (double) box[1]; y < (int) (double) box[3]; ++y)
            for (int x = (int) (double) box[0]; x < (int) (double) box[2]; ++x)
                if (shot.getPixelAt (x, y) != expected (x + 0.5, y + 0.5) && wrong++ < 5)
                    ADD_FAILURE() << "list pixel " << x << ", " << y << " is " << shot.getPixelAt (x, y).toDisplayString (false);
        EXPECT_EQ (wrong, 0);

        // The chevron: ink rows 2 screen pixels narrower each, on the panel colour.
        const auto& chevron = parts["chevron"];
        ASSERT_EQ ((double) chevron[0], std::floor ((double) chevron[0])) << "the chevron lies on whole screen pixels";
        int inked = 0;
        for (int y = (int) (double) chevron[1]; y < (int) (double) chevron[3]; ++y)
            for (int x = (int) (double) chevron[0]; x < (int) (double) chevron[2]; ++x)
            {
                const auto colour = shot.getPixelAt (x, y);
                EXPECT_TRUE (colour == ink || colour == panelColour) << x << ", " << y << " " << colour.toDisplayString (false);
                inked += colour == ink ? 1 : 0;
            }
        const auto rows = (int) std::lround (4 * scale);
        EXPECT_EQ (inked, rows * (rows + 1)) << "rows of 2, 4, ... 2 x rows pixels";
    }
}

// A preset folder that can't be made is named in the failure, in the words of the dialog's other
// messages, its path broken inside the dialog after its separators (the test's home folder has a
// name longer than a line, which breaks at its own hyphens); screenshots
// "toolbar-save-folder-<zoom>". The dialog keeps its height as failures come and clear: a failure
// of two lines takes the room it keeps, and a new save clears the last failure as it goes without
// the dialog shrinking. A failure longer than that room, under a home folder of a long path, grows
// the dialog downwards only: its title bar and name field stay where they were as it opened, and
// the whole failure shows inside the window, scrolling in its line once the dialog has reached the
// window's bottom (screenshots "toolbar-save-<long|longest>-failure-<zoom>").
TEST_F (ToolbarViewTest, SaveDialogsFailuresBreakAtSeparatorsAndComeAndGoWithoutAJump)
{
    const auto folder = processor->kit.manager.userDirectory();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("a file where the preset folder should be"));
    const auto failure = "Couldn't create the preset folder " + folder.getFullPathName();
    const juce::String height = "document.querySelector ('.quv-dialog').getBoundingClientRect().height";
    // Where the title bar and the name field lie, in the window's pixels.
    const juce::String placed = "['.quv-dialog-title', '.quv-dialog-field'].map ((s) =>"
                                " ((r) => [r.left, r.top]) (document.querySelector (s).getBoundingClientRect()))";
    // Home folders of long paths: one whose failure shows whole in its line, and one whose failure
    // scrolls in it, the dialog having reached the bottom of the window.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::String longName = "a-home-folder-named-at-length-by-its-owner/on-a-shared-studio-computer/with-folders-in-folders";
    const struct { juce::File home; bool scrolls; const char* shot; } longHomes[] {
        { home.getChildFile (longName), false, "long" },
        { home.getChildFile (longName + "/" + longName + "/" + longName + "/" + longName), true, "longest" },
    };
    for (const int zoom : { 200, 100 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (window->zoomTo (zoom));
        const auto opened = json ("__b.key (__b.kit ('save-name'), 'Escape'); __b.kit ('save').click();"
                                  "const opened = JSON.stringify ([" + height + ", " + placed + "]);"
                                  "__b.kit ('save-name').value = '.pad'; __b.kit ('save-ok').click(); opened");
        ASSERT_TRUE (barShows ([&] (const juce::var& bar) { return bar["problem"].toString().startsWith ("Preset names can't"); }));
        EXPECT_EQ ((double) page (height), (double) opened[0]) << "the dialog grew as a failure came";

        page ("__b.kit ('save-name').value = 'Pad'; __b.kit ('save-ok').click(); 0");
        ASSERT_TRUE (barShows ([&] (const juce::var& bar) { return bar["problem"] == failure; }));
        // The last character of every line but the last: where the line broke (a character's box
        // at the start of a line may reach back to the end of the line before: its bottom tells).
        const auto line = json ("(() => { const e = document.querySelector ('.quv-dialog-error'), d = document.querySelector ('.quv-dialog');"
                                " const range = document.createRange(), walk = document.createTreeWalker (e, NodeFilter.SHOW_TEXT);"
                                " let ends = '', last = null;"
                                " for (let node; (node = walk.nextNode());)"
                                "   for (let i = 0; i < node.data.length; ++i) {"
                                "     range.setStart (node, i); range.setEnd (node, i + 1);"
                                "     const bottom = range.getBoundingClientRect().bottom;"
                                "     if (last && bottom > last.bottom + 1) ends += last.char;"
                                "     last = { bottom, char: node.data[i] };"
                                "   }"
                                " return JSON.stringify ([e.scrollWidth - e.clientWidth, d.getBoundingClientRect().right - e.getBoundingClientRect().right, ends]); })()");
        EXPECT_EQ ((int) line[0], 0) << "the path runs out of its line";
        EXPECT_GT ((double) line[1], 0.0);
        EXPECT_GE (line[2].toString().length(), 3) << "the failure breaks into lines";
        EXPECT_TRUE (line[2].toString().containsOnly ("/ -")) << "lines end in \"" << line[2].toString() << "\"";
        ASSERT_TRUE (window->waitForDrawing());
        fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-save-folder-" + juce::String (zoom));

        for (const auto& [longHome, scrolls, shot] : longHomes)
        {
            SCOPED_TRACE (shot);
            {
                // The preset folder lies under HOME, which JUCE reads whenever it is asked for the
                // home folder; the folder's parent is a plain file.
                const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
                const juce::ErasedScopeGuard restoreHome { [&] { setenv ("HOME", previousHome.toRawUTF8(), 1); } };
                setenv ("HOME", longHome.getFullPathName().toRawUTF8(), 1);
                const auto longFolder = processor->kit.manager.userDirectory();
                ASSERT_TRUE (longFolder.getParentDirectory().getParentDirectory().createDirectory());
                ASSERT_TRUE (longFolder.getParentDirectory().replaceWithText ("a file where a folder should be"));
                page ("__b.kit ('save-ok').click(); 0");
                ASSERT_TRUE (barShows ([&] (const juce::var& bar) { return bar["problem"] == "Couldn't create the preset folder " + longFolder.getFullPathName(); }));
            }
            const auto lasting = json ("(() => { const e = document.querySelector ('.quv-dialog-error'), d = document.querySelector ('.quv-dialog');"
                                       " return JSON.stringify ([e.offsetHeight / parseFloat (getComputedStyle (e).lineHeight), e.scrollHeight > e.clientHeight,"
                                       "                         innerHeight - d.getBoundingClientRect().bottom]); })()");
            EXPECT_GT ((double) lasting[0], 3.0) << "the failure takes more than three lines";
            EXPECT_EQ ((double) lasting[0], std::round ((double) lasting[0])) << "a line shows in part";
            EXPECT_EQ (juce::JSON::toString (json ("JSON.stringify (" + placed + ")"), true), juce::JSON::toString (opened[1], true))
                << "the title bar or the name field moved";
            EXPECT_EQ ((bool) lasting[1], scrolls);
            EXPECT_GE ((double) lasting[2], 0.0) << "the dialog runs out of the window";
            ASSERT_TRUE (window->waitForDrawing());
            fixtures::saveArtefact (fixtures::grabWindow (window->editor()), "toolbar-save-" + juce::String (shot) + "-failure-" + juce::String (zoom));
        }
    }

    const auto failed = (double) page (height);
    ASSERT_TRUE (folder.deleteFile());
    const auto cleared = json ("(() => { __b.kit ('save-ok').click();"
                               " return JSON.stringify ([__b.shown ('.quv-dialog-error'), " + height + "]); })()");
    EXPECT_FALSE ((bool) cleared[0]) << "the failure stood while the new save waited for its answer";
    EXPECT_EQ ((double) cleared[1], failed) << "the dialog shrank as the failure cleared";
    EXPECT_TRUE (barShows ([] (const juce::var& bar) { return bar["preset"] == "Pad" && ! (bool) bar["dialog"]; }));
}
} // namespace
