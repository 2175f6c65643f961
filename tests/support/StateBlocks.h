#pragma once

#include "kit/XmlReading.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Saved-state blocks written and read by hand, for feeding the processor blocks of any shape.
namespace stateblocks
{
// "VC2!" (or another magic), the given length (the text's own by default), the text and its
// zero byte.
inline juce::MemoryBlock block (const std::string& text, std::optional<juce::uint32> length = {}, juce::uint32 magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) length.value_or ((juce::uint32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// The text of a block as getStateInformation writes it.
inline std::string textOf (const juce::MemoryBlock& state)
{
    return state.getSize() < 9 ? std::string() : std::string (static_cast<const char*> (state.getData()) + 8, state.getSize() - 9);
}

// `levels` opening texts, then as many closing ones: "<a><a></a></a>", "[[]]".
inline std::string nested (const std::string& open, const std::string& close, int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}
// The text with the contents of the first quoted value that follows `after` (as in `id="x"
// value="`) replaced; the text as it was when `after` is not in it.
inline std::string withQuoted (std::string text, const std::string& after, const std::string& contents)
{
    const auto at = text.find (after);
    if (at == std::string::npos)
        return text;
    const auto start = at + after.size(), end = text.find ('"', start);
    return text.replace (start, end - start, contents);
}

// before, then unit (i) for i = 0, 1, ... as long as they fit and are not empty, then after,
// then blanks before the root's end tag up to the reader's limit.
inline std::string largest (const std::string& before, const std::function<std::string (int)>& unit, const std::string& after)
{
    auto text = before;
    for (int i = 0;; ++i)
    {
        const auto next = unit (i);
        if (next.empty() || text.size() + next.size() + after.size() > quv::maxXmlBytes)
            break;
        text += next;
    }
    text += after;
    return text.insert (text.rfind ("</Parameters>"), quv::maxXmlBytes - text.size(), ' ');
}

struct BadBlock
{
    std::string what;
    juce::MemoryBlock state;
    enum Outcome
    {
        ignored,   // fails a check: nothing may change
        applied,   // restores the good block
        valueZero, // restores the good block with the value of the chosen parameter read as 0
    } outcome;
};

// Blocks that ask a restore and the next save for the most work a block of the reader's largest
// size can, each made from the text of a good state: more elements, names or attributes on an
// element than the reader takes, which are refused, and foreign elements within its limits, as
// many or as large as fit beside the state's own parts, which are restored and kept.
struct WorstBlock
{
    const char* what;
    std::string (*text) (const std::string& good);
    bool restores;
};

namespace worst
{
// Where the root's tag name ends in a good text, and where the kit's part, the root's last
// child, begins.
inline size_t rootNameEnd (const std::string& good) { return good.find ("<Parameters") + 11; }
inline size_t kitStart (const std::string& good) { return good.find ("<QuvKit"); }

inline std::string inserted (std::string good, size_t at, const std::string& part) { return good.insert (at, part); }

// The good text with as many units as fit at `at`.
inline std::string filled (const std::string& good, size_t at, const std::function<std::string (int)>& unit)
{
    return largest (good.substr (0, at), unit, good.substr (at));
}

// The start tags in a text with no comments or sections.
inline int elementsIn (const std::string& text)
{
    int count = 0;
    for (auto at = text.find ('<'); at != std::string::npos; at = text.find ('<', at + 1))
        count += text[at + 1] != '/' && text[at + 1] != '?';
    return count;
}

// Attributes named a<first>, a<first + 1>, ...
inline std::string attributes (int count, int first = 0)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (first + i) + "=\"\"";
    return text;
}
} // namespace worst

inline const WorstBlock worstBlocks[] = {
    { "20,000 attributes on the root",
      [] (const std::string& good) { return worst::inserted (good, worst::rootNameEnd (good), worst::attributes (20000)); }, false },
    { "attributes of one name on the root, as many as fit",
      [] (const std::string& good) { return worst::filled (good, worst::rootNameEnd (good), [] (int) { return std::string (" a=\"\""); }); },
      false },
    { "attributes of distinct names on the root, as many as fit",
      [] (const std::string& good) { return worst::filled (good, worst::rootNameEnd (good), [] (int i) { return worst::attributes (1, i); }); },
      false },
    { "elements of distinct names in falling order, as many as fit",
      [] (const std::string& good) {
          return worst::filled (good, worst::kitStart (good), [] (int i) { return "<n" + std::to_string (999999 - i) + "/>"; });
      },
      false },
    { "empty elements, as many as fit",
      [] (const std::string& good) { return worst::filled (good, worst::kitStart (good), [] (int) { return std::string ("<e/>"); }); }, false },
    { "as many elements as are read, with two attributes each",
      [] (const std::string& good) {
          const int room = quv::maxXmlElements - worst::elementsIn (good);
          return worst::filled (good, worst::kitStart (good), [&] (int i) { return i < room ? std::string ("<e a=\"\" b=\"\"/>") : ""; });
      },
      true },
    { "elements with the most attributes, as many as fit",
      [] (const std::string& good) {
          const auto element = "<e" + worst::attributes (quv::maxXmlAttributes) + "/>";
          return worst::filled (good, worst::kitStart (good), [&] (int) { return element; });
      },
      true },
    { "an attribute name that fills the block",
      [] (const std::string& good) {
          const std::string name (quv::maxXmlBytes - good.size() - 8, 'n');
          return worst::inserted (good, worst::kitStart (good), "<e " + name + "=\"\"/>");
      },
      true },
};

// Damaged blocks made from the text of a good one that holds a patch note and the kit's part:
// sizes, magic and length fields; the block cut every `cutStep` bytes; seeded noise; text that
// is no UTF-8 or has another root; nesting, an entity and a size past the reader's limits;
// values of the parameter `valueId` that are no finite number; a note nested 33 deep and a kit
// part of nonsense.
inline std::vector<BadBlock> badBlocks (const std::string& good, const std::string& valueId, size_t cutStep)
{
    std::vector<BadBlock> cases;
    const auto add = [&] (std::string what, juce::MemoryBlock state, BadBlock::Outcome outcome = BadBlock::ignored) {
        cases.push_back ({ std::move (what), std::move (state), outcome });
    };

    const auto real = block (good);
    add ("empty", {});
    add ("8 bytes", juce::MemoryBlock (real.getData(), 8));
    add ("wrong magic", block (good, {}, 0x21324357));
    add ("length 0", block (good, 0u));
    add ("length 0x80000000", block (good, 0x80000000u));

    // Cut anywhere before the text's last ">" (the length field still claims the whole text).
    for (size_t cut = 9; cut <= real.getSize() - 2; cut += cutStep)
        add ("cut at " + std::to_string (cut), juce::MemoryBlock (real.getData(), cut));
    add ("cut before its zero byte", juce::MemoryBlock (real.getData(), real.getSize() - 1), BadBlock::applied);

    juce::Random random (27);
    for (int doubling = 0; doubling < 8; ++doubling)
    {
        std::string noise ((size_t) 64 << doubling, '\0');
        for (auto& c : noise)
            c = (char) random.nextInt (256);
        add ("random bytes, " + std::to_string (noise.size()), block (noise));
    }

    add ("invalid UTF-8", block (withQuoted (good, "<QuvKit preset=\"", "Ch\xc3\x41ir")));
    auto foo = good;
    foo.replace (foo.find ("<Parameters>"), 12, "<Foo>");
    foo.replace (foo.rfind ("</Parameters>"), 13, "</Foo>");
    add ("root Foo", block (foo));

    const auto end = good.rfind ("</Parameters>");
    add ("100,000 nested elements", block (good.substr (0, end) + nested ("<a>", "</a>", 100000) + good.substr (end)));
    add ("a self-referring entity",
         block (R"(<?xml version="1.0"?><!DOCTYPE Parameters [<!ENTITY e "&e;&e;">]><Parameters>&e;</Parameters>)"));
    add ("1 MiB + 1 of text", block (good + std::string ((1 << 20) + 1 - good.size(), ' ')));

    for (const char* value : { "nan", "inf", "-inf", "1e999", "abc", "" })
        add (valueId + " \"" + value + "\"", block (withQuoted (good, "id=\"" + valueId + "\" value=\"", value)), BadBlock::valueZero);

    const auto note = "{&quot;format&quot;:1,&quot;patchA&quot;:&quot;x&quot;,&quot;y&quot;:" + nested ("[", "]", 32) + "}";
    add ("a note nested 33 deep", block (withQuoted (good, "note=\"", note)), BadBlock::applied);

    add ("a nonsense QuvKit",
         block (good.substr (0, good.find ("<QuvKit"))
                + R"(<QuvKit preset="../../../etc/passwd" zoom="nan" abActive="-1e999" editorWidth="x">)"
                + R"(<SlotA><Param id="cutoff" stored="nan" position="7"/><Param id="attack" value="inf"/></SlotA>)"
                + R"(<SlotB><SlotB><QuvKit/></SlotB></SlotB></QuvKit></Parameters>)"),
         BadBlock::applied);
    return cases;
}
} // namespace stateblocks
