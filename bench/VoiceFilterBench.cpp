// One voice's filter over a 256-sample chunk of stereo noise at 48 kHz, in the voices' 64-sample
// pieces, with a new cutoff and resonance for every group of samples as a note with its filter
// envelope and LFO gives it.
#include "ChunkInPieces.h"
#include "engine/VoiceFilter.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

static void voiceFilterChunk (benchmark::State& state)
{
    constexpr int chunk = 256;
    constexpr int piece = 64;
    constexpr int groups = chunk / velmo::VoiceFilter::groupLength;
    std::array<float, chunk> sourceLeft {}, sourceRight {}, slope {};
    std::array<double, groups> octaves {}; // log2 Hz
    std::array<float, groups> resonance {};
    juce::Random random (3);

    for (int i = 0; i < chunk; ++i)
    {
        sourceLeft[(size_t) i] = random.nextFloat() - 0.5f;
        sourceRight[(size_t) i] = random.nextFloat() - 0.5f;
    }

    for (int g = 0; g < groups; ++g)
        octaves[(size_t) g] = std::log2 (2000.0) + std::sin (0.2 * g);

    slope.fill (1.0f);
    resonance.fill (0.3f);
    velmo::VoiceFilter filter;
    filter.setSampleRate (48000.0);

    processChunkInPieces (state, sourceLeft, sourceRight, piece, [&] (float* left, float* right, int first)
                          {
                              const int group = first / velmo::VoiceFilter::groupLength;
                              filter.processGroups (left, right, slope.data() + first, piece, octaves.data() + group,
                                                    resonance.data() + group);
                          });
}

BENCHMARK (voiceFilterChunk)->Unit (benchmark::kNanosecond);
