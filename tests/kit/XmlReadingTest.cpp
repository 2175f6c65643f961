/*
 * Checks which byte sequences the XML reader accepts. A table of documents, many of them built by
 * the small helpers, runs through readXml, and a null result means the document was refused.
 * Several cases come in pairs on either side of a limit on depth, elements, names or attributes,
 * so a limit that shifts by one fails a case.
 */
#include "kit/XmlReading.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string repeat (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The innermost text sits one level below the count, so nested (32, "<b/>") puts b at level 33.
std::string nested (int levels, const std::string& innermost = {})
{
    return repeat ("<a>", levels) + innermost + repeat ("</a>", levels);
}

// count elements <e/> in a root, or count attributes a0="", a1="", ... on the root; the
// distinct names of the elements "e0", "e1", ... and the root "r" together.
std::string elements (int count, bool distinctNames = false)
{
    // The root counts too: maxXmlElements - 1 children make a document of exactly maxXmlElements
    // elements, and with distinct names the same holds for maxXmlNames.
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<e" + (distinctNames ? std::to_string (i) : std::string()) + "/>";
    return text + "</r>";
}

std::string attributes (int count)
{
    std::string text = "<r";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";
    return text + "/>";
}

// Each character becomes its own byte followed by a zero byte, so "<" turns into 3C 00. This holds
// for ASCII input only.
std::string utf16LittleEndianWithMark (const std::string& ascii)
{
    std::string bytes = "\xff\xfe";
    for (char c : ascii)
        bytes += { c, '\0' };
    return bytes;
}

TEST (XmlReading, ParsesOnlyWhatItCanFollow)
{
    // Depth is counted along one branch: the 31-level branches side by side under r reach level 32
    // and pass. Tags inside comments, processing instructions and CDATA do not count. The "/>"
    // inside a quoted value must not close its element, or the 32 levels after it would seem to
    // start at level 1 and the 33-level document would be accepted.
    const struct
    {
        const char* what;
        // A std::string carries its own length, which the UTF-16 case needs because half of its
        // bytes after the mark are zero.
        std::string bytes;
        bool parsed;
    } cases[] = {
        { "a small document", "<?xml version=\"1.0\"?>\n<a x=\"1\" y='2'><b/></a>", true },
        { "no bytes", "", false },
        { "32 levels", nested (32), true },
        { "33 levels", nested (33), false },
        { "a leaf at level 33", nested (32, "<b/>"), false },
        { "32 levels twice over", "<r>" + repeat (nested (31), 3) + "</r>", true },
        { "40,000 levels", nested (40000), false },
        { "deep text after the root, which is never read", "<r/>" + nested (40000), true },
        { "close tags hidden in references the parser reads as text", "<r>" + repeat ("<a>&x</a>;", 40000) + "</r>", false },
        { "a self-referencing entity", "<!DOCTYPE a [<!ENTITY a \"&a;&a;\">]><a>&a;</a>", false },
        { "a document type in lower case", "<!doctype a><a/>", false },
        { "an entity declaration inside the root", "<a><!Entity b \"c\"></a>", false },
        { "markup in a comment, a processing instruction and a CDATA section",
          "<a><!-- " + nested (40) + " --><?p " + nested (40) + " ?><![CDATA[" + nested (40) + "]]></a>", true },
        { "a self-closing mark inside an attribute value", "<a x=\"/>\">" + nested (32) + "</a>", false },
        { "references that read as text", "<a x=\"&amp;&#38;&#x26;&other;\">&LT;&#65;&#x10FFFF;</a>", true },
        { "an ampersand that starts no reference", "<a>fish & chips</a>", false },
        { "nine hexadecimal digits", "<a>&#x000000041;</a>", false },
        { "a reference cut off by the end", "<a x=\"&#x", false },
        { "an attribute without quotes", "<a x=1></a>", false },
        { "a blank before the tag name", "< a></a>", false },
        { "a comment inside a tag", "<a <!-- c -->></a>", false },
        { "the most elements", elements (quv::maxXmlElements - 1), true },
        { "one element more", elements (quv::maxXmlElements), false },
        { "the most names", elements (quv::maxXmlNames - 1, true), true },
        { "one name more", elements (quv::maxXmlNames, true), false },
        { "the most attributes on an element", attributes (quv::maxXmlAttributes), true },
        { "one attribute more", attributes (quv::maxXmlAttributes + 1), false },
        { "an attribute name used twice counts twice", "<a" + repeat (" b=\"\"", quv::maxXmlAttributes + 1) + "/>", false },
        { "UTF-16 with a byte-order mark", utf16LittleEndianWithMark ("<a><b/></a>"), true },
        { "UTF-8 with a byte-order mark", "\xef\xbb\xbf<a/>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Passing the size keeps a zero byte from ending the input early.
        const auto xml = quv::readXml (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (xml != nullptr, c.parsed);

        if (xml != nullptr)
        {
            // The accepted documents all have a or r as their root, so this shows that the root
            // element is what comes back, even when more markup follows it.
            EXPECT_TRUE (xml->getTagName() == "a" || xml->getTagName() == "r");
        }
    }
}
} // namespace
