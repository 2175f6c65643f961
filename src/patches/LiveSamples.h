#pragma once

#include <array>
#include <span>

class SynthVoice;

namespace velmo
{
struct Sample;
class PatchLoader;

// The samples of one layer that the audio thread holds: up to 64, oldest first, the newest
// being the one new notes play. Touched by the audio thread, and by prepareToPlay and the
// processor's destructor while no block renders. It owns what it holds.
class LiveSamples
{
public:
    static constexpr int capacity = 64;

    explicit LiveSamples (int layerIndex) noexcept : layer (layerIndex) {}
    ~LiveSamples();

    // The audio thread's half of the hand-off for this layer, once per block: takes a new sample
    // from the loader's mailbox, hands back those no voice reads any more, and answers the
    // loader's request for room by hard-stopping the voices on the oldest sample. No locks, no
    // allocation.
    void update (PatchLoader& loader, std::span<SynthVoice* const> voices) noexcept;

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
    void removeAt (int index) noexcept;

    std::array<Sample*, capacity> items {};
    int count = 0;
    Sample* current = nullptr;

    LiveSamples (const LiveSamples&) = delete;
    LiveSamples& operator= (const LiveSamples&) = delete;
};
} // namespace velmo
