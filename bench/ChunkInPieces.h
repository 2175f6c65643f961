#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

// Times `process` over one stereo chunk, in place, in pieces of `piece` samples as the voices
// cut it: process (left, right, first) for each piece from sample `first`. Every pass starts from
// the same source, so that each does the same work.
template <std::size_t chunk, typename Process>
void processChunkInPieces (benchmark::State& state, const std::array<float, chunk>& sourceLeft,
                           const std::array<float, chunk>& sourceRight, int piece, Process process)
{
    std::array<float, chunk> left {}, right {};

    for (auto _ : state)
    {
        left = sourceLeft;
        right = sourceRight;

        for (int first = 0; first < (int) chunk; first += piece)
            process (left.data() + first, right.data() + first, first);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) chunk);
}
