/*
 * Checks which saved state blocks velmo::readStateBlock turns into XML and which it refuses with a
 * null result. A block is four magic bytes, a four-byte length, the text and a zero byte; block()
 * builds one and can be given a false length. The cases go through readA, which reduces a result
 * to one string, so accepted and refused blocks fit in the same table. They cover the framing, the
 * UTF-8 encoding and the limits on the XML itself.
 */
#include "StateFixture.h"
#include "kit/XmlReading.h"
#include "plugin/StateBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
using statetest::block;

const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?> )";

// The size -2 stands for the whole block, which leaves -1 free to be passed on as a real negative
// size.
std::unique_ptr<juce::XmlElement> read (const juce::MemoryBlock& state, int size = -2)
{
    return velmo::readStateBlock (state.getData(), size == -2 ? (int) state.getSize() : size, "Parameters");
}

// The attribute "a" of the block's root when the block reads, else "refused".
std::string readA (const juce::MemoryBlock& state, int size = -2)
{
    const auto root = read (state, size);
    // A root without the attribute gives an empty string, so it can't be mistaken for a refusal.
    return root == nullptr ? "refused" : root->getStringAttribute ("a").toStdString();
}

TEST (StateBlock, ReadsTheTextBetweenTheLengthAndTheFirstZeroByte)
{
    const auto text = header + R"(<Parameters a="1"><PARAM id="x" value="2"/></Parameters>)";
    // The count 6 is needed: without it the string would end at its leading zero byte and add
    // nothing.
    auto withTail = block (text + std::string ("\0<junk", 6));
    // The offset of the closing zero byte, after 8 bytes of magic and length. A size of zeroAt
    // still holds the whole text; one less loses the final ">".
    const auto zeroAt = text.size() + 8;

    const struct
    {
        const char* what;
        juce::MemoryBlock state;
        int size;
        const char* result;
    } cases[] = {
        { "the block as written", block (text), -2, "1" },
        { "bytes after a zero byte", withTail, -2, "1" },
        { "a length past the block", block (text, 0x7fffffffu), -2, "1" },
        { "a length that cuts the text", block (text, (juce::uint32) text.size() - 1), -2, "refused" },
        { "a size that cuts the text", block (text), (int) zeroAt - 1, "refused" },
        { "a size that ends at the text", block (text), (int) zeroAt, "1" },
        { "the root in another case", block (header + R"(<PARAMETERS a="2"/>)"), -2, "2" },
        { "no declaration", block (R"(<Parameters a="3"/>)"), -2, "3" },
        { "UTF-8 of two, three and four bytes", block (header + "<Parameters a=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\"/>"), -2,
          "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9" },
        { "a byte-order mark", block ("\xef\xbb\xbf<Parameters a=\"4\"/>"), -2, "4" },
        { "root Foo", block (header + R"(<Foo a="1"/>)"), -2, "refused" },
        { "no element", block (header), -2, "refused" },
        { "length 0", block (text, 0u), -2, "refused" },
        { "length 0x80000000", block (text, 0x80000000u), -2, "refused" },
        { "only a zero byte", block (""), -2, "refused" },
        { "8 bytes", block (text), 8, "refused" },
        { "a negative size", block (text), -1, "refused" },
        { "the largest negative size", block (text), std::numeric_limits<int>::min(), "refused" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readA (c.state, c.size), c.result) << c.what;

    EXPECT_EQ (velmo::readStateBlock (nullptr, 100, "Parameters"), nullptr);
    auto wrongMagic = block (text);
    // The magic must match in case, unlike the root's name.
    static_cast<char*> (wrongMagic.getData())[0] = 'v';
    EXPECT_EQ (read (wrongMagic), nullptr);
}

TEST (StateBlock, RefusesTextThatIsNotWellFormedUtf8)
{
    // Each sequence is placed inside an attribute of an otherwise well-formed document, so the
    // bytes alone can cause the refusal.
    const char* const invalid[] = {
        "\x80",             // a lone continuation byte
        "\xc3\x41",         // a lead byte without its continuation
        "\xc0\xaf",         // an overlong "/"
        "\xe0\x80\xaf",     // an overlong "/" in three bytes
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\xf5\x80\x80\x80", // a lead byte no sequence has
        "\xff\xfe",         // a UTF-16 byte-order mark
        "\xe2\x82",         // cut short by the quote
    };

    for (const char* bytes : invalid)
        EXPECT_EQ (readA (block (header + "<Parameters a=\"" + bytes + "\"/>")), "refused") << juce::String::toHexString (bytes, (int) std::strlen (bytes));
}

TEST (StateBlock, RefusesWhatTheGuardedReaderRefuses)
{
    // The root counts as a level too, so 32 nested elements make 33.
    const auto deep = header + "<Parameters>" + stateblocks::nested ("<a>", "</a>", 32) + "</Parameters>";
    std::string big = header + "<Parameters a=\"5\"/>";
    // Blanks after the root are legal XML, so the size is all that separates the refused text from
    // the accepted one, which is a single byte shorter.
    big += std::string (quv::maxXmlBytes + 1 - big.size(), ' ');

    EXPECT_EQ (readA (block (deep)), "refused");                                 // 33 levels
    EXPECT_EQ (readA (block (big)), "refused");                                  // 1 MiB + 1
    EXPECT_EQ (readA (block (big.substr (0, quv::maxXmlBytes))), "5");           // 1 MiB
    // The entity refers to itself, so expanding it would never end.
    EXPECT_EQ (readA (block (header + R"(<!DOCTYPE Parameters [<!ENTITY e "&e;">]><Parameters a="&e;"/>)")), "refused");
}
} // namespace
