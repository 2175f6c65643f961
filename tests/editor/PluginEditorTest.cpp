/*
 * Drives the plug-in editor from both ends. Page events and script calls are sent in through the
 * web view and checked against parameter values, gesture counts, the undo history and the kit's
 * settings, while changes made on the processor are looked for as events in the page. Each test
 * opens its own window, and those that talk to the page wait for it to load first. Settings that
 * decide the opening size are written before the window is built. What crosses between the two
 * sides arrives asynchronously, so tests pump until a result shows, or for a fixed span to prove
 * that nothing came.
 */
#include "EditorFixtures.h"
#include "EditorWindow.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <set>

// The whole editor: the real processor with a patch folder of its own, its real editor in a
// window, and the page in the real web view.
namespace
{
using fixtures::EditorWindow;

// The 40 parameter ids in layout order.
const juce::StringArray layoutIds {
    "patch_a",     "patch_b",       "balance",       "b_pitch",      "start_a",        "start_b",
    "loop_start_a", "loop_end_a",   "xfade_a",       "loop_start_b", "loop_end_b",     "xfade_b",
    "output",      "cutoff",        "resonance",     "slope",        "drive",          "keytrack",
    "filter_env",  "filter_attack", "filter_decay",  "lfo_rate",     "lfo_sync",       "lfo_div",
    "lfo_depth",   "lfo_shape",     "attack",        "release",      "delay_time",     "delay_div",
    "delay_sync",  "delay_feedback", "delay_tone",   "delay_mix",    "rev_size",       "rev_decay",
    "rev_damping", "rev_predelay",  "rev_lowcut",    "rev_mix"
};
// These two lists are carved out of the layout list to give the slider ids, and are themselves
// compared in order with what the page receives, so they keep layout order too.
const juce::StringArray toggleIds { "lfo_sync", "delay_sync" };
const juce::StringArray comboIds { "slope", "lfo_div", "lfo_shape", "delay_div" };

juce::StringArray texts (const juce::var& list)
{
    juce::StringArray result;
    // Anything but an array gives an empty list, so a missing key fails the comparison with a
    // readable difference instead of a crash.
    if (const auto* array = list.getArray())
        for (const auto& item : *array)
            result.add (item.toString());
    return result;
}

struct PluginEditorTest : editortest::ProcessorFixture
{
    // Gesture counts are kept per parameter index, so ids have to be turned into indices before
    // looking them up.
    int indexOf (const char* id) { return parameter (id).getParameterIndex(); }
};

TEST_F (PluginEditorTest, InitialisationDataListsTheRelaysByKindAndTheTwentyFunctions)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    const auto data = window.evaluate ("window.__JUCE__.initialisationData");

    juce::StringArray sliderIds;
    for (const auto& id : layoutIds)
        if (! toggleIds.contains (id) && ! comboIds.contains (id))
            sliderIds.add (id);
    // 40 ids less 2 toggles and 4 combo boxes leave 34 sliders. A new parameter of another kind
    // must join one of the lists above, or it is expected here as a slider.
    EXPECT_EQ (34, sliderIds.size());
    EXPECT_EQ (sliderIds, texts (data["__juce__sliders"]));
    EXPECT_EQ (toggleIds, texts (data["__juce__toggles"]));
    EXPECT_EQ (comboIds, texts (data["__juce__comboBoxes"]));

    const auto functions = texts (data["__juce__functions"]);
    const std::set<juce::String> expected {
        "velmo_get_patches", "velmo_get_messages", "velmo_get_outline", "velmo_pick_patch",
        "velmo_step_patch", "velmo_randomize", "velmo_open_website", "quv_kitState", "quv_loadPreset",
        "quv_stepPreset", "quv_savePreset", "quv_deletePreset", "quv_revealPresets", "quv_undo",
        "quv_redo", "quv_toggleAb", "quv_copyAb", "quv_resetParam", "quv_setEditorSize", "quv_setZoom"
    };
    // Compared as sets, so the order in which functions are registered does not matter, but a
    // missing or an extra name fails.
    EXPECT_EQ (expected, std::set<juce::String> (functions.begin(), functions.end()));
}

// Page to host: each control's change is exactly one gesture, so one undo step.
TEST_F (PluginEditorTest, PageChangesAreOneGestureEachAndClampedToTheRange)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    fixtures::GestureCounter gestures (processor);
    auto& history = processor.kit.history;
    // A normalised value, as getValue() returns it, whereas the page sends plain units such as
    // 5000.
    const auto cutoffBefore = parameter ("cutoff").getValue();

    window.emitFromPage ("__juce__slidercutoff", "{ eventType: 'sliderDragStarted' }");
    // Three values inside one drag: the last, 1000, must stand, and together they may leave only a
    // single undo step.
    for (const auto* value : { "5000", "3000", "1000" })
        window.emitFromPage ("__juce__slidercutoff", juce::String ("{ eventType: 'valueChanged', value: ") + value + " }");
    window.emitFromPage ("__juce__slidercutoff", "{ eventType: 'sliderDragEnded' }");

    EXPECT_EQ (1, gestures.begins[indexOf ("cutoff")]);
    EXPECT_EQ (1, gestures.ends[indexOf ("cutoff")]);
    EXPECT_NEAR (1000.0f, plain ("cutoff"), 1.0f);
    ASSERT_TRUE (history.canUndo());
    history.undo();
    EXPECT_EQ (cutoffBefore, parameter ("cutoff").getValue());
    // Nothing is left after one undo, which shows that the three values were not recorded as
    // separate steps.
    EXPECT_FALSE (history.canUndo());

    // Toggles and combo boxes send no drag events, so a lone valueChanged has to open and close
    // its own gesture.
    window.emitFromPage ("__juce__togglelfo_sync", "{ eventType: 'valueChanged', value: true }");
    window.emitFromPage ("__juce__comboBoxslope", "{ eventType: 'valueChanged', value: 0 }");
    EXPECT_EQ (1, gestures.begins[indexOf ("lfo_sync")]);
    EXPECT_EQ (1, gestures.ends[indexOf ("lfo_sync")]);
    EXPECT_EQ (1.0f, parameter ("lfo_sync").getValue());
    EXPECT_EQ (1, gestures.begins[indexOf ("slope")]);
    EXPECT_EQ (1, gestures.ends[indexOf ("slope")]);
    EXPECT_EQ (0.0f, parameter ("slope").getValue());

    window.emitFromPage ("__juce__sliderrev_mix", "{ eventType: 'sliderDragStarted' }");
    window.emitFromPage ("__juce__sliderrev_mix", "{ eventType: 'valueChanged', value: 1e9 }");
    window.emitFromPage ("__juce__sliderrev_mix", "{ eventType: 'sliderDragEnded' }");
    // 1e9 lies far beyond the range and must land on its top end, which is 1.0 once normalised.
    EXPECT_EQ (1.0f, parameter ("rev_mix").getValue());
}

TEST_F (PluginEditorTest, HostChangesReachThePageRelay)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    // Collecting starts before the change, so that the event cannot slip past unseen.
    window.collect ("__juce__sliderrev_mix");

    set ("rev_mix", 20.0f);

    // Other events may come on the same channel, so any valueChanged close to 20 will do. The page
    // gets the plain value, not the normalised one, and the tolerance absorbs float rounding.
    ASSERT_TRUE (fixtures::pumpUntil ([&] {
        for (const auto& event : window.collected ("__juce__sliderrev_mix"))
            if (event["eventType"] == juce::var ("valueChanged") && std::abs ((double) event["value"] - 20.0) < 1e-3)
                return true;
        return false;
    }));
}

// A drag the page leaves open would hold the host's edit open for good.
TEST_F (PluginEditorTest, ADragLeftOpenEndsWhenThePageReloadsAndWhenTheEditorCloses)
{
    // Declared outside the window's block so that it outlives the editor and still counts the
    // gesture end sent while the editor is being destroyed.
    fixtures::GestureCounter gestures (processor);
    const auto cutoff = indexOf ("cutoff");
    {
        EditorWindow window (processor);
        ASSERT_TRUE (window.waitForPage());

        window.emitFromPage ("__juce__slidercutoff", "{ eventType: 'sliderDragStarted' }");
        window.emitFromPage ("__juce__slidercutoff", "{ eventType: 'valueChanged', value: 2000 }");
        EXPECT_EQ (0, gestures.ends[cutoff]);
        // The reload is deferred with a timeout so that the script can return its 0 before its
        // page goes away.
        window.evaluate ("setTimeout(() => location.reload(), 0); 0");
        ASSERT_TRUE (fixtures::pumpUntil ([&] { return gestures.ends[cutoff] == 1; }));
        ASSERT_TRUE (window.waitForPage());
        // The drag cut short by the reload still leaves its change in the undo history.
        EXPECT_TRUE (processor.kit.history.canUndo());

        window.emitFromPage ("__juce__slidercutoff", "{ eventType: 'sliderDragStarted' }");
        window.emitFromPage ("__juce__slidercutoff", "{ eventType: 'valueChanged', value: 3000 }");
        // Still 1, from the first drag: the second is open when the window goes out of scope, so
        // only the closing editor can bring the count to 2.
        EXPECT_EQ (1, gestures.ends[cutoff]);
    }
    EXPECT_EQ (2, gestures.begins[cutoff]);
    EXPECT_EQ (2, gestures.ends[cutoff]);
}

TEST_F (PluginEditorTest, KitStateComesOnceAfterAChangeAndNeverWhileNothingChangesOrTheBrowserIsHidden)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    window.collect ("quv_kitState");

    // The first state went at the first 10 Hz tick, before the page existed.
    ASSERT_TRUE (window.passTicks (12)); // four 10 Hz ticks
    EXPECT_EQ (0, window.collected ("quv_kitState").size());

    auto& drive = parameter ("drive");
    drive.setValueNotifyingHost (0.5f);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return window.collected ("quv_kitState").size() == 1; }));
    // Waiting on after the first event shows that one change is not announced again at later
    // ticks.
    ASSERT_TRUE (window.passTicks (12)); // four 10 Hz ticks
    const auto states = window.collected ("quv_kitState");
    ASSERT_EQ (1, states.size());
    EXPECT_TRUE ((bool) states[0]["modified"]);

    window.browser().setVisible (false);
    drive.setValueNotifyingHost (0.25f);
    ASSERT_TRUE (window.passTicks (12)); // four 10 Hz ticks
    window.browser().setVisible (true);
    ASSERT_TRUE (window.passTicks (12)); // four 10 Hz ticks
    // The change made while hidden must add no event, not even a late one during the four ticks
    // after the browser is shown again.
    EXPECT_EQ (1, window.collected ("quv_kitState").size());
}

// Names cross between the plug-in and the page as they are.
TEST_F (PluginEditorTest, APresetSavedFromThePageUnderANonAsciiNameIsListedAndTheNextCallStillAnswers)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    // The bytes are UTF-8 for a two-byte letter and a three-byte ellipsis, and the wrapper makes
    // the string decode them as such.
    const juce::String name = juce::CharPointer_UTF8 ("Fl\xc3\xb6te \xe2\x80\xa6");

    // JSON::toString quotes and escapes the name, and the brackets make it the one-element
    // argument list.
    const auto answer = window.call ("quv_savePreset", "[" + juce::JSON::toString (name) + "]");

    EXPECT_TRUE (processor.kit.manager.userFile (name).existsAsFile());
    EXPECT_EQ (name, answer["current"].toString());
    ASSERT_TRUE (answer["presets"].isArray());
    bool listed = false;
    for (const auto& preset : *answer["presets"].getArray())
        listed = listed || preset["name"].toString() == name;
    EXPECT_TRUE (listed);
    // A second call proves that the bridge still answers after the non-ASCII reply. The name in
    // this state is not that of the preset just saved.
    EXPECT_EQ (juce::var ("velmo24"), window.call ("quv_kitState")["name"]);
}

TEST_F (PluginEditorTest, ThePageStaysOnItsOwnAddressAndItsPolicyRefusesEvalAndFetches)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    // Loading another document would replace the window object and lose this mark, so finding it
    // later proves that the page never left.
    window.evaluate ("window.__stayed = true; 0");

    for (const auto* address : { "https://example.com/", "file:///etc/hostname", "data:text/html,<p>x</p>" })
    {
        SCOPED_TRACE (address);
        window.evaluate (juce::String ("location.href = '") + address + "'; 0");
        // Navigation starts asynchronously, so it gets time to happen before the mark is checked.
        fixtures::pumpFor (300);
        EXPECT_EQ (juce::var (true), window.evaluate ("window.__stayed === true"));
    }
    window.evaluate ("window.__opened = window.open('https://example.com/'); 0");
    fixtures::pumpFor (300);
    EXPECT_EQ (juce::var (true), window.evaluate ("window.__stayed === true && ! window.__opened"));
    // A popup opened by the host would show up as an additional desktop component.
    EXPECT_EQ (windowsBefore, juce::Desktop::getInstance().getNumComponents());

    // The listener is added before the two attempts so that it catches both violations, one from
    // eval and one from fetch, hence the count of 2 awaited below.
    window.evaluate ("window.__violations = [];"
                     " document.addEventListener('securitypolicyviolation', e => window.__violations.push(e.violatedDirective));"
                     " try { eval('1'); window.__evalRan = true; } catch (e) { window.__evalRan = false; }"
                     " fetch('https://example.com/').then(() => window.__fetched = true, () => window.__fetched = false); 0");
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return window.evaluate ("window.__violations.length").toString() == "2"; }));
    EXPECT_EQ (juce::var (false), window.evaluate ("window.__evalRan"));
    // Tested against true because the flag stays undefined until the promise settles.
    EXPECT_EQ (juce::var (true), window.evaluate ("window.__fetched !== true"));
}

TEST_F (PluginEditorTest, ZoomModeOpensAtTheZoomedSizeAndCannotBeResized)
{
    processor.kit.zoom = 150;
    EditorWindow window (processor);
    // 150 percent of 936 by 560 gives 1404 by 840.
    EXPECT_EQ (1404, window.editor().getWidth());
    EXPECT_EQ (840, window.editor().getHeight());
    EXPECT_FALSE (window.editor().isResizable());
}

TEST_F (PluginEditorTest, ResizableModeOpensAtTheStoredSizeAndStoresHostResizesClamped)
{
    processor.kit.windowMode = quv::WindowMode::resizable;
    processor.kit.editorWidth = 700;
    processor.kit.editorHeight = 400;
    EditorWindow window (processor);
    EXPECT_EQ (700, window.editor().getWidth());
    EXPECT_EQ (400, window.editor().getHeight());
    EXPECT_TRUE (window.editor().isResizable());

    // The one re-application comes 200 ms after the editor is first seen on screen, at a 10 Hz
    // poll; a slow machine (a sanitizer build) takes longer to show it.
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return dynamic_cast<PluginEditor&> (window.editor()).sizeSettled(); }));
    // 2000 is cut to the widest allowed 1600 and 300 raised to the lowest allowed 340, each side
    // on its own without keeping proportions. Resizing only once the size has settled keeps the
    // re-application out of the result.
    window.editor().setSize (2000, 300);
    EXPECT_EQ (1600, processor.kit.editorWidth.load());
    EXPECT_EQ (340, processor.kit.editorHeight.load());
}
} // namespace
