#include "plugin/Parameters.h"
#include <gtest/gtest.h>
TEST (Parameters, Builds) { EXPECT_EQ (params::slopeNames.size(), 2); }
