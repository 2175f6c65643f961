#pragma once

#include <array>
#include <cstdint>

namespace velmo
{
// The published xoshiro256** generator, seeded through SplitMix64 as its authors recommend, so
// that a seed gives the same sequence on every platform and in every build. Kept on the stack
// for one use; nothing is shared.
class Xoshiro256
{
public:
    explicit Xoshiro256 (uint64_t seed) noexcept
    {
        // SplitMix64: the counter steps by the golden ratio before each of the four outputs.
        for (auto& word : state)
        {
            seed += 0x9e3779b97f4a7c15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            word = z ^ (z >> 31);
        }
    }

    uint64_t next() noexcept
    {
        const uint64_t result = rotl (state[1] * 5, 7) * 9;
        const uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = rotl (state[3], 45);
        return result;
    }

    // The top 53 bits as a double in [0, 1): every value is exact and 1 is never reached.
    double uniform() noexcept { return (double) (next() >> 11) * 0x1.0p-53; }

private:
    static uint64_t rotl (uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

    std::array<uint64_t, 4> state {};
};
} // namespace velmo
