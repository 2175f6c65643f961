/*
 * Calls the bridge's native functions directly, without a browser, and checks what they answer and
 * what they change. The fixture takes the functions and the resource provider from the options the
 * bridge fills in, and call() runs one function and hands back its answer. Single tests cover the
 * page, the list of functions and the shape of the kit state. Two tables cover the rest: accepted
 * calls run through CallTest, which compares each answer with a fresh bridge.state(), and refused
 * arguments run through RefusalTest, which compares everything before and after. Each test gets
 * its own fixture, so a case starts from the fresh state plus whatever it arranges itself.
 */
#include "EditorFixtures.h"
#include "QuvWebUi.h"
#include "kit/Launcher.h"

#include <cmath>
#include <limits>

namespace
{
using editortest::ProcessorFixture;
using editortest::TestEditor;

// The bridge of a plain editor, with its options as the editor would build the browser from
// them; the natives are called the way the browser calls them.
struct BridgeFixture : ProcessorFixture
{
    // Looks the function up by name, runs it and returns what it passed to its completion. An
    // unknown name is recorded as a failure and gives a void var, and the test then carries on.
    juce::var call (const juce::String& name, const juce::Array<juce::var>& args = {})
    {
        const auto& functions = options.getNativeFunctions();
        const auto found = functions.find (juce::Identifier (name));
        if (found == functions.end())
        {
            ADD_FAILURE() << "no native function " << name;
            return {};
        }

        juce::var answer;
        int answers = 0;
        // The completion captures locals by reference, so it has to be called before the native
        // function returns.
        found->second (args, [&] (juce::var given) {
            answer = std::move (given);
            ++answers;
        });
        // Zero here means no answer came during the call; two would mean the completion was used
        // twice. Either fails, with the function's name in the message.
        EXPECT_EQ (answers, 1) << name;
        return answer;
    }

    juce::String current()
    {
        const juce::ScopedLock scope (kit.manager.lock);
        return kit.manager.currentName;
    }

    // Drops the name and the baseline snapshot under one lock, so code holding the same lock
    // cannot see one without the other. The state then has no current preset and reports
    // "modified" as false, whatever the sound is.
    void forgetCurrentPreset()
    {
        const juce::ScopedLock scope (kit.manager.lock);
        kit.manager.currentName = {};
        kit.manager.loadedSnapshot.reset();
    }

    // One change gesture, as the page makes it: one undo step.
    void move (const juce::String& id, float plainValue)
    {
        parameter (id).beginChangeGesture();
        set (id, plainValue);
        parameter (id).endChangeGesture();
    }

    // The fresh preset list ends with this one, so the step cases use it as the edge from which a
    // step wraps. The factory list must not be empty.
    juce::String lastFactoryName() const { return kit.manager.factoryInfos.back().name; }

    juce::StringArray userFiles() const
    {
        juce::StringArray names;
        for (const auto& file : kit.manager.userDirectory().findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        // The order in which a directory is listed is not fixed, so the names are sorted to make
        // two listings comparable.
        names.sort (false);
        return names;
    }

    std::vector<juce::String> launched;
    // Records each launch target in the list above instead of opening it, so a test can check the
    // exact path and that nothing else was launched.
    const quv::Launcher::Replacement launcher { [this] (const juce::String& target) { launched.push_back (target); } };
    TestEditor editor { processor };
    quv::WebBridge bridge { kit, processor, editor };
    // Starts from empty options and keeps what the bridge adds. Members are initialised in the
    // order of declaration, so this has to stay below the bridge, and the bridge below the editor
    // it takes.
    juce::WebBrowserComponent::Options options = bridge.addTo ({});
};

// Gives the names in the order the properties were added, so comparing the result with a list
// checks the order as well as the set. A value that is not an object gives an empty list.
juce::StringArray propertyNames (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add (property.name.toString());
    return names;
}

// The kit state as JSON text without its "error" (the copy leaves the answer as it is).
juce::String withoutError (const juce::var& state)
{
    // Copying a juce::var that holds an object shares that object, so removing a property from a
    // plain copy would change the caller's answer too. Going through text makes a separate object.
    // The state must be an object, because the next line uses the pointer unchecked.
    auto copy = juce::JSON::parse (juce::JSON::toString (state, true));
    copy.getDynamicObject()->removeProperty ("error");
    return juce::JSON::toString (copy, true);
}

// One string for each preset, with the factory flag folded into it. Comparing an entry with a bare
// name such as "Mine" therefore also checks that it is a user preset. The state must hold a
// "presets" array.
std::vector<juce::String> presetEntries (const juce::var& state)
{
    std::vector<juce::String> entries;
    for (const auto& entry : *state["presets"].getArray())
        entries.push_back (entry["name"].toString() + (entry["factory"] ? " (factory)" : ""));
    return entries;
}

TEST_F (BridgeFixture, ProviderServesThePageAtTheRootOnly)
{
    int size = 0;
    const auto* page = QuvWebUi::getNamedResource ("index_html", size);
    ASSERT_NE (page, nullptr);
    // The resource is held as chars while the provider returns bytes, so it is viewed as bytes
    // here and compared in full, using the size the lookup reported.
    const auto* first = reinterpret_cast<const std::byte*> (page);
    const std::vector<std::byte> expected (first, first + size);

    const auto provider = options.getResourceProvider();
    // Calling an empty std::function throws, so the test stops here if the bridge set no provider.
    ASSERT_TRUE (provider);
    for (const auto* path : { "/", "/index.html" })
    {
        SCOPED_TRACE (path);
        const auto resource = provider (path);
        ASSERT_TRUE (resource.has_value());
        EXPECT_EQ (resource->mimeType, "text/html");
        EXPECT_EQ (resource->data, expected);
    }
    // Near misses of the two served paths: another extension, another case, a parent step, a
    // missing slash and a query. None may resolve, so the paths are matched exactly, without being
    // normalised first.
    for (const auto* path : { "/index.htm", "/INDEX.HTML", "/../index.html", "", "index.html", "/index.html?x=1" })
        EXPECT_FALSE (provider (path).has_value()) << path;
}

TEST_F (BridgeFixture, RegistersTheThirteenKitFunctions)
{
    juce::StringArray names;
    for (const auto& [name, function] : options.getNativeFunctions())
        names.add (name.toString());
    // Both lists are sorted the same way, so the container's own order does not matter. Comparing
    // whole lists makes an extra function fail as well as a missing one.
    names.sort (false);

    juce::StringArray expected { "quv_copyAb",  "quv_deletePreset", "quv_kitState",      "quv_loadPreset", "quv_redo",
                                 "quv_resetParam", "quv_revealPresets", "quv_savePreset", "quv_setEditorSize",
                                 "quv_setZoom", "quv_stepPreset",   "quv_toggleAb",      "quv_undo" };
    expected.sort (false);
    EXPECT_EQ (names, expected);
}

TEST_F (BridgeFixture, FreshKitStateInOrder)
{
    const auto state = call ("quv_kitState");
    // Ten properties in a fixed order. CallTest relies on this count when it expects "error" at
    // index 10, right after them.
    EXPECT_EQ (propertyNames (state), juce::StringArray ({ "presets", "current", "modified", "canUndo", "canRedo", "ab",
                                                           "windowMode", "zoom", "version", "name" }));
    EXPECT_EQ (state["current"].toString(), "Init");
    EXPECT_FALSE ((bool) state["modified"]);
    EXPECT_FALSE ((bool) state["canUndo"]);
    EXPECT_FALSE ((bool) state["canRedo"]);
    EXPECT_EQ (state["ab"].toString(), "A");
    EXPECT_EQ (state["windowMode"].toString(), "zoom");
    // The type matters beside the value: the zoom has to be an int in the answer, not a double
    // that happens to equal 100.
    EXPECT_TRUE (state["zoom"].isInt());
    EXPECT_EQ ((int) state["zoom"], 100);
    EXPECT_EQ (state["version"].toString(), "1.0.0");
    EXPECT_EQ (state["name"].toString(), "velmo24");

    const auto& presets = *state["presets"].getArray();
    // Stops the test on a wrong count, since the lines below index into the array.
    ASSERT_EQ (presets.size(), 16);
    EXPECT_EQ (propertyNames (presets[0]), juce::StringArray ({ "name", "factory" }));
    EXPECT_EQ (presets[0]["name"].toString(), "Init");
    for (const auto& entry : presets)
        EXPECT_TRUE (entry["factory"].isBool() && (bool) entry["factory"]) << entry["name"].toString();

    // The same object as state() gives, one line of JSON, no "error".
    EXPECT_EQ (juce::JSON::toString (state, true), juce::JSON::toString (bridge.state(), true));
    EXPECT_FALSE (juce::JSON::toString (state, true).containsChar ('\n'));
}

TEST_F (BridgeFixture, ModifiedComparesTheBaselineWithTheSound)
{
    const auto initial = plain ("cutoff");
    set ("cutoff", initial * 0.5f);
    EXPECT_TRUE ((bool) bridge.state()["modified"]);

    // Within the tolerance of the baseline's value: the same sound.
    set ("cutoff", initial * (1.0f - 2.0e-6f));
    EXPECT_FALSE ((bool) bridge.state()["modified"]) << plain ("cutoff") << " vs " << initial;

    // The cutoff is halved again as in the first step, which counted as modified there. The
    // missing baseline is what makes the result false now.
    forgetCurrentPreset();
    set ("cutoff", initial * 0.5f);
    EXPECT_FALSE ((bool) bridge.state()["modified"]) << "no baseline, nothing to differ from";
}

TEST_F (BridgeFixture, UnicodePresetNameCrossesAsItIs)
{
    // Holds characters of two, three and four bytes in UTF-8; the last lies beyond 16 bits, which
    // JSON escapes write as a surrogate pair. The explicit UTF-8 pointer is needed because a plain
    // char literal is taken as ASCII.
    const juce::String name = juce::CharPointer_UTF8 ("Fl\xc3\xb6te \xe2\x80\xa6 \xf0\x9f\x8e\xb9");
    const auto answer = call ("quv_savePreset", { name });
    EXPECT_FALSE (answer.hasProperty ("error")) << answer["error"].toString();

    // Writes the state as text and parses it again, so the name is checked after JSON escaping and
    // not just inside the var.
    const auto parsed = juce::JSON::parse (juce::JSON::toString (bridge.state(), true));
    EXPECT_EQ (parsed["current"].toString(), name);
    EXPECT_EQ (presetEntries (parsed).back(), name);
}

TEST_F (BridgeFixture, RevealCreatesTheFolderAndOpensExactlyIt)
{
    const auto folder = kit.manager.userDirectory();
    // Without this the check for a directory below would prove nothing. It also shows that asking
    // for the user directory does not create it.
    ASSERT_FALSE (folder.exists());

    const auto answer = call ("quv_revealPresets");
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (launched, std::vector<juce::String> { folder.getFullPathName() });
    EXPECT_EQ (juce::JSON::toString (answer, true), juce::JSON::toString (bridge.state(), true));
}

// One call after an arrangement, its expected error (none when empty) and what must then hold.
struct CallCase
{
    const char* what;
    // Runs before the call under test and may be null when the fresh state is the right start.
    std::function<void (BridgeFixture&)> arrange;
    const char* name;
    juce::Array<juce::var> args;
    // An empty text means the answer must have no "error" property at all, not merely an empty
    // one.
    const char* error;
    // Runs after the checks shared by all cases. It is called without a null test, so each case
    // has to supply one.
    std::function<void (BridgeFixture&, const juce::var& answer)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the description in place of the
// raw bytes of the struct.
void PrintTo (const CallCase& c, std::ostream* out) { *out << c.what; }

struct CallTest : BridgeFixture, ::testing::WithParamInterface<CallCase>
{
};

TEST_P (CallTest, AnswersTheKitState)
{
    const auto& c = GetParam();
    if (c.arrange)
        c.arrange (*this);
    // Cleared after the arrangement, so the count covers just the call under test. In "setZoom 150
    // twice" the first call resizes during the arrangement, and the expected count of 0 then shows
    // that the second did not.
    editor.resizes = 0;

    const auto answer = call (c.name, c.args);
    if (juce::String (c.error).isEmpty())
        EXPECT_FALSE (answer.hasProperty ("error")) << answer["error"].toString();
    else
        EXPECT_EQ (answer["error"].toString(), c.error);
    EXPECT_EQ (propertyNames (answer).indexOf ("error"), answer.hasProperty ("error") ? 10 : -1) << "error comes last";
    // The answer has to describe the state after the call, so it is compared with a state read
    // now. The error is removed first because bridge.state() carries none.
    EXPECT_EQ (withoutError (answer), juce::JSON::toString (bridge.state(), true));
    c.check (*this, answer);
}

using F = BridgeFixture;
using Answer = const juce::var&;

// Accepted calls, including those with nothing to do. A call with well-formed arguments that
// cannot apply, such as zoom 125 or an unknown parameter id, changes nothing and reports no error,
// while an empty preset name or a factory preset to delete gives an error text.
INSTANTIATE_TEST_SUITE_P (
    Calls, CallTest,
    ::testing::Values (
        CallCase { "save with an empty name", nullptr, "quv_savePreset", { "" }, "Give the preset a name first.",
                   [] (F& f, Answer a) {
                       EXPECT_EQ (presetEntries (a).size(), 16u);
                       EXPECT_TRUE (f.userFiles().isEmpty());
                   } },
        CallCase { "save", nullptr, "quv_savePreset", { "Mine" }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ (presetEntries (a).back(), "Mine");
                       EXPECT_EQ (a["current"].toString(), "Mine");
                       // The file is named after the preset, with the extension added.
                       EXPECT_EQ (f.userFiles(), juce::StringArray { "Mine.quvpreset" });
                   } },
        CallCase { "delete a factory preset", nullptr, "quv_deletePreset", { "Init" }, "Only user presets can be deleted.",
                   [] (F&, Answer a) {
                       EXPECT_EQ (a["current"].toString(), "Init");
                       EXPECT_EQ (presetEntries (a).size(), 16u);
                   } },
        CallCase { "delete the current user preset", [] (F& f) { f.call ("quv_savePreset", { "Mine" }); },
                   "quv_deletePreset", { "Mine" }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ (presetEntries (a).size(), 16u);
                       // Deleting the current preset leaves none current, and "modified" is then
                       // false, just as after forgetCurrentPreset().
                       EXPECT_EQ (a["current"].toString(), "");
                       EXPECT_FALSE ((bool) a["modified"]);
                       EXPECT_TRUE (f.userFiles().isEmpty());
                   } },
        CallCase { "load", nullptr, "quv_loadPreset", { "Velmo" }, "",
                   [] (F&, Answer a) {
                       EXPECT_EQ (a["current"].toString(), "Velmo");
                       EXPECT_TRUE ((bool) a["canUndo"]);
                   } },
        CallCase { "load with no name", nullptr, "quv_loadPreset", {}, "",
                   [] (F&, Answer a) {
                       // An empty argument list is accepted here and loads nothing, so no undo
                       // step appears. Two names, by contrast, are refused in the table further
                       // down.
                       EXPECT_EQ (a["current"].toString(), "Init");
                       EXPECT_FALSE ((bool) a["canUndo"]);
                   } },
        CallCase { "step 1 on the last preset wraps to the first",
                   [] (F& f) { f.call ("quv_loadPreset", { f.lastFactoryName() }); }, "quv_stepPreset", { 1 }, "",
                   [] (F&, Answer a) { EXPECT_EQ (a["current"].toString(), "Init"); } },
        CallCase { "step -1 with none current loads the last", [] (F& f) { f.forgetCurrentPreset(); }, "quv_stepPreset",
                   { -1 }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ (a["current"].toString(), f.lastFactoryName());
                       EXPECT_TRUE ((bool) a["canUndo"]) << "one undo step";
                   } },
        CallCase { "step skips an unreadable preset",
                   [] (F& f) {
                       f.call ("quv_savePreset", { "Good" });
                       // Written straight to the folder, since saving through the bridge would
                       // produce a readable preset.
                       f.kit.manager.userDirectory().getChildFile ("Broken.quvpreset").replaceWithText ("not a preset");
                       // Has to come last: saving made "Good" current, and the step must start
                       // from the last factory preset, with the user presets after it.
                       f.call ("quv_loadPreset", { f.lastFactoryName() });
                   },
                   "quv_stepPreset", { 1 }, "", [] (F&, Answer a) { EXPECT_EQ (a["current"].toString(), "Good"); } },
        CallCase { "step 0 loads nothing", nullptr, "quv_stepPreset", { 0 }, "",
                   [] (F&, Answer a) {
                       EXPECT_EQ (a["current"].toString(), "Init");
                       EXPECT_FALSE ((bool) a["canUndo"]);
                   } },
        CallCase { "a step of the int limit wraps without overflow", nullptr, "quv_stepPreset",
                   { std::numeric_limits<int>::max() }, "",
                   [] (F& f, Answer a) {
                       const auto list = f.kit.manager.list();
                       // The start is "Init" at index 0 and the list holds 16 presets, so the
                       // target is 2147483647 % 16 = 15, the last one. The cast to size_t keeps
                       // the sum on this side unsigned.
                       EXPECT_EQ (a["current"].toString(), list[(size_t) std::numeric_limits<int>::max() % list.size()].name);
                   } },
        CallCase { "setZoom 125 does nothing", nullptr, "quv_setZoom", { 125 }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ ((int) a["zoom"], 100);
                       // The editor's size at zoom 100, which the other zoom cases scale.
                       EXPECT_EQ (f.editor.extent(), juce::Point (936, 560));
                       EXPECT_EQ (f.editor.resizes, 0);
                   } },
        CallCase { "setZoom 150 twice sizes once", [] (F& f) { f.call ("quv_setZoom", { 150 }); }, "quv_setZoom", { 150 }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ ((int) a["zoom"], 150);
                       // 936 x 1.5 = 1404 and 560 x 1.5 = 840.
                       EXPECT_EQ (f.editor.extent(), juce::Point (1404, 840));
                       EXPECT_EQ (f.editor.resizes, 0);
                   } },
        CallCase { "setZoom 200 as a whole double", nullptr, "quv_setZoom", { 200.0 }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ ((int) a["zoom"], 200);
                       // 936 x 2 = 1872 and 560 x 2 = 1120. A double without a fraction counts as
                       // a whole number, so 200.0 works like 200.
                       EXPECT_EQ (f.editor.extent(), juce::Point (1872, 1120));
                       EXPECT_EQ (f.kit.zoom.load(), 200);
                   } },
        CallCase { "setZoom back to 100 as a 64-bit int", [] (F& f) { f.call ("quv_setZoom", { 150 }); }, "quv_setZoom",
                   { (juce::int64) 100 }, "",
                   [] (F& f, Answer) {
                       EXPECT_EQ (f.editor.extent(), juce::Point (936, 560));
                       // One resize, from 1404 x 840 back to 936 x 560; the one made while
                       // arranging is no longer counted.
                       EXPECT_EQ (f.editor.resizes, 1);
                   } },
        CallCase { "setEditorSize in zoom mode does nothing", nullptr, "quv_setEditorSize", { 700, 400 }, "",
                   [] (F& f, Answer) { EXPECT_EQ (f.editor.extent(), juce::Point (936, 560)); } },
        CallCase { "setEditorSize in resizable mode", [] (F& f) { f.kit.windowMode = quv::WindowMode::resizable; },
                   "quv_setEditorSize", { 700, 400 }, "",
                   [] (F& f, Answer a) {
                       // 700 x 400 lies within the limits and is taken as it is. In the next case
                       // 2000 x 200 breaks both, and each side is clamped on its own, giving 1600
                       // x 340.
                       EXPECT_EQ (f.editor.extent(), juce::Point (700, 400));
                       EXPECT_EQ (a["windowMode"].toString(), "resizable");
                   } },
        CallCase { "setEditorSize clamps to the limits", [] (F& f) { f.kit.windowMode = quv::WindowMode::resizable; },
                   "quv_setEditorSize", { 2000, 200 }, "",
                   [] (F& f, Answer) { EXPECT_EQ (f.editor.extent(), juce::Point (1600, 340)); } },
        CallCase { "resetParam is one undo step", [] (F& f) { f.set ("cutoff", 500.0f); }, "quv_resetParam", { "cutoff" }, "",
                   [] (F& f, Answer a) {
                       EXPECT_EQ (f.parameter ("cutoff").getValue(), f.parameter ("cutoff").getDefaultValue());
                       EXPECT_TRUE ((bool) a["canUndo"]);
                       f.call ("quv_undo");
                       EXPECT_FLOAT_EQ (f.plain ("cutoff"), 500.0f);
                       // The arrangement sets 500 without a gesture, which leaves no undo step.
                       // One undo therefore brings back 500 and empties the history, which shows
                       // that the reset added exactly one step.
                       EXPECT_FALSE ((bool) f.bridge.state()["canUndo"]);
                   } },
        CallCase { "resetParam of an unknown id", [] (F& f) { f.set ("cutoff", 500.0f); }, "quv_resetParam", { "nope" }, "",
                   [] (F& f, Answer a) {
                       EXPECT_FLOAT_EQ (f.plain ("cutoff"), 500.0f);
                       EXPECT_FALSE ((bool) a["canUndo"]);
                   } },
        CallCase { "toggleAb", nullptr, "quv_toggleAb", {}, "", [] (F&, Answer a) { EXPECT_EQ (a["ab"].toString(), "B"); } },
        CallCase { "undo and redo", [] (F& f) { f.move ("cutoff", 500.0f); f.call ("quv_undo"); }, "quv_redo", {}, "",
                   [] (F& f, Answer a) {
                       // The arrangement moves to 500 and undoes it, so the redo restores 500,
                       // uses up the redo side and can itself be undone.
                       EXPECT_FLOAT_EQ (f.plain ("cutoff"), 500.0f);
                       EXPECT_TRUE ((bool) a["canUndo"]);
                       EXPECT_FALSE ((bool) a["canRedo"]);
                   } }));

// A call whose arguments are refused, in a window mode; nothing may change.
struct Refusal
{
    const char* name;
    juce::Array<juce::var> args;
    const char* error;
    // The size cases override this with resizable: in zoom mode even a valid size has no effect,
    // so an unchanged editor would say nothing about the refusal.
    quv::WindowMode mode = quv::WindowMode::zoom;
};

void PrintTo (const Refusal& r, std::ostream* out)
{
    *out << r.name << " " << juce::JSON::toString (juce::var (r.args), true).toStdString();
}

struct RefusalTest : BridgeFixture, ::testing::WithParamInterface<Refusal>
{
};

TEST_P (RefusalTest, ChangesNothing)
{
    const auto& r = GetParam();
    kit.windowMode = r.mode;
    // Gives a wrongly accepted call something to change: a user preset on disk and, after two
    // moves and one undo, a cutoff of 500 with both an undo and a redo step available.
    call ("quv_savePreset", { "Mine" });
    move ("cutoff", 500.0f);
    move ("cutoff", 700.0f);
    call ("quv_undo");
    editor.resizes = 0;

    // Taken after the mode and the history are set up, so any later difference comes from the
    // refused call.
    const auto stateBefore = juce::JSON::toString (bridge.state(), true);
    const auto soundBefore = quv::captureSnapshot (processor);
    const auto filesBefore = userFiles();
    const auto slotsBefore = kit.slots;

    const auto answer = call (r.name, r.args);
    EXPECT_EQ (answer["error"].toString(), r.error);
    EXPECT_EQ (withoutError (answer), stateBefore);
    // Read again, apart from the answer, so that an answer built before a change could not hide
    // it.
    EXPECT_EQ (juce::JSON::toString (bridge.state(), true), stateBefore);
    EXPECT_TRUE (quv::captureSnapshot (processor) == soundBefore);
    EXPECT_EQ (userFiles(), filesBefore);
    EXPECT_EQ (kit.slots[0].has_value(), slotsBefore[0].has_value());
    EXPECT_EQ (kit.slots[1].has_value(), slotsBefore[1].has_value());
    EXPECT_EQ (editor.resizes, 0);
    EXPECT_TRUE (launched.empty());
}

// The texts are compared exactly with the "error" in the answer, so a change of wording in the
// bridge has to be made here too.
const char* const noArguments = "This action takes no arguments.";
const char* const presetName = "This action takes one preset name.";
const char* const parameterId = "This action takes one parameter id.";
const char* const wholeNumbers = "This action takes whole numbers.";
// Converting NaN or infinity to int is undefined in C++, so such values have to be refused before
// any conversion.
const auto nan = std::numeric_limits<double>::quiet_NaN();
const auto infinity = std::numeric_limits<double>::infinity();
const auto resizable = quv::WindowMode::resizable;

// Arguments are checked by type and count, without conversion: true and "1" are not numbers, an
// array holding one name is not a name, and a void argument still counts as one. Whole numbers
// must also fit an int, which rules out 1e12 and 4.0e9. The int limit is cast to 64 bits before 1
// is added, giving 2147483648, the first value too large.
INSTANTIATE_TEST_SUITE_P (
    Arguments, RefusalTest,
    ::testing::Values (
        Refusal { "quv_kitState", { 1 }, noArguments }, Refusal { "quv_revealPresets", { "x" }, noArguments },
        Refusal { "quv_undo", { 0 }, noArguments }, Refusal { "quv_redo", { juce::var() }, noArguments },
        Refusal { "quv_toggleAb", { true }, noArguments }, Refusal { "quv_copyAb", { "A" }, noArguments },
        Refusal { "quv_loadPreset", { "Velmo", "Init" }, presetName }, Refusal { "quv_loadPreset", { 2 }, presetName },
        Refusal { "quv_savePreset", { true }, presetName }, Refusal { "quv_savePreset", { "Mine", "Other" }, presetName },
        Refusal { "quv_deletePreset", { juce::var (juce::Array<juce::var> { "Mine" }) }, presetName },
        Refusal { "quv_resetParam", { "cutoff", "cutoff" }, parameterId }, Refusal { "quv_resetParam", { 1 }, parameterId },
        Refusal { "quv_stepPreset", { 1, 1 }, wholeNumbers }, Refusal { "quv_stepPreset", { true }, wholeNumbers },
        Refusal { "quv_stepPreset", { "1" }, wholeNumbers }, Refusal { "quv_stepPreset", { 0.5 }, wholeNumbers },
        Refusal { "quv_stepPreset", { 1e12 }, wholeNumbers },
        Refusal { "quv_stepPreset", { (juce::int64) std::numeric_limits<int>::max() + 1 }, wholeNumbers },
        Refusal { "quv_setZoom", { "150" }, wholeNumbers }, Refusal { "quv_setZoom", { 150.5 }, wholeNumbers },
        Refusal { "quv_setZoom", { nan }, wholeNumbers }, Refusal { "quv_setZoom", { infinity }, wholeNumbers },
        Refusal { "quv_setZoom", { 150, 150 }, wholeNumbers },
        Refusal { "quv_setEditorSize", { 700, 400, 1 }, wholeNumbers, resizable },
        Refusal { "quv_setEditorSize", { 700, true }, wholeNumbers, resizable },
        Refusal { "quv_setEditorSize", { 700, 4.0e9 }, wholeNumbers, resizable }));
} // namespace
