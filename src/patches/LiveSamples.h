#pragma once

#include <array>

namespace velmo
{
struct Sample;

// The samples of one layer that the audio thread holds: up to 64, oldest first, the newest
// being the one new notes play. Touched by the audio thread, and by prepareToPlay and the
// processor's destructor while no block renders. It owns what it holds.
class LiveSamples
{
public:
    static constexpr int capacity = 64;

    explicit LiveSamples (int layerIndex) noexcept : layer (layerIndex) {}
    ~LiveSamples();

    // Appends a sample and makes it current; there must be room. Never allocates.
    void take (Sample* sample) noexcept;

    // Deletes every sample held; not on the audio thread.
    void clear();

    bool isFull() const noexcept { return count == capacity; }
    Sample* getCurrent() const noexcept { return current; }
    int size() const noexcept { return count; }
    Sample* operator[] (int index) const noexcept { return items[(size_t) index]; }

    const int layer; // 0 = A, 1 = B

private:
    std::array<Sample*, capacity> items {};
    int count = 0;
    Sample* current = nullptr;

    LiveSamples (const LiveSamples&) = delete;
    LiveSamples& operator= (const LiveSamples&) = delete;
};
} // namespace velmo
