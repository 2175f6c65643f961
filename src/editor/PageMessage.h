#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>

namespace velmo
{
// The deepest nesting of arrays and objects a message from the page may have. JUCE's JSON parser
// recurses once per level on the message thread; the page's own messages nest 4 levels at most.
constexpr int maxPageMessageDepth = 32;

// What the editor makes of one message from the page (an event or a native call, as JSON text)
// before JUCE parses it.
struct PageMessage
{
    // The text JUCE parses; empty drops the message.
    juce::String json;
    // The resultId of a native call that is refused here, whose promise the editor answers itself.
    std::optional<juce::int64> refusedCall;
};

// Reads a message from the page, in time linear in its length (one pass over the text, then one
// parse of it):
// - too deep a message (more than maxPageMessageDepth levels) is dropped; only a foreign script
//   could send that; so is a text that ends in a minus sign, which JUCE's parser would read on
//   past its end;
// - a string that JUCE's parser cannot read, one holding U+0000 or half a surrogate pair (\u
//   escapes that JSON.stringify writes), becomes null: the parser would drop the whole message,
//   and a native call would never be answered; with null in the text's place every native
//   function answers its own refusal;
// - the message then passes only in a shape JUCE handles: an object whose "eventId" is a text
//   that is not empty, with a "payload". A native call ("__juce__invoke") passes only when its
//   payload names one of `functions`, its "params" is an array and its "resultId" a whole number:
//   JUCE hands the params to the function as an array without looking (anything else would be
//   read through a null pointer), and drops a call it cannot convert or find, leaving the page's
//   promise unsettled. Any other call is refused when it has a whole-number resultId to answer,
//   and dropped when not.
// Every message the page itself sends passes as it came.
PageMessage readablePageMessage (const juce::String& json, const std::set<juce::String>& functions);
} // namespace velmo
