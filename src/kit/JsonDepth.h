#pragma once

#include <juce_core/juce_core.h>

namespace quv
{
// True when the first JSON value in text opens more than `limit` nested arrays or objects.
// JUCE's JSON parser recurses once per level, so text from files is checked with this before
// it is parsed. Quoted strings (either quote character, with backslash escapes) are skipped;
// the scan stops, answering false, once the first top-level container closes.
bool jsonNestsTooDeep (const juce::String& text, int limit);
} // namespace quv
