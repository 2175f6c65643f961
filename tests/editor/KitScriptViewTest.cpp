#include "PageSuite.h"
#include "RealInput.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

// The kit script's controls in the real editor's web view, with the real processor behind them:
// each test builds its control on a scratch element over the window and drives it with dispatched
// pointer, wheel and key events.
namespace
{
using fixtures::EditorWindow;

// The page's side of the tests: a scratch element, the touches seen, and event dispatchers.
const char* const pageHelpers = R"js(
window.__t = window.__t || (() => {
  const t = { touches: [] };
  QUV.onUserTouch ((d) => t.touches.push (d.how + ":" + d.paramId));
  t.scratch = (width) => {
    let area = document.getElementById ("kit-scratch");
    if (! area) {
      area = document.createElement ("div");
      area.id = "kit-scratch";
      Object.assign (area.style, { position: "fixed", left: "0", top: "0", zIndex: "1000", background: "#fff" });
      document.body.append (area);
    }
    const element = document.createElement ("div");
    element.style.width = width || "120px";
    area.replaceChildren (element);
    return element;
  };
  t.at = (element, fx, fy) => {
    const box = element.getBoundingClientRect();
    return { clientX: box.left + box.width * fx, clientY: box.top + box.height * fy };
  };
  t.pointer = (element, type, at, more) => element.dispatchEvent (new PointerEvent (type,
      { bubbles: true, cancelable: true, button: 0, buttons: 1, pointerId: 1, isPrimary: true, ...at, ...more }));
  t.wheel = (element, deltaY) => element.dispatchEvent (new WheelEvent ("wheel", { bubbles: true, cancelable: true, deltaY }));
  t.key = (element, key, shiftKey) => element.dispatchEvent (new KeyboardEvent ("keydown", { bubbles: true, cancelable: true, key, shiftKey }));
  t.dblclick = (element) => element.dispatchEvent (new MouseEvent ("dblclick", { bubbles: true, cancelable: true }));
  return t;
})();
0)js";

// The order of one parameter's change gestures as the processor reports them ("b", "e").
struct GestureLog : juce::AudioProcessorListener
{
    GestureLog (juce::AudioProcessor& p, int index) : processor (p), watched (index) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index, "b"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index, "e"); }
    void note (int index, const char* what) { if (index == watched) order += what; }

    juce::AudioProcessor& processor;
    const int watched;
    juce::String order;
};

class KitScriptViewTest : public fixtures::PageSuite<KitScriptViewTest>
{
protected:
    void SetUp() override
    {
        PageSuite::SetUp();
        if (HasFatalFailure())
            return;
        window->evaluate (pageHelpers);
        window->evaluate ("__t.touches.length = 0; 0");
        processor->kit.history.clear();
    }

    static juce::StringArray touches()
    {
        const auto seen = juce::JSON::parse (window->evaluate ("JSON.stringify (__t.touches)").toString());
        juce::StringArray list;
        for (const auto& touch : *seen.getArray())
            list.add (touch.toString());
        return list;
    }
};

// 100 px up is half the travel at any zoom, as one gesture and one undo step; a double-click
// resets to the default as one more.
TEST_F (KitScriptViewTest, KnobDragIsHalfTheTravelPer100PixelsAtEveryZoomAndDoubleClickResets)
{
    const int index = parameter ("cutoff").getParameterIndex();
    for (const int zoom : { 100, 200 })
    {
        SCOPED_TRACE (zoom);
        ASSERT_TRUE (zoomTo (zoom));
        setNormalised ("cutoff", 0.25f);
        processor->kit.history.clear();
        fixtures::GestureCounter gestures (*processor);
        window->evaluate ("__t.touches.length = 0; 0");

        page (R"js(
            QUV.knob (__t.scratch(), "cutoff");
            const disc = document.querySelector ("#kit-scratch svg");
            const from = __t.at (disc, 0.5, 0.5);
            __t.pointer (disc, "pointerdown", from);
            __t.pointer (disc, "pointermove", { clientX: from.clientX, clientY: from.clientY - 50 });
            __t.pointer (disc, "pointermove", { clientX: from.clientX, clientY: from.clientY - 100 });
            __t.pointer (disc, "pointerup", { clientX: from.clientX, clientY: from.clientY - 100 });
            0)js");
        EXPECT_NEAR (parameter ("cutoff").getValue(), 0.75f, 1e-3f);
        EXPECT_EQ (gestures.begins[index], 1);
        EXPECT_EQ (gestures.ends[index], 1);
        EXPECT_EQ (touches(), juce::StringArray ("drag:cutoff"));
        const float dragged = plain ("cutoff");
        expectOneUndoStep ("cutoff", parameter ("cutoff").convertFrom0to1 (0.25f));

        processor->kit.history.redo();
        EXPECT_NEAR (plain ("cutoff"), dragged, 1e-3f);
        processor->kit.history.clear();
        page (R"js(__t.dblclick (document.querySelector ("#kit-scratch svg")); 0)js");
        EXPECT_TRUE (fixtures::pumpUntil ([] { return juce::exactlyEqual (plain ("cutoff"), 22000.0f); }));
        EXPECT_EQ (touches(), juce::StringArray ("drag:cutoff", "click:cutoff"));
        expectOneUndoStep ("cutoff", dragged);
    }
    EXPECT_TRUE (zoomTo (100));
    setPlain ("cutoff", 22000.0f);
}

// A wheel burst is one gesture closed 300 ms after its last event; a press right after a burst
// first closes it, so the host never sees nested gestures.
TEST_F (KitScriptViewTest, WheelBurstIsOneUndoStepAndAPressAfterItNestsNothing)
{
    setNormalised ("cutoff", 0.5f);
    processor->kit.history.clear();
    GestureLog log (*processor, indexOf ("cutoff"));
    const auto start = juce::Time::getMillisecondCounter();
    page (R"js(
        QUV.knob (__t.scratch(), "cutoff");
        const disc = document.querySelector ("#kit-scratch svg");
        for (let i = 0; i < 20; i++) __t.wheel (disc, -6);
        0)js");
    EXPECT_NEAR (parameter ("cutoff").getValue(), 0.7f, 1e-3f);
    EXPECT_EQ (log.order, "b");
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return log.order == "be"; }));
    const auto closedAfter = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (closedAfter, 300u);
    EXPECT_EQ (touches(), juce::StringArray ("wheel:cutoff"));
    expectOneUndoStep ("cutoff", parameter ("cutoff").convertFrom0to1 (0.5f));

    log.order.clear();
    page (R"js(
        const disc = document.querySelector ("#kit-scratch svg");
        __t.wheel (disc, -6);
        const from = __t.at (disc, 0.5, 0.5);
        __t.pointer (disc, "pointerdown", from);
        __t.pointer (disc, "pointerup", from);
        0)js");
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return log.order.length() >= 4; })) << log.order;
    fixtures::pumpFor (500); // time for the burst's own close, which must not come as well
    EXPECT_EQ (log.order, "bebe");
    setPlain ("cutoff", 22000.0f);
}

// Arrow keys: an int parameter moves by exactly one unit, a float one without interval by a
// hundredth of its travel; each press is one undo step.
TEST_F (KitScriptViewTest, ArrowKeysStepByTheIntervalOrAHundredthOfTheTravel)
{
    for (const auto& [id, from, up, down] : std::vector<std::tuple<juce::String, float, float, float>> {
             { "b_pitch", 0.0f, 1.0f, 0.0f }, { "lfo_depth", 1.0f, 1.04f, 1.0f } })
    {
        SCOPED_TRACE (id);
        setPlain (id, from);
        processor->kit.history.clear();
        window->evaluate ("__t.touches.length = 0; 0");
        page ("QUV.knob (__t.scratch(), '" + id + "'); __t.key (document.querySelector ('#kit-scratch svg'), 'ArrowUp'); 0");
        EXPECT_NEAR (plain (id), up, 1e-5f);
        page ("__t.key (document.querySelector ('#kit-scratch svg'), 'ArrowLeft'); 0");
        EXPECT_NEAR (plain (id), down, 1e-5f);
        EXPECT_EQ (touches(), juce::StringArray ("key:" + id, "key:" + id));
        processor->kit.history.undo();
        EXPECT_NEAR (plain (id), up, 1e-5f);
        expectOneUndoStep (id, from);
    }
}

// A click on the track jumps there and a drag goes on from there; a press on the thumb doesn't jump.
TEST_F (KitScriptViewTest, SliderTrackClickJumpsAndThumbPressDoesNot)
{
    setPlain ("balance", 0.0f);
    GestureLog log (*processor, indexOf ("balance"));
    page (R"js(
        QUV.slider (__t.scratch ("200px"), "balance");
        const track = document.querySelector ("#kit-scratch .quv-slider-track");
        __t.pointer (track, "pointerdown", __t.at (track, 0.75, 0.5));
        __t.pointer (track, "pointermove", __t.at (track, 0.85, 0.5));
        __t.pointer (track, "pointerup", __t.at (track, 0.85, 0.5));
        0)js");
    EXPECT_NEAR (plain ("balance"), 70.0f, 0.01f);
    page (R"js(
        const track = document.querySelector ("#kit-scratch .quv-slider-track");
        const thumb = track.querySelector (".quv-slider-thumb");
        __t.pointer (thumb, "pointerdown", __t.at (track, 0.2, 0.5));
        __t.pointer (thumb, "pointerup", __t.at (track, 0.2, 0.5));
        0)js");
    EXPECT_NEAR (plain ("balance"), 70.0f, 0.01f);
    EXPECT_EQ (log.order, "bebe");
    EXPECT_EQ (touches(), juce::StringArray ("drag:balance", "drag:balance"));
    setPlain ("balance", 0.0f);
}

// A stepper: "+" disabled at the top, a typed "+3.7 st" gives 4, a one-second hold is one undo
// step; a choice records one undo step per step.
TEST_F (KitScriptViewTest, StepperLimitsTypingHoldAndChoiceSteps)
{
    setPlain ("b_pitch", 24.0f);
    page ("QUV.stepper (__t.scratch(), 'b_pitch'); 0");
    EXPECT_EQ (page ("JSON.stringify ([...document.querySelectorAll ('#kit-scratch button')].map ((b) => b.textContent + b.title + b.disabled))").toString(),
               R"(["-one step downfalse","+one step uptrue"])");

    page (R"js(
        const box = document.querySelector ("#kit-scratch input");
        box.focus(); box.value = "+3.7 st"; __t.key (box, "Enter");
        0)js");
    EXPECT_EQ (plain ("b_pitch"), 4.0f);
    page (R"js(
        const box = document.querySelector ("#kit-scratch input");
        box.focus(); box.value = "st"; __t.key (box, "Enter");
        0)js");
    EXPECT_EQ (plain ("b_pitch"), 4.0f);

    processor->kit.history.clear();
    page ("__t.pointer (document.querySelectorAll ('#kit-scratch button')[1], 'pointerdown', {}); 0");
    EXPECT_TRUE (fixtures::pumpUntil ([] { return plain ("b_pitch") >= 10.0f; })) << "a held press steps again and again";
    page ("__t.pointer (document.querySelectorAll ('#kit-scratch button')[1], 'pointerup', {}); 0");
    expectOneUndoStep ("b_pitch", 4.0f);
    EXPECT_EQ (touches(), juce::StringArray ("key:b_pitch", "click:b_pitch"));

    setPlain ("slope", 0.0f);
    processor->kit.history.clear();
    page (R"js(
        QUV.stepper (__t.scratch(), "slope");
        const [down, up] = document.querySelectorAll ("#kit-scratch button");
        __t.pointer (up, "pointerdown", {}); __t.pointer (up, "pointerup", {});
        __t.pointer (down, "pointerdown", {}); __t.pointer (down, "pointerup", {});
        0)js");
    EXPECT_EQ (plain ("slope"), 0.0f);
    processor->kit.history.undo();
    EXPECT_EQ (plain ("slope"), 1.0f);
    expectOneUndoStep ("slope", 0.0f);
    setPlain ("b_pitch", 0.0f);
}

// A toggle and a choice each arrive as one complete gesture.
TEST_F (KitScriptViewTest, ToggleAndChoiceAreOneCompleteGestureEach)
{
    setPlain ("lfo_sync", 0.0f);
    setPlain ("lfo_shape", 0.0f);
    GestureLog sync (*processor, indexOf ("lfo_sync")), shape (*processor, indexOf ("lfo_shape"));
    page (R"js(
        const area = __t.scratch();
        const button = document.createElement ("button");
        area.append (button);
        QUV.toggle (button, "lfo_sync");
        button.click();
        const row = document.createElement ("div");
        area.append (row);
        QUV.choice (row, "lfo_shape");
        row.querySelectorAll (".quv-choice-row button")[1].click();
        0)js");
    EXPECT_EQ (plain ("lfo_sync"), 1.0f);
    EXPECT_EQ (plain ("lfo_shape"), 1.0f);
    EXPECT_EQ (sync.order, "be");
    EXPECT_EQ (shape.order, "be");
    EXPECT_EQ (touches(), juce::StringArray ("click:lfo_sync", "click:lfo_shape"));
    setPlain ("lfo_sync", 0.0f);
    setPlain ("lfo_shape", 0.0f);
}

// At 150 % the window is 1404 x 840 and the body keeps 936 x 560, scaled from its top-left corner.
TEST_F (KitScriptViewTest, ZoomScalesTheBodyFromItsTopLeftCorner)
{
    ASSERT_TRUE (zoomTo (150));
    EXPECT_EQ (window->editor().getWidth(), 1404);
    EXPECT_EQ (window->editor().getHeight(), 840);
    const auto body = juce::JSON::parse (window->evaluate (R"js(JSON.stringify ((() => {
        const style = getComputedStyle (document.body);
        const box = document.body.getBoundingClientRect();
        return [document.body.style.transform, style.transformOrigin, style.width, style.height, box.width, box.height, document.body.style.zoom];
    })()))js").toString());
    EXPECT_EQ (juce::JSON::toString (body, true), R"x(["scale(1.5)", "0px 0px", "936px", "560px", 1404, 840, ""])x");
    EXPECT_TRUE (zoomTo (100));
    EXPECT_EQ (window->evaluate ("document.body.style.transform").toString(), "");
}

// This platform's web view names the item that opens the presets folder in its own words.
TEST_F (KitScriptViewTest, PresetsLabelIsLinuxs)
{
    EXPECT_EQ (window->evaluate ("QUV.revealPresetsLabel()").toString(),
               juce::String (juce::CharPointer_UTF8 ("Open presets folder\xe2\x80\xa6")));
}

// Changes without a hand on a control send no touch.
TEST_F (KitScriptViewTest, NoTouchForAutomationOrUndo)
{
    page ("QUV.knob (__t.scratch(), 'cutoff'); __t.key (document.querySelector ('#kit-scratch svg'), 'ArrowDown'); 0");
    window->evaluate ("__t.touches.length = 0; 0");
    setNormalised ("cutoff", 0.3f);
    page ("QUV.action ('quv_undo'); 0");
    fixtures::pumpFor (200);
    EXPECT_EQ (touches(), juce::StringArray());
    setPlain ("cutoff", 22000.0f);
}

// Real input from the X server (xdotool): a mouse drag and a wheel turn on the knob move "cutoff"
// as dispatched events do, so pointer capture and the wheel work with a real pointer.
TEST_F (KitScriptViewTest, RealPointerDragsAndWheelsTheKnob)
{
    if (! fixtures::canSendRealInput())
        GTEST_SKIP() << "xdotool (a Debian package) is not installed";
    const auto run = [] (const juce::String& words) { fixtures::runXdotool (juce::StringArray::fromTokens (words, false)); };

    setNormalised ("cutoff", 0.25f);
    GestureLog log (*processor, indexOf ("cutoff"));
    const auto centre = juce::JSON::parse (page (R"js(
        QUV.knob (__t.scratch(), "cutoff");
        document.getElementById ("kit-scratch").style.top = "300px"; // room above for the drag
        const box = document.querySelector ("#kit-scratch svg").getBoundingClientRect();
        JSON.stringify ([Math.round (box.left + box.width / 2), Math.round (box.top + box.height / 2)]))js").toString());
    ASSERT_EQ (centre.size(), 2);
    const auto at = window->editor().getScreenPosition() + juce::Point<int> (centre[0], centre[1]);
    const auto x = juce::String (at.x);
    const auto y = [&] (int up) { return juce::String (at.y - up); };

    run ("mousemove " + x + " " + y (0) + " mousedown 1 mousemove " + x + " " + y (50) + " mousemove " + x + " " + y (100)
         + " mouseup 1");
    // The web view's process takes the X server's events in its own time.
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return log.order == "be"; })) << log.order;
    EXPECT_NEAR (parameter ("cutoff").getValue(), 0.75f, 1e-3f);

    run ("mousemove " + x + " " + y (0) + " click --repeat 3 4"); // button 4: the wheel turned up
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return log.order == "bebe"; })) << log.order;
    EXPECT_GT (parameter ("cutoff").getValue(), 0.75f);
    EXPECT_EQ (touches(), juce::StringArray ("drag:cutoff", "wheel:cutoff"));
    window->evaluate ("document.getElementById ('kit-scratch').style.top = '0'; 0");
    setPlain ("cutoff", 22000.0f);
}
} // namespace
