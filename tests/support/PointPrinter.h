#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// Readable failure messages for sizes and positions.
namespace juce
{
inline void PrintTo (const Point<int>& point, std::ostream* out)
{
    *out << "(" << point.x << ", " << point.y << ")";
}
} // namespace juce
