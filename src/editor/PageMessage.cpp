#include "editor/PageMessage.h"

#include "kit/JsonDepth.h"

#include <optional>
#include <utility>

namespace velmo
{
namespace
{
using Text = juce::String::CharPointerType;

// The code unit of the four hex digits at p, which moves past them; -1 when they aren't four hex
// digits (p then stops at the first other character).
int codeUnit (Text& p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i, ++p)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool isHighSurrogate (int unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (int unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// One quoted string: where it ends (after its closing quote), whether it closes before the end
// of the text, and whether JUCE's parser can read it.
struct QuotedString
{
    Text end;
    bool closed = false;
    bool readable = true;
};

// p is just after the opening quote.
QuotedString scanString (Text p, juce::juce_wchar quote)
{
    QuotedString string { p };
    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return string;
        ++p;
        if (c == quote)
        {
            string.end = p;
            string.closed = true;
            return string;
        }
        if (c != '\\')
            continue;
        if (*p == 0)
            return string;
        if (p.getAndAdvance() != 'u')
            continue;

        const auto unit = codeUnit (p);
        if (isHighSurrogate (unit))
        {
            // Readable only as the first half of a pair.
            auto next = p;
            if (*next == '\\' && *++next == 'u' && isLowSurrogate (codeUnit (++next)))
                p = next;
            else
                string.readable = false;
        }
        else if (unit <= 0 || isLowSurrogate (unit))
        {
            string.readable = false;
        }
    }
}

// The text with null in place of every string JUCE's parser cannot read, in one pass: the pieces
// between those strings are copied once each into a buffer of the text's size.
juce::String withReadableStrings (const juce::String& json)
{
    std::optional<juce::MemoryOutputStream> readable;
    auto copiedUpTo = json.getCharPointer();
    const auto copyUpTo = [&] (Text end) {
        readable->write (copiedUpTo.getAddress(), (size_t) (end.getAddress() - copiedUpTo.getAddress()));
    };

    for (auto p = json.getCharPointer(); ! p.isEmpty();)
    {
        const auto start = p;
        const auto c = p.getAndAdvance();
        if (c != '"' && c != '\'')
            continue;

        const auto string = scanString (p, c);
        // An unclosed string is left to the parser, which refuses the message.
        if (! string.closed)
            break;
        p = string.end;
        if (! string.readable)
        {
            if (! readable)
                readable.emplace (json.getNumBytesAsUTF8());
            copyUpTo (start);
            *readable << "null";
            copiedUpTo = p;
        }
    }

    if (! readable)
        return json;
    copyUpTo (copiedUpTo.findTerminatingNull());
    return readable->toUTF8();
}

bool isWholeNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64();
}

const juce::Identifier eventIdKey { "eventId" }, payloadKey { "payload" };
const juce::Identifier nameKey { "name" }, paramsKey { "params" }, resultIdKey { "resultId" };
const juce::String nativeCallId { "__juce__invoke" };
} // namespace

PageMessage readablePageMessage (const juce::String& json, const std::set<juce::String>& functions)
{
    if (quv::jsonNestsTooDeep (json, maxPageMessageDepth))
        return {};
    // JUCE's parser reads a number's first digit after a minus sign without looking for the text's
    // end, so a text that ends in one would be read past its end.
    if (json.trimEnd().endsWithChar ('-'))
        return {};

    // Read with JUCE's own parser, so that the checks see what JUCE's handling will see: an
    // event's eventId and payload, and a call's name, params and resultId.
    auto readable = withReadableStrings (json);
    const auto message = juce::JSON::fromString (readable);
    const auto* event = message.getDynamicObject();
    if (event == nullptr)
        return {};

    const auto& eventId = event->getProperty (eventIdKey);
    if (! eventId.isString() || eventId.toString().isEmpty() || ! event->hasProperty (payloadKey))
        return {};
    if (eventId.toString() != nativeCallId)
        return { std::move (readable), {} };

    const auto* call = event->getProperty (payloadKey).getDynamicObject();
    if (call == nullptr)
        return {};

    const auto& name = call->getProperty (nameKey);
    const auto& resultId = call->getProperty (resultIdKey);
    if (! isWholeNumber (resultId))
        return {};
    if (name.isString() && functions.count (name.toString()) != 0 && call->getProperty (paramsKey).isArray())
        return { std::move (readable), {} };
    return { {}, (juce::int64) resultId };
}
} // namespace velmo
