/*
 * Counts open brackets in a single loop, without recursing itself, and skips quoted text so that
 * brackets inside strings don't count.
 */
#include "kit/JsonDepth.h"

namespace quv
{
bool jsonNestsTooDeep (const juce::String& text, int limit)
{
    int depth = 0;
    juce::juce_wchar openQuote = 0; // 0 outside a string

    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            return false;

        if (openQuote != 0)
        {
            if (c == '\\')
            {
                // Consumes the escaped character, so an escaped quote doesn't close the string.
                if (p.getAndAdvance() == 0)
                    return false;
            }
            else if (c == openQuote)
            {
                openQuote = 0;
            }

            continue;
        }

        switch (c)
        {
            case '"':
            case '\'':
                openQuote = c;
                break;

            case ']':
            case '}':
                if (depth < 2)
                    return false;
                --depth;
                break;

            case '[':
            case '{':
                // Tested before counting: at limit 2, "[[1]]" passes, while the third bracket of
                // "[[[" finds depth 2 and answers true.
                if (depth >= limit)
                    return true;
                ++depth;
                break;

            default:
                break;
        }
    }
}
} // namespace quv
