// One layer's drive over a 256-sample chunk of a stereo tone at 48 kHz, in the voices' 64-sample
// pieces. The whole block renders 48 layers, and the drive should add at most about 15% to it.
#include "ChunkInPieces.h"
#include "engine/Drive.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

static void driveChunk (benchmark::State& state)
{
    constexpr int chunk = 256;
    constexpr int piece = 64;
    std::array<float, chunk> gain {}, mix {}, sourceLeft {}, sourceRight {};
    gain.fill (std::pow (10.0f, (float) state.range (0) / 20.0f));
    mix.fill (1.0f);

    for (int i = 0; i < chunk; ++i)
    {
        sourceLeft[(size_t) i] = 0.3f * (float) std::sin (0.0314 * i);
        sourceRight[(size_t) i] = 0.3f * (float) std::sin (0.0471 * i + 1.0);
    }

    velmo::Drive drive;
    drive.prepare (48000.0);

    processChunkInPieces (state, sourceLeft, sourceRight, piece, [&] (float* left, float* right, int first)
                          { drive.process (left, right, gain.data() + first, mix.data() + first, piece); });
}

BENCHMARK (driveChunk)->Arg (6)->Arg (24)->Unit (benchmark::kNanosecond);
