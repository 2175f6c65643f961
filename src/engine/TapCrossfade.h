#pragma once

#include <cmath>
#include <type_traits>

namespace velmo
{
// A delay tap that moves to a new length by crossfading from the old read position to the new one
// instead of jumping. A change that arrives while a crossfade runs waits for it to end; only the
// latest waiting value is kept. T is a whole number of samples (int) or a length in another unit
// (double, where values closer than 1e-9 count as equal). Negative values are not valid lengths:
// -1 marks "nothing waiting". Single-threaded: owned by one effect on the audio thread.
template <typename T>
class TapCrossfade
{
public:
    explicit TapCrossfade (T initial) noexcept : currentValue (initial), nextValue (initial) {}

    // Position advance per sample: 1 / crossfade length in samples.
    void setStep (double newStep) noexcept { step = newStep; }

    // Returns true when a crossfade to value starts now (false when it waits or changes nothing).
    bool request (T value) noexcept
    {
        if (running)
        {
            pending = differs (value, nextValue) ? value : none;
            return false;
        }
        if (! differs (value, currentValue))
            return false;
        start (value);
        return true;
    }

    // One sample on. Returns true when the end of a crossfade started the waiting one.
    bool advance() noexcept
    {
        if (! running)
            return false;
        position += step;
        if (position < 1.0)
            return false;
        currentValue = nextValue;
        running = false;
        const auto waiting = pending;
        pending = none;
        if (waiting < 0 || ! differs (waiting, nextValue))
            return false;
        start (waiting);
        return true;
    }

    // Ends a running crossfade at once, at the waiting value when there is one.
    void finish() noexcept
    {
        if (running)
            snapTo (pending >= 0 ? pending : nextValue);
    }

    // Both taps at value, nothing running or waiting.
    void snapTo (T value) noexcept
    {
        currentValue = nextValue = value;
        running = false;
        pending = none;
        position = 0.0;
    }

    // Drops a running crossfade and anything waiting; the tap stays where it was.
    void cancel() noexcept { snapTo (currentValue); }

    bool isRunning() const noexcept { return running; }
    double getPosition() const noexcept { return position; } // 0..1 while running
    T current() const noexcept { return currentValue; }
    T next() const noexcept { return nextValue; } // the target: equals current when nothing runs

private:
    static constexpr T none = T (-1);

    static bool differs (T a, T b) noexcept
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::abs (a - b) > 1.0e-9;
        else
            return a != b;
    }

    void start (T value) noexcept
    {
        nextValue = value;
        running = true;
        position = 0.0;
    }

    T currentValue, nextValue;
    T pending = none;
    bool running = false;
    double position = 0.0;
    double step = 1.0;
};
} // namespace velmo
