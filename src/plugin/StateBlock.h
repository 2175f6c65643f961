#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velmo
{
// The saved state's block as the host hands it back: "VC2!", a 32-bit little-endian text
// length, the UTF-8 XML text and a zero byte. The bytes are outside input: the text is read
// through the guarded XML reader only, and nothing is copied or allocated in proportion to the
// sizes the block or the host claim.
//
// The root element of the block's text, or null when any check fails: no data, a size of 8
// bytes or less (negative sizes included), a wrong magic, a length field that is not above 0 as
// a signed 32-bit number, text that is not valid UTF-8, text the guarded reader refuses or that
// holds no document, or a root whose tag is not rootTag in any letter case. The text is the
// bytes from offset 8 up to the length field, the end of the block or a zero byte, whichever
// comes first.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes, const juce::String& rootTag);
} // namespace velmo
