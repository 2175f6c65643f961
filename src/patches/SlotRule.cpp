/*
 * Picks the slots the two layers play by a circular search, settling layer A first so that layer B
 * can pass over its slot.
 */
#include "patches/SlotRule.h"

#include <cstddef>

namespace velmo
{
int firstUsableFrom (int request, int skip, const std::vector<SlotState>& states)
{
    const int start = (request >= 0 && request < numSlots) ? request : 0;

    for (int i = 0; i < numSlots; ++i)
    {
        // The modulo wraps the search: request 254 visits 254, 255, 0, 1 and on.
        const int slot = (start + i) % numSlots;

        if (slot != skip && slot < (int) states.size() && states[(std::size_t) slot] == SlotState::usable)
            return slot;
    }

    return -1;
}

std::pair<int, int> resolveSlots (int a, int b, const std::vector<SlotState>& states)
{
    const int slotA = firstUsableFrom (a, -1, states);

    if (slotA < 0)
        return { -1, -1 };

    return { slotA, firstUsableFrom (b, slotA, states) };
}
} // namespace velmo
