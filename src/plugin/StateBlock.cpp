#include "plugin/StateBlock.h"

#include "kit/XmlReading.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmo
{
namespace
{
// Well-formed UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates, nothing above
// U+10FFFF, every continuation byte in its place.
bool isValidUtf8 (const unsigned char* p, size_t size)
{
    for (const auto* end = p + size; p < end;)
    {
        // Eight ASCII bytes at a time, most of any state's text.
        if (std::uint64_t word = 0; end - p >= 8 && (std::memcpy (&word, p, 8), (word & 0x8080808080808080u) == 0))
        {
            p += 8;
            continue;
        }

        const unsigned c = *p++;
        if (c < 0x80)
            continue;

        // The sequence's length after its first byte, and the range of its second byte.
        int more = 0;
        unsigned low = 0x80, high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf)
            more = 1;
        else if (c >= 0xe0 && c <= 0xef)
        {
            more = 2;
            low = c == 0xe0 ? 0xa0 : 0x80;
            high = c == 0xed ? 0x9f : 0xbf;
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            more = 3;
            low = c == 0xf0 ? 0x90 : 0x80;
            high = c == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (end - p < more || *p < low || *p > high)
            return false;

        for (++p; --more > 0; ++p)
            if (*p < 0x80 || *p > 0xbf)
                return false;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes, const juce::String& rootTag)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};

    // No more than one byte past the largest readable text is looked at, whatever the sizes say.
    const auto* text = static_cast<const char*> (data) + headerBytes;
    const auto limit = std::min ({ (size_t) (sizeInBytes - headerBytes), (size_t) length, quv::maxXmlBytes + 1 });
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, limit));
    const auto textBytes = zero != nullptr ? (size_t) (zero - text) : limit;

    if (textBytes == 0 || textBytes > quv::maxXmlBytes || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), textBytes))
        return {};

    auto root = quv::readXml (text, textBytes);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return {};

    return root;
}
} // namespace velmo
