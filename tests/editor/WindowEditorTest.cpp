#include "EditorWindow.h"
#include "editor/PluginEditor.h"
#include "editor/WindowPayloads.h"
#include "kit/Snapshot.h"
#include "patches/PatchFixtures.h"
#include "patches/PatchNote.h"

#include <gtest/gtest.h>

// The window events and the product's native functions in the whole editor: the real processor
// on a patch folder of its own, its editor in a window and the page in the real web view. The
// loader thread is stopped, so each test decides when a load is published (loadNow).
namespace
{
using fixtures::EditorWindow;

const juce::StringArray windowEvents { "velmo_outline", "velmo_patches", "velmo_messages" };

class WindowEditorTest : public ::testing::Test
{
protected:
    // A processor on installed patches with these folder names.
    void start (const juce::StringArray& names)
    {
        for (const auto& name : names)
            ASSERT_TRUE (fixtures::writeSimplePatch (patches / name)) << name;
        processor = std::make_unique<PluginProcessor> (patches.get());
        processor->patchLoader.stopThread (-1);
        processor->patchLoader.loadNow();
    }

    static PluginEditor& editorOf (EditorWindow& window) { return dynamic_cast<PluginEditor&> (window.editor()); }

    void setPatch (const char* id, int slot)
    {
        auto& parameter = *processor->parameters.getParameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) slot));
    }

    int outlineVersion (int layer) const { return processor->patchLoader.getOutline (layer).version; }
    juce::String patchesJson() const { return juce::JSON::toString (velmo::window::patches (processor->getWindowPatches()), true); }

    static void collectWindowEvents (EditorWindow& window)
    {
        for (const auto& id : windowEvents)
            window.collect (id);
    }

    static int collectedCount (EditorWindow& window)
    {
        int count = 0;
        for (const auto& id : windowEvents)
            count += window.collected (id).size();
        return count;
    }

    static juce::var lastOf (EditorWindow& window, const char* eventId)
    {
        const auto list = window.collected (eventId);
        return list.isEmpty() ? juce::var() : list.getLast();
    }

    // A layer's "control" in a patches object; -1 when there is none (no event yet).
    static int controlOf (const juce::var& patchList, int layer)
    {
        const auto& layers = patchList["layers"];
        return layers.isArray() && layers.size() == 2 ? (int) layers[layer]["control"] : -1;
    }

    fixtures::TempFolder patches;
    std::unique_ptr<PluginProcessor> processor;
};

// All four at the third tick, for each new editor (its page is not loaded then: it asks for them
// itself when it loads), so this reads what each editor last sent.
TEST_F (WindowEditorTest, EachNewEditorsThirdTickSendsBothOutlinesThePatchListAndTheMessages)
{
    start ({ "p0", "p1", "p2" });
    // The ticks share the message thread with the pages loading, which takes seconds in a
    // sanitizer build on a busy machine; the waits end as soon as the tick has come.
    EditorWindow first (*processor);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return editorOf (first).lastSent().lastMessagesVersion == 0; }));
    EditorWindow second (*processor);
    EXPECT_EQ (editorOf (second).lastSent().lastMessagesVersion, -1);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return editorOf (second).lastSent().lastMessagesVersion == 0; }));

    for (auto* window : { &first, &second })
    {
        const auto& sent = editorOf (*window).lastSent();
        EXPECT_EQ (sent.lastOutlineVersion, (std::array<int, 2> { outlineVersion (0), outlineVersion (1) }));
        EXPECT_GE (sent.lastOutlineVersion[1], 0);
        EXPECT_EQ (sent.lastPatchesJson, patchesJson());
    }
}

TEST_F (WindowEditorTest, EventsComeOnlyWithAChangeAndNotWhileTheBrowserIsHidden)
{
    start ({ "p0", "p1", "p2", "p3" });
    EditorWindow window (*processor);
    ASSERT_TRUE (window.waitForPage());
    auto& editor = editorOf (window);
    collectWindowEvents (window);

    ASSERT_TRUE (window.passTicks (30)); // ten 10 Hz ticks
    EXPECT_EQ (collectedCount (window), 0);

    // The list at once, the outline once the loader has published.
    const int outlineBefore = editor.lastSent().lastOutlineVersion[0];
    setPatch ("patch_a", 2);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return window.collected ("velmo_patches").size() == 1; }));
    EXPECT_EQ (controlOf (lastOf (window, "velmo_patches"), 0), 2);
    ASSERT_TRUE (window.passTicks (9));
    EXPECT_EQ (window.collected ("velmo_outline").size(), 0);
    processor->patchLoader.loadNow();
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return window.collected ("velmo_outline").size() == 1; }));
    EXPECT_EQ ((int) lastOf (window, "velmo_outline")["slot"], 2);
    EXPECT_EQ (lastOf (window, "velmo_outline")["peaks"].size(), 2048);
    EXPECT_GT (editor.lastSent().lastOutlineVersion[0], outlineBefore);

    // A preset load naming a patch that is not installed.
    const auto note = velmo::patchNote::makeNote ("Organ", "p1");
    quv::Snapshot values { { "patch_a", 2.0f }, { "patch_b", 1.0f } };
    processor->adjustPresetValues (note, values);
    processor->presetExtrasLoaded (note);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return window.collected ("velmo_messages").size() == 1; }));
    const auto messages = lastOf (window, "velmo_messages");
    EXPECT_EQ ((int) messages["version"], 1);
    EXPECT_EQ (messages["items"][0]["text"].toString(), "warning: layer a: \"organ\" not installed. kept \"p2\".");

    // Hidden: the last-sent values follow every change, and showing the page again resends nothing.
    window.browser().setVisible (false);
    setPatch ("patch_b", 3);
    processor->patchLoader.loadNow();
    processor->presetExtrasLoaded ({});
    ASSERT_TRUE (fixtures::pumpUntil ([&] {
        const auto& sent = editor.lastSent();
        return sent.lastMessagesVersion == 2 && sent.lastOutlineVersion[1] == outlineVersion (1) && sent.lastPatchesJson == patchesJson();
    }));
    window.browser().setVisible (true);
    ASSERT_TRUE (window.waitForPage());
    collectWindowEvents (window);
    const int before = collectedCount (window);
    ASSERT_TRUE (window.passTicks (18));
    EXPECT_EQ (collectedCount (window), before);
}

// Names from files are data: each arrives in the page as the same code points, and none runs.
TEST_F (WindowEditorTest, PatchNamesArriveInThePageExactlyAndNeverRun)
{
    const juce::StringArray names { "say \"hi\"", "back\\slash", "two\nlines", "<script>", "<img src=x onerror=\"window.pwned=1\">",
                                    juce::CharPointer_UTF8 ("Fl\xc3\xb6te"), juce::CharPointer_UTF8 ("line\xe2\x80\xa8sep") };
    start (names);
    const auto installed = processor->getWindowPatches().names;
    ASSERT_EQ (installed.size(), names.size());    

    EditorWindow window (*processor);
    ASSERT_TRUE (window.waitForPage());
    window.collect ("velmo_patches");
    setPatch ("patch_a", 2);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return window.collected ("velmo_patches").size() == 1; }));

    // The expected names as code point numbers, which need no escaping.
    juce::StringArray expected;
    for (const auto& name : installed)
    {
        juce::StringArray points;
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            points.add (juce::String ((int) *p));
        expected.add ("[" + points.joinIntoString (",") + "]");
    }
    const auto same = window.evaluate ("(() => { const expected = [" + expected.joinIntoString (",") + "];"
                                       " const items = window.__events['velmo_patches'][0].items;"
                                       " return items.length === expected.length && items.every((item, i) =>"
                                       " JSON.stringify(Array.from(item.name).map(c => c.codePointAt(0))) === JSON.stringify(expected[i])); })()");
    EXPECT_EQ (same, juce::var (true));
    fixtures::pumpFor (200);
    EXPECT_EQ (window.evaluate ("typeof window.pwned"), juce::var ("undefined"));

    setPatch ("patch_b", 4);
    EXPECT_TRUE (fixtures::pumpUntil ([&] { return window.collected ("velmo_patches").size() == 2; }));
}

TEST_F (WindowEditorTest, ThePagesPickStepRandomizeAndUndo)
{
    start ({ "p0", "p1", "p2", "p3" });
    EditorWindow window (*processor);
    ASSERT_TRUE (window.waitForPage());
    ASSERT_TRUE (window.passTicks (9));
    window.collect ("velmo_patches");

    const auto picked = window.call ("velmo_pick_patch", "[0, 2]");
    EXPECT_EQ (controlOf (picked, 0), 2);
    EXPECT_EQ (picked["items"].size(), 4);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return controlOf (lastOf (window, "velmo_patches"), 0) == 2; }));

    // Layer B from 1 upward, past A's 2.
    const auto stepped = window.call ("velmo_step_patch", "[1, 1]");
    EXPECT_EQ (controlOf (stepped, 1), 3);
    ASSERT_TRUE (fixtures::pumpUntil ([&] { return controlOf (lastOf (window, "velmo_patches"), 1) == 3; }));

    EXPECT_EQ (juce::JSON::toString (window.call ("velmo_step_patch", "[1, 0]"), true), R"({"error": "the direction must be -1 or 1"})");

    const auto before = quv::captureSnapshot (*processor);
    const auto randomized = window.call ("velmo_randomize");
    ASSERT_NE (randomized.getDynamicObject(), nullptr);
    EXPECT_EQ (randomized.getDynamicObject()->getProperties().size(), 1);
    EXPECT_TRUE (randomized["seed"].toString().containsOnly ("0123456789"));
    EXPECT_NE (quv::captureSnapshot (*processor), before);

    window.call ("quv_undo");
    EXPECT_EQ (quv::captureSnapshot (*processor), before);
}
} // namespace
