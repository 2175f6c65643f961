#include "EditorFixtures.h"
#include "EditorWindow.h"
#include "editor/PageMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <set>

// The page's messages on their way into JUCE's JSON parser: too deep a message is dropped before
// it can exhaust the message thread's stack, one of a shape JUCE's handling cannot take is dropped
// or, as a native call, refused, and a call whose text the parser cannot hold or that is refused
// is still answered.
namespace
{
using fixtures::EditorWindow;

juce::String nested (int levels)
{
    return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels);
}

// A message of an event the editor doesn't listen to, with this payload.
juce::String event (const juce::String& payload)
{
    return R"({"eventId":"e","payload":)" + payload + "}";
}

// A native call with these fields in its payload.
juce::String call (const juce::String& fields)
{
    return R"({"eventId":"__juce__invoke","payload":{)" + fields + "}}";
}

const std::set<juce::String> functions { "quv_kitState", "quv_loadPreset", "quv_undo" };

TEST (PageMessageTest, StringsTheParserCannotReadBecomeNullAndTooDeepAMessageNothing)
{
    const auto loadPad = call (R"("name":"quv_loadPreset","params":["Pad"],"resultId":3)");
    const struct
    {
        const char* what;
        juce::String message, parsed;
    } cases[] = {
        { "a call", loadPad, loadPad },
        { "U+0000", event (R"(["a\u0000b",1])"), event ("[null,1]") },
        { "an escaped backslash before u0000", event (R"(["a\\u0000b"])"), event (R"(["a\\u0000b"])") },
        { "a high surrogate alone", event (R"(["\ud800"])"), event ("[null]") },
        { "a low surrogate alone", event (R"(["x\uDC00"])"), event ("[null]") },
        { "a high surrogate before another escape", event (R"(["\ud800\u0041"])"), event ("[null]") },
        { "a surrogate pair", event (R"(["\ud83d\ude00"])"), event (R"(["\ud83d\ude00"])") },
        { "a broken escape", event (R"(["\u00zz"])"), event ("[null]") },
        { "only the strings that need it", event (R"(["ok","\u0000",'\u0000',{"k":"\u0000"}])"),
          event (R"(["ok",null,null,{"k":null}])") },
        { "other characters", event (juce::CharPointer_UTF8 ("[\"Fl\xc3\xb6te \\u00e9\",\"\\u0000\"]")),
          event (juce::CharPointer_UTF8 ("[\"Fl\xc3\xb6te \\u00e9\",null]")) },
        { "a call's argument", call (R"("name":"quv_loadPreset","params":["\ud800"],"resultId":3)"),
          call (R"("name":"quv_loadPreset","params":[null],"resultId":3)") },
        { "an unclosed string", event (R"(["\u0000)"), "" },
        { "as deep as allowed", event (nested (velmo::maxPageMessageDepth - 1)), event (nested (velmo::maxPageMessageDepth - 1)) },
        { "one level deeper", event (nested (velmo::maxPageMessageDepth)), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = velmo::readablePageMessage (c.message, functions);
        EXPECT_EQ (c.parsed, read.json);
        EXPECT_FALSE (read.refusedCall.has_value());
    }
}

// Messages of every shape, as a foreign script in the page could send them. The page's own
// messages (native calls made by JUCE's frontend, the relays' events) pass as they came, and so
// do odd payloads of the relays' events, which JUCE reads field by field with a check. A message
// JUCE's handling cannot take is dropped; a native call JUCE would not run is refused when it has
// a whole-number resultId, which the editor then answers.
struct Shape
{
    enum Outcome
    {
        passes,
        dropped,
        refused, // answered under its resultId
    };

    const char* what;
    juce::String message;
    Outcome outcome;
    juce::int64 resultId = 0;
};

const Shape shapes[] = {
    { "a call from the page", call (R"("name":"quv_kitState","params":[],"resultId":0)"), Shape::passes },
    { "a call with arguments", call (R"("name":"quv_loadPreset","params":["Pad"],"resultId":12)"), Shape::passes },
    { "a slider's value", R"({"eventId":"__juce__sliderbalance","payload":{"eventType":"valueChanged","value":-12.5}})", Shape::passes },
    { "a slider's drag", R"({"eventId":"__juce__sliderbalance","payload":{"eventType":"sliderDragStarted"}})", Shape::passes },
    { "a toggle's value", R"({"eventId":"__juce__togglelfo_sync","payload":{"eventType":"valueChanged","value":true}})", Shape::passes },
    { "a combo box's value", R"({"eventId":"__juce__comboBoxslope","payload":{"eventType":"valueChanged","value":0.5}})", Shape::passes },
    { "a slider's null payload", R"({"eventId":"__juce__sliderbalance","payload":null})", Shape::passes },
    { "a slider's number payload", R"({"eventId":"__juce__sliderbalance","payload":5})", Shape::passes },
    { "a slider's event type a number", R"({"eventId":"__juce__sliderbalance","payload":{"eventType":5}})", Shape::passes },
    { "a slider's value missing", R"({"eventId":"__juce__sliderbalance","payload":{"eventType":"valueChanged"}})", Shape::passes },
    { "a slider's value a text", R"({"eventId":"__juce__sliderbalance","payload":{"eventType":"valueChanged","value":"1"}})", Shape::passes },
    { "a slider's value beyond a float", R"({"eventId":"__juce__sliderbalance","payload":{"eventType":"valueChanged","value":1e999}})", Shape::passes },
    { "a toggle's value a number", R"({"eventId":"__juce__togglelfo_sync","payload":{"eventType":"valueChanged","value":1}})", Shape::passes },
    { "a combo box's value a bool", R"({"eventId":"__juce__comboBoxslope","payload":{"eventType":"valueChanged","value":true}})", Shape::passes },
    { "a combo box's unknown event", R"({"eventId":"__juce__comboBoxslope","payload":{"eventType":"sliderDragEnded"}})", Shape::passes },
    { "a completion sent back", R"({"eventId":"__juce__complete","payload":{"promiseId":"x"}})", Shape::passes },

    { "params null", call (R"("name":"quv_undo","params":null,"resultId":900001)"), Shape::refused, 900001 },
    { "params a text", call (R"("name":"quv_undo","params":"abc","resultId":900002)"), Shape::refused, 900002 },
    { "params a number", call (R"("name":"quv_undo","params":5,"resultId":900003)"), Shape::refused, 900003 },
    { "params like an array", call (R"("name":"quv_loadPreset","params":{"length":5},"resultId":900004)"), Shape::refused, 900004 },
    { "params a bool", call (R"("name":"quv_undo","params":true,"resultId":900005)"), Shape::refused, 900005 },
    { "params missing", call (R"("name":"quv_undo","resultId":900006)"), Shape::refused, 900006 },
    { "name a number", call (R"("name":5,"params":[],"resultId":900007)"), Shape::refused, 900007 },
    { "name missing", call (R"("params":[],"resultId":900008)"), Shape::refused, 900008 },
    { "name empty", call (R"("name":"","params":[],"resultId":900009)"), Shape::refused, 900009 },
    { "name of no function", call (R"("name":"quv_nothing","params":[],"resultId":900010)"), Shape::refused, 900010 },
    { "name and params null", call (R"("name":null,"params":null,"resultId":900011)"), Shape::refused, 900011 },
    { "a resultId beyond 32 bits", call (R"("name":"quv_undo","params":null,"resultId":4294967296)"), Shape::refused, 4294967296 },

    { "resultId a text", call (R"("name":"quv_undo","params":null,"resultId":"1")"), Shape::dropped },
    { "resultId a fraction", call (R"("name":"quv_undo","params":null,"resultId":1.5)"), Shape::dropped },
    { "resultId null", call (R"("name":"quv_undo","params":null,"resultId":null)"), Shape::dropped },
    { "resultId missing", call (R"("name":"quv_undo","params":null)"), Shape::dropped },
    { "a call's payload a number", R"({"eventId":"__juce__invoke","payload":5})", Shape::dropped },
    { "a call's payload an array", R"({"eventId":"__juce__invoke","payload":[{"name":"quv_undo","params":null,"resultId":1}]})", Shape::dropped },
    { "a call's payload null", R"({"eventId":"__juce__invoke","payload":null})", Shape::dropped },
    { "eventId a number", R"({"eventId":5,"payload":{}})", Shape::dropped },
    { "eventId empty", R"({"eventId":"","payload":{}})", Shape::dropped },
    { "eventId missing", R"({"payload":{"name":"quv_undo","params":null,"resultId":1}})", Shape::dropped },
    { "payload missing", R"({"eventId":"__juce__invoke"})", Shape::dropped },
    { "an array", R"([{"eventId":"__juce__invoke","payload":{"name":"quv_undo","params":null,"resultId":1}}])", Shape::dropped },
    { "a text", R"("__juce__invoke")", Shape::dropped },
    { "no JSON", R"({"eventId":"__juce__invoke","payload":)", Shape::dropped },
    { "a text ending in a minus sign", R"({"eventId":"e","payload":-)", Shape::dropped },
    { "a minus sign and blanks at the end", "[- \n", Shape::dropped },
};

TEST (PageMessageTest, ShapesJuceCannotTakeAreDroppedAndCallsRefused)
{
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.what);
        const auto read = velmo::readablePageMessage (shape.message, functions);
        EXPECT_EQ (shape.outcome == Shape::passes ? shape.message : juce::String(), read.json);
        EXPECT_EQ (shape.outcome == Shape::refused, read.refusedCall.has_value());
        EXPECT_EQ (shape.resultId, read.refusedCall.value_or (0));
    }
}

using PageChannelTest = editortest::ProcessorFixture;

// In a child process: opens the editor and sends every shape from its page, as the web view
// hands the page's messages over; then calls a native function through JUCE's frontend with its
// arguments taken away on their way out. Answers 0 when every refused call was answered with an
// error, the relays had their events, the page's own promise settled, and the editor still
// answers.
int sendEveryShape (PluginProcessor& processor)
{
    const auto fail = [] (const juce::String& why) { std::cerr << why << std::endl; return 1; };
    EditorWindow window (processor);
    if (! window.waitForPage())
        return fail ("the page never loaded");

    window.collect ("__juce__complete");
    for (const auto& shape : shapes)
        window.evaluate ("window.__JUCE__.postMessage (" + juce::JSON::toString (shape.message) + "); 0");

    for (const auto& shape : shapes)
    {
        const auto answered = [&] {
            for (const auto& completion : window.collected ("__juce__complete"))
                if ((juce::int64) completion["promiseId"] == shape.resultId && completion["result"]["error"].toString().isNotEmpty())
                    return true;
            return false;
        };
        if (shape.outcome == Shape::refused && ! fixtures::pumpUntil (answered))
            return fail (juce::String ("no refusal answered ") + shape.what);
    }

    if (processor.parameters.getParameter ("lfo_sync")->getValue() < 0.5f)
        return fail ("the relays never had their events");

    window.evaluate ("window.__refusal = 'pending';"
                     "const backend = window.__JUCE__.backend, emit = backend.emitEvent;"
                     "backend.emitEvent = (id, payload) => {"
                     "  backend.emitEvent = emit;"
                     "  emit.call (backend, id, Object.assign ({}, payload, { params: null })); };"
                     "Juce.getNativeFunction ('quv_undo') ().then (answer => window.__refusal = answer.error); 0");
    if (! fixtures::pumpUntil ([&] { return window.evaluate ("window.__refusal").toString() != "pending"; }))
        return fail ("the page's own promise never settled");
    if (window.evaluate ("window.__refusal").toString().isEmpty())
        return fail ("the page's own promise settled without an error");

    if (window.call ("quv_kitState")["name"] != juce::var ("velmo24"))
        return fail ("the editor stopped answering");
    return 0;
}

// A message JUCE's handling could not take would crash the host: in a child process, a crash
// fails this test and the others still run.
TEST_F (PageChannelTest, MessagesOfEveryShapeLeaveTheEditorAnsweringAndRefusedCallsSettled)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (std::_Exit (sendEveryShape (processor)), ::testing::ExitedWithCode (0), "");
}

// JUCE's parser recurses once per level, on the message thread: 100,000 levels would overflow
// its stack.
TEST_F (PageChannelTest, TooDeepAMessageIsDroppedAndTheNextCallIsAnswered)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    window.evaluate ("const deep = '['.repeat (100000) + ']'.repeat (100000);"
                     "window.__JUCE__.postMessage ('{\"eventId\":\"__juce__invoke\",\"payload\":{\"name\":\"quv_undo\","
                     "\"params\":[' + deep + '],\"resultId\":7}}'); 0");
    EXPECT_EQ (juce::var ("velmo24"), window.call ("quv_kitState")["name"]);
}

// Texts JUCE cannot hold: U+0000 and half a surrogate pair. The call is refused as any call with
// an argument it cannot use, and answered.
TEST_F (PageChannelTest, ACallWithATextTheParserCannotHoldIsAnsweredWithItsRefusal)
{
    EditorWindow window (processor);
    ASSERT_TRUE (window.waitForPage());
    const struct
    {
        const char *function, *arguments, *refusal;
    } cases[] = {
        { "quv_savePreset", R"(["a\u0000b"])", "This action takes one preset name." },
        { "quv_loadPreset", R"(["\ud800"])", "This action takes one preset name." },
        { "velmo_get_outline", R"(["\u0000"])", "the layer must be 0 (a) or 1 (b)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.function);
        EXPECT_EQ (juce::var (c.refusal), window.call (c.function, c.arguments)["error"]);
    }
}
} // namespace
