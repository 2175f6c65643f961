#pragma once

#include <juce_core/juce_core.h>

namespace velmo
{
// The deepest nesting of arrays and objects a message from the page may have. JUCE's JSON parser
// recurses once per level on the message thread; the page's own messages nest 4 levels at most.
constexpr int maxPageMessageDepth = 32;

// What JUCE parses of a message from the page (an event or a native call, as JSON text):
// - nothing (the message is dropped) when it nests deeper than maxPageMessageDepth; only a
//   foreign script could send that;
// - otherwise the text with null in place of each string that JUCE's parser cannot read, one
//   holding U+0000 or half a surrogate pair (\u escapes that JSON.stringify writes). The parser
//   would drop the whole message, and a native call would never be answered; with null in the
//   text's place every native function answers its own refusal.
juce::String readablePageMessage (const juce::String& json);
} // namespace velmo
