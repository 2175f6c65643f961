#pragma once

#include "patches/PatchNote.h"

namespace velmo::window
{
// The one-line wording of a notice about a preset's patches, kept to 60 code points where
// shortening its names can do it: names are lower-cased and quoted, and the longest shown name
// loses one character at a time, ending in "…", down to at least two of its own characters.
juce::String noticeText (const patchNote::MessageParts& part);
} // namespace velmo::window
