#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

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
} // namespace stateblocks
