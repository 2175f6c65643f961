// One layer's drive over a 256-sample chunk of a stereo tone at 48 kHz, in the voices' 64-sample
// pieces. The whole block renders 48 layers, and the drive should add at most about 15% to it.
#include "engine/Drive.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

static void driveChunk (benchmark::State& state)
{
    constexpr int chunk = 256;
    constexpr int piece = 64;
    std::array<float, chunk> left {}, right {}, gain {}, mix {}, sourceLeft {}, sourceRight {};
    gain.fill (std::pow (10.0f, (float) state.range (0) / 20.0f));
    mix.fill (1.0f);

    for (int i = 0; i < chunk; ++i)
    {
        sourceLeft[(size_t) i] = 0.3f * (float) std::sin (0.0314 * i);
        sourceRight[(size_t) i] = 0.3f * (float) std::sin (0.0471 * i + 1.0);
    }

    velmo::Drive drive;
    drive.prepare (48000.0);

    for (auto _ : state)
    {
        left = sourceLeft;
        right = sourceRight;

        for (int i = 0; i < chunk; i += piece)
            drive.process (left.data() + i, right.data() + i, gain.data() + i, mix.data() + i, piece);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.SetItemsProcessed (state.iterations() * chunk);
}

BENCHMARK (driveChunk)->Arg (6)->Arg (24)->Unit (benchmark::kNanosecond);
