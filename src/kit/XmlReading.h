#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace quv
{
// XML from outside the plug-in (preset files, embedded presets, the host's saved state) is read
// only through these, never with a juce::XmlDocument made on a file: that one also opens the
// files a document type declaration names, reads a file of any size whole, and recurses once
// per element level and once per entity expansion until the stack runs out.

// Larger documents are refused, whatever they hold.
constexpr std::size_t maxXmlBytes = 1 << 20;

// Deepest element nesting read; the root is level 1.
constexpr int maxXmlDepth = 32;

// Most elements and distinct element and attribute names in one document, and most attributes
// on one element. JUCE finds an element's attribute, or a value tree's property, by walking them
// from the first, and its parser keeps every name in one sorted array, moving the names after it
// to insert a new one: with more of either, reading and writing a document take time that grows
// with their square. Each element costs a few allocations on every read and write. The plug-in's
// states hold about 125 elements, 17 names and at most 5 attributes on an element, its presets
// fewer; these leave room for whatever a later version adds, and keep the reading, restoring and
// saving of the worst document of maxXmlBytes far below a second.
constexpr int maxXmlElements = 1 << 16;
constexpr int maxXmlNames = 1024;
constexpr int maxXmlAttributes = 64;

// Parses bytes decoded as JUCE decodes files (byte-order marks honoured, UTF-8 otherwise).
// Null when the bytes are more than maxXmlBytes or hold no document, and, before any parsing,
// when the text holds "<!DOCTYPE" or "<!ENTITY" in any letter case, nests elements deeper than
// maxXmlDepth or goes past any of the limits above. The depth is counted the way JUCE's parser
// reads the text; text it could read in another way (a start tag that breaks off, an "&" that
// starts no reference of the form "&name;", "&#digits;" or "&#xhex;") is refused too, since
// there the parser may nest what a count sees closed.
std::unique_ptr<juce::XmlElement> readXml (const void* data, std::size_t size);

// The same for a regular file (or a symbolic link to one), of which at most maxXmlBytes + 1
// bytes are read, so a file that is too big, or grows while it is read, is refused without
// reading it whole. Pipes, devices and folders are refused without being read or waited on.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file);
} // namespace quv
