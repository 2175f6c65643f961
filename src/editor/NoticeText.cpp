#include "editor/NoticeText.h"

#include <vector>

namespace velmo::window
{
namespace
{
constexpr int maxLength = 60; // code points

// A sentence around up to two quoted names: before Q0 between Q1 after, with `quoted` of the
// names in it (0, 1 or 2).
struct Wording
{
    juce::String before, between, after;
    int quoted = 0;
};

Wording wordingFor (const juce::String& kind, int layer)
{
    const juce::String layerName = layer == 1 ? "layer b" : "layer a";

    if (kind == "missing")
        return { "warning: " + layerName + ": ", " not installed. kept ", ".", 2 };
    if (kind == "unreadable")
        return { "warning: " + layerName + ": patch unreadable. kept ", {}, ".", 1 };
    if (kind == "moved")
        return { layerName + ": ", " is on layer a. moved to ", ".", 2 };
    return { layerName + ": " + kind, {}, {}, 0 };
}

struct ShownName
{
    juce::String name;
    int length = 0; // code points
    int cut = 0;

    // Code points between the quotes: the name less its cut characters, and "…" once cut.
    int shownLength() const noexcept { return cut > 0 ? length - cut + 1 : length; }
    bool canBeCut() const noexcept { return length - cut >= 2; }
    juce::String quoted() const
    {
        const auto shown = cut > 0 ? name.substring (0, length - cut) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"))
                                   : name;
        return "\"" + shown + "\"";
    }
};
} // namespace

juce::String noticeText (const patchNote::MessageParts& part)
{
    const auto wording = wordingFor (part.kind, part.layer);

    std::vector<ShownName> names;
    for (const auto& name : part.names)
    {
        auto lower = name.toLowerCase();
        const int length = lower.length();
        names.push_back ({ std::move (lower), length, 0 });
    }
    const size_t padded = part.kind == "missing" || part.kind == "moved" ? 2 : 1;
    while (names.size() < padded)
        names.push_back ({});

    // The length is counted rather than built at each step, so a long name costs one pass.
    const auto sentenceLength = [&] {
        int length = wording.before.length() + wording.between.length() + wording.after.length();
        for (size_t i = 0; i < (size_t) wording.quoted; ++i)
            length += names[i].shownLength() + 2;
        return length;
    };

    while (sentenceLength() > maxLength)
    {
        ShownName* longest = nullptr;
        for (auto& name : names)
            if (name.canBeCut() && (longest == nullptr || name.shownLength() > longest->shownLength()))
                longest = &name;

        if (longest == nullptr)
            break;
        ++longest->cut;
    }

    auto text = wording.before;
    if (wording.quoted > 0)
        text << names[0].quoted() << wording.between;
    if (wording.quoted > 1)
        text << names[1].quoted();
    return text + wording.after;
}
} // namespace velmo::window
