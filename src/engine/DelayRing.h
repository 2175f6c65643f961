#pragma once

#include "engine/SpanChecks.h"

#include <algorithm>
#include <vector>

namespace velmo
{
// One channel of delay memory with a write position that moves one frame per sample. Reads are
// relative to the write position: at (d) is the frame written d samples ago, at (0) the frame at
// the write position itself. The memory is rounded up to a power of two so that positions wrap
// with a mask; what a read returns depends only on the delay, never on the memory's length.
// Sized by allocate() off the audio thread; everything else is real-time safe.
class DelayRing
{
public:
    // Room for delays of up to frames.
    void allocate (int frames)
    {
        requested = std::max (1, frames);
        size_t capacity = 1;
        while (capacity < (size_t) requested + 1)
            capacity *= 2;
        data.assign (capacity, 0.0f);
        mask = (int) capacity - 1;
        index = 0;
    }

    void clear() noexcept
    {
        std::fill (data.begin(), data.end(), 0.0f);
        index = 0;
    }

    // True when every frame of the memory is 0, whatever the write position.
    bool isSilent() const noexcept { return allEqual (data.data(), (int) data.size(), 0.0f); }

    // The longest delay allocate() was asked for.
    int frames() const noexcept { return requested; }

    // delay 0 .. frames.
    float at (int delay) const noexcept { return data[(size_t) ((index - delay) & mask)]; }

    // at (delay) for count samples in a row, as if the write position moved on by one frame per
    // value (nothing is written meanwhile); for a delay of at least count frames.
    void atRun (int delay, float* out, int count) const noexcept
    {
        const auto first = index - delay;
        if (first >= 0 && first + count <= (int) data.size())
        {
            std::copy_n (data.data() + first, count, out);
            return;
        }
        for (int k = 0; k < count; ++k)
            out[k] = data[(size_t) ((first + k) & mask)];
    }

    // A fractional delay split once into its whole frames and the fraction beyond them, so that
    // reads at a delay that holds for many samples skip the conversion.
    struct Tap
    {
        Tap() = default;
        explicit Tap (double delay) noexcept : whole ((int) delay), fraction ((float) (delay - whole)) {}
        int whole = 0;         // 0 .. frames - 1
        float fraction = 0.0f; // 0 .. 1
    };

    // Linear interpolation at a fractional delay for count samples in a row, as if the write
    // position moved on by one frame per value (nothing is written meanwhile): out[k] is what a
    // read k samples from now would give, for a delay of more than count - 1 frames.
    void interpolatedRun (Tap tap, float* out, int count) const noexcept
    {
        const auto older = index - tap.whole - 1; // the older frame of the first value
        if (older >= 0 && older + count < (int) data.size())
        {
            const auto* frames = data.data() + older; // contiguous: lets the loop vectorise
            for (int k = 0; k < count; ++k)
                out[k] = frames[k + 1] + tap.fraction * (frames[k] - frames[k + 1]);
            return;
        }
        for (int k = 0; k < count; ++k)
        {
            const auto newer = data[(size_t) ((older + k + 1) & mask)];
            out[k] = newer + tap.fraction * (data[(size_t) ((older + k) & mask)] - newer);
        }
    }

    void put (float value) noexcept { data[(size_t) index] = value; }

    void advance() noexcept { index = (index + 1) & mask; }

    // count frames written one after another, the write position moving past them.
    void writeRun (const float* values, int count) noexcept
    {
        if (index + count <= (int) data.size())
            std::copy_n (values, count, data.data() + index);
        else
            for (int k = 0; k < count; ++k)
                data[(size_t) ((index + k) & mask)] = values[k];
        index = (index + count) & mask;
    }

private:
    std::vector<float> data;
    int requested = 0;
    int mask = 0;
    int index = 0;
};
} // namespace velmo
