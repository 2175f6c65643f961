#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velmo
{
// Installed patches are numbered as slots 0 to 255; the patch parameters select among them.
inline constexpr int numSlots = 256;

// The state of one slot. Stored as 32-bit atomics by the patch loader.
enum class SlotState : int32_t
{
    usable = 0,  // an installed patch that has not failed
    noPatch = 1, // nothing installed there (or not scanned yet)
    failed = 2   // loading it failed; the loader keeps the reason
};

// The first usable slot counting upward from request (wrapping within 256; a request outside
// 0..255 starts at 0), passing over the slot `skip` (-1 skips none); -1 when there is none.
int firstUsableFrom (int request, int skip, const std::vector<SlotState>& states);

// Turns the two patch requests into the slots that play: layer A takes the first usable slot
// counting upward from a (wrapping within 256), layer B the first usable slot from b that is
// not layer A's. -1 where none is found; both are -1 when layer A finds nothing. A request
// outside 0..255 starts at slot 0, and slots past the end of the list count as not usable.
// Pure: callers copy the live states first so one resolution sees one consistent list.
std::pair<int, int> resolveSlots (int a, int b, const std::vector<SlotState>& states);
} // namespace velmo
