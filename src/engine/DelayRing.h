#pragma once

#include <algorithm>
#include <vector>

namespace velmo
{
// One channel of delay memory with a write position that moves one frame per sample. Reads are
// relative to the write position: at(0) is the frame at the write position itself. Sized by
// allocate() off the audio thread; everything else is real-time safe.
class DelayRing
{
public:
    void allocate (int frames)
    {
        data.assign ((size_t) std::max (1, frames), 0.0f);
        length = (int) data.size();
        index = 0;
    }

    void clear() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        index = 0;
    }

    int frames() const noexcept { return length; }

    // delay 0 .. frames; at (frames) is the oldest frame, the one the next put() replaces.
    float at (int delay) const noexcept
    {
        auto position = index - delay;
        if (position < 0)
            position += length;
        return data[(size_t) position];
    }

    // Linear interpolation between the two frames around a fractional delay, 0 .. frames - 1.
    float interpolated (double delay) const noexcept
    {
        auto position = index - delay;
        if (position < 0.0)
            position += length;
        auto first = (int) position;
        const auto fraction = (float) (position - first);
        if (first >= length) // rounding of a tiny negative position
            first -= length;
        const auto second = first + 1 == length ? 0 : first + 1;
        return data[(size_t) first] + fraction * (data[(size_t) second] - data[(size_t) first]);
    }

    void put (float value) noexcept { data[(size_t) index] = value; }

    void advance() noexcept
    {
        if (++index == length)
            index = 0;
    }

private:
    std::vector<float> data;
    int length = 0;
    int index = 0;
};
} // namespace velmo
