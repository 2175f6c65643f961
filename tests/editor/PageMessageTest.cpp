#include "EditorFixtures.h"
#include "EditorWindow.h"
#include "editor/PageMessage.h"

#include <gtest/gtest.h>

// The page's messages on their way into JUCE's JSON parser: too deep a message is dropped before
// it can exhaust the message thread's stack, and a call whose text the parser cannot hold is
// still answered.
namespace
{
using fixtures::EditorWindow;

juce::String nested (int levels)
{
    return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels);
}

TEST (PageMessageTest, StringsTheParserCannotReadBecomeNullAndTooDeepAMessageNothing)
{
    const auto call = juce::String (R"({"eventId":"__juce__invoke","payload":{"name":"quv_loadPreset","params":["Pad"],"resultId":3}})");
    const struct
    {
        const char* what;
        juce::String message, parsed;
    } cases[] = {
        { "a call", call, call },
        { "U+0000", R"(["a\u0000b",1])", "[null,1]" },
        { "an escaped backslash before u0000", R"(["a\\u0000b"])", R"(["a\\u0000b"])" },
        { "a high surrogate alone", R"(["\ud800"])", "[null]" },
        { "a low surrogate alone", R"(["x\uDC00"])", "[null]" },
        { "a high surrogate before another escape", R"(["\ud800\u0041"])", "[null]" },
        { "a surrogate pair", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])" },
        { "a broken escape", R"(["\u00zz"])", "[null]" },
        { "only the strings that need it", R"(["ok","\u0000",'\u0000',{"k":"\u0000"}])", R"(["ok",null,null,{"k":null}])" },
        { "other characters", juce::CharPointer_UTF8 ("[\"Fl\xc3\xb6te \\u00e9\",\"\\u0000\"]"),
          juce::CharPointer_UTF8 ("[\"Fl\xc3\xb6te \\u00e9\",null]") },
        { "an unclosed string", R"(["\u0000)", R"(["\u0000)" },
        { "as deep as allowed", nested (velmo::maxPageMessageDepth), nested (velmo::maxPageMessageDepth) },
        { "one level deeper", nested (velmo::maxPageMessageDepth + 1), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.parsed, velmo::readablePageMessage (c.message));
    }
}

using PageChannelTest = editortest::ProcessorFixture;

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
