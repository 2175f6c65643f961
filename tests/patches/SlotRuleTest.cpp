/*
 * Checks the rule that turns two requested slots into the slots the layers use. resolveSlots
 * searches upwards from each request for a usable slot, going from 255 back to 0, and B also
 * passes over the slot A was given. A layer that finds nothing gets -1. One test goes through
 * chosen cases, the other tries many pairs on a sparse list.
 */
#include "patches/SlotRule.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
using velmo::SlotState;

// A list of `size` slots in state `fill`, with the given slots set to `state`.
std::vector<SlotState> states (size_t size, SlotState fill, std::initializer_list<int> slots = {},
                               SlotState state = SlotState::usable)
{
    std::vector<SlotState> list (size, fill);
    // The index isn't checked, so the given slots must be below size.
    for (auto slot : slots)
        list[(size_t) slot] = state;
    return list;
}

struct Case
{
    const char* what;
    int a, b;
    std::vector<SlotState> list;
    int expectA, expectB;
};

TEST (SlotRule, ResolvesBothLayers)
{
    const auto all = states (256, SlotState::usable);
    const auto none = states (256, SlotState::noPatch);
    // From 200 the search for A meets nothing up to 255 and wraps to 0. B starts at 200 too, finds
    // 0 taken and gets 1.
    const auto tenInstalled = states (256, SlotState::noPatch, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    // The helper sets a single state besides the fill, so the failed slot is added by hand.
    auto slot2Failed = states (256, SlotState::noPatch, { 3, 4 });
    slot2Failed[2] = SlotState::failed;

    // A request outside 0 to 255 starts at 0 instead of being refused: 300 for A gives 0. B gets
    // -1 rather than A's slot when there is no second usable one.
    const Case cases[] = {
        { "same request: B moves up", 5, 5, all, 5, 6 },
        { "distinct requests", 5, 9, all, 5, 9 },
        { "B wraps past 255", 255, 255, all, 255, 0 },
        { "both searches wrap", 200, 200, tenInstalled, 0, 1 },
        { "only one usable slot", 0, 0, states (256, SlotState::noPatch, { 3 }), 3, -1 },
        { "nothing usable", 0, 7, none, -1, -1 },
        { "nothing usable, B usable elsewhere is not searched", 0, 7, states (256, SlotState::failed), -1, -1 },
        { "failed slot passed over", 2, 3, slot2Failed, 3, 4 },
        { "B skips A's slot, not its own failed neighbours", 4, 3,
          states (256, SlotState::failed, { 3, 4, 6 }), 4, 3 },
        { "B passes A's slot and a failed slot", 10, 10, [] {
              auto list = states (256, SlotState::usable);
              // B starts at 10, which A holds, passes the failed 11 and stops at 12.
              list[11] = SlotState::failed;
              return list;
          }(),
          10, 12 },
        { "short list: slots past its end are not usable", 3, 3, states (5, SlotState::usable), 3, 4 },
        { "short list wraps to 0", 4, 4, states (5, SlotState::usable), 4, 0 },
        { "empty list", 0, 0, {}, -1, -1 },
        { "negative A starts at 0", -4, 1, all, 0, 1 },
        { "A above 255 starts at 0", 300, 0, all, 0, 1 },
        { "negative B starts at 0", 7, -1, all, 7, 0 },
        { "B above 255 starts at 0, passing A", 0, 256, all, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto [slotA, slotB] = velmo::resolveSlots (c.a, c.b, c.list);
        EXPECT_EQ (slotA, c.expectA);
        EXPECT_EQ (slotB, c.expectB);
    }
}

TEST (SlotRule, LayersNeverShareASlot)
{
    // Any request pair over a sparse list: the two results differ unless both are -1.
    auto list = states (256, SlotState::noPatch, { 17, 130 });
    // Steps of 3 and 5 give 86 times 52 pairs, 4472 in all, and include both 0 and 255. With a =
    // 21 and b = 100, A gets 130, and B finds 130 taken and wraps to 17.
    for (int a = 0; a < 256; a += 3)
        for (int b = 0; b < 256; b += 5)
        {
            const auto [slotA, slotB] = velmo::resolveSlots (a, b, list);
            // Two slots are usable, so neither layer may come away empty. The first bad pair ends
            // the test, which avoids thousands of repeated failures.
            ASSERT_NE (slotA, -1);
            ASSERT_NE (slotB, -1);
            ASSERT_NE (slotA, slotB) << "a " << a << " b " << b;
        }
}
} // namespace
