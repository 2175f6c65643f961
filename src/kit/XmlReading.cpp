#include "kit/XmlReading.h"

#include "kit/FileReading.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace quv
{
namespace
{
using Text = juce::String::CharPointerType;

struct Section
{
    const char* open;
    const char* close;
};

// Comments, processing instructions and CDATA sections, which the parser skips whole.
constexpr Section sections[] = { { "<!--", "-->" }, { "<?", "?>" }, { "<![CDATA[", "]]>" } };

const Section* sectionAt (Text p)
{
    if (p[1] != '!' && p[1] != '?')
        return nullptr;

    for (const auto& section : sections)
        if (p.compareUpTo (juce::CharPointer_ASCII (section.open), (int) std::strlen (section.open)) == 0)
            return &section;

    return nullptr;
}

// Moves p past the next `end`; false when there is none.
bool skipPast (Text& p, const char* end)
{
    const auto at = p.indexOf (juce::CharPointer_ASCII (end));

    if (at < 0)
        return false;

    p += at + (int) std::strlen (end);
    return true;
}

// The characters JUCE's parser allows in tag and attribute names: below 160 by a fixed table,
// above by the C library, as there.
bool isNameCharacter (juce::juce_wchar c)
{
    if (c >= 160)
        return juce::CharacterFunctions::isLetterOrDigit (c);

    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || c == '_' || c == '-' || c == ':' || c == '.';
}

// Blanks between a tag's parts. The parser asks the C library about every character; where the
// locale makes it count more characters as blanks, this refuses a tag the parser reads.
Text skipBlanks (Text p)
{
    for (;; ++p)
    {
        const auto c = *p;
        const bool blank = c < 128 ? (c == ' ' || (c >= '\t' && c <= '\r')) : juce::CharacterFunctions::isWhitespace (c);

        if (! blank)
            return p;
    }
}

bool skipName (Text& p)
{
    const auto start = p;

    while (isNameCharacter (*p))
        ++p;

    return p != start;
}

// From an "&": a reference that the parser reads as one character ("&amp;", "&#38;",
// "&#x26;") or as its own name (any other "&name;"), never as markup. At most 12 decimal or 8
// hexadecimal digits: the parser reads no more.
bool skipReference (Text& p)
{
    ++p;
    int count = 0;

    if (*p == '#')
    {
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        for (; hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : juce::CharacterFunctions::isDigit (*p); ++p)
            ++count;

        if (count > (hex ? 8 : 12))
            return false;
    }
    else
    {
        for (; isNameCharacter (*p); ++p)
            ++count;
    }

    if (count == 0 || *p != ';')
        return false;

    ++p;
    return true;
}

// The element and attribute names of a document, each of which the parser looks up in JUCE's
// one sorted pool of names, and adds to it when new.
class Names
{
public:
    // Moves p past a name; false when there is none there or it is one name too many.
    bool skip (Text& p)
    {
        const auto start = p;

        if (! skipName (p))
            return false;

        seen.emplace (start.getAddress(), (size_t) (p.getAddress() - start.getAddress()));
        return seen.size() <= (size_t) maxXmlNames;
    }

private:
    std::unordered_set<std::string_view> seen;
};

// From a "<" that opens an element: its name, then at most maxXmlAttributes attributes each
// written name="value" or name='value' (blanks allowed around "="), then "/>" or ">". Anything
// else is refused, so the parser ends the tag exactly where this does.
bool skipStartTag (Text& p, bool& selfClosing, Names& names)
{
    ++p;

    if (! names.skip (p))
        return false;

    for (int attributes = 0;; ++attributes)
    {
        p = skipBlanks (p);

        if (*p == '>' || (*p == '/' && p[1] == '>'))
        {
            selfClosing = *p == '/';
            p += selfClosing ? 2 : 1;
            return true;
        }

        if (attributes == maxXmlAttributes || ! names.skip (p))
            return false;

        p = skipBlanks (p);
        if (*p != '=')
            return false;

        p = skipBlanks (p + 1);
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;

        for (++p; *p != quote;)
        {
            if (*p == 0)
                return false;

            if (*p != '&')
                ++p;
            else if (! skipReference (p))
                return false;
        }

        ++p;
    }
}

// "<!DOCTYPE" or "<!ENTITY" anywhere, in any letter case, even inside a comment.
bool holdsDeclaration (const juce::String& text)
{
    const auto startsDeclaration = [] (const char* p, const char* keyword)
    {
        for (; *keyword != 0; ++p, ++keyword)
            if ((*p | 0x20) != (*keyword | 0x20))
                return false;
        return true;
    };

    // Byte by byte: every byte of a multi-byte UTF-8 character is above 0x7f, so none is
    // taken for part of an ASCII keyword.
    for (const char* p = text.toRawUTF8(); (p = std::strstr (p, "<!")) != nullptr; ++p)
        if (startsDeclaration (p + 2, "doctype") || startsDeclaration (p + 2, "entity"))
            return true;

    return false;
}

// Walks the text as JUCE's parser reads it, up to the end of the first element: sections are
// skipped, a close tag ends the innermost open element whatever its name, and text between
// tags may hold only references that read as text.
bool isSafeToParse (const juce::String& text)
{
    if (holdsDeclaration (text))
        return false;

    int depth = 0, elements = 0;
    Names names;

    for (auto p = text.getCharPointer(); *p != 0;)
    {
        if (*p == '&')
        {
            if (! skipReference (p))
                return false;
        }
        else if (*p != '<')
        {
            ++p;
        }
        else if (const auto* section = sectionAt (p))
        {
            p += (int) std::strlen (section->open);

            if (! skipPast (p, section->close))
                return false;
        }
        else if (p[1] == '/')
        {
            if (depth == 0 || ! skipPast (p, ">"))
                return false;

            if (--depth == 0)
                return true;
        }
        else
        {
            bool selfClosing = false;

            if (depth >= maxXmlDepth || ++elements > maxXmlElements || ! skipStartTag (p, selfClosing, names))
                return false;

            if (! selfClosing)
                ++depth;
            else if (depth == 0)
                return true;
        }
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readXml (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > maxXmlBytes)
        return {};

    const auto text = juce::String::createStringFromData (data, (int) size);

    if (! isSafeToParse (text))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! readAtMost (file, (juce::int64) maxXmlBytes + 1, data))
        return {};

    return readXml (data.getData(), data.getSize());
}
} // namespace quv
