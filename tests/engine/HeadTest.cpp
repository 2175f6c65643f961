#include "engine/Head.h"
#include "engine/Sample.h"

#include <gtest/gtest.h>

TEST (Head, StartsOffOnTheEmptySample)
{
    velmo::Sample empty;
    velmo::Head head;
    head.start (empty, 60, 48000.0, 0.0);
    EXPECT_FALSE (head.isOn());
}
