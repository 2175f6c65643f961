// The voices' filter over 256-sample chunks of stereo noise at 48 kHz, in the voices' 64-sample
// pieces, with a new cutoff and resonance for every group of samples as a note with its filter
// envelope and LFO gives it.
#include "ChunkInPieces.h"
#include "engine/VoiceFilter.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int chunk = 256;
constexpr int piece = 64;
constexpr int groups = chunk / velmo::VoiceFilter::groupLength;

// One voice's source and controls; each voice's cutoff sweeps from its own point.
struct FilterVoice
{
    std::array<float, chunk> sourceLeft {}, sourceRight {}, left {}, right {};
    std::array<double, groups> octaves {}; // log2 Hz
    std::array<float, groups> resonance {};
    velmo::VoiceFilter filter;

    explicit FilterVoice (int seed)
    {
        juce::Random random (seed);

        for (int i = 0; i < chunk; ++i)
        {
            sourceLeft[(size_t) i] = random.nextFloat() - 0.5f;
            sourceRight[(size_t) i] = random.nextFloat() - 0.5f;
        }

        for (int g = 0; g < groups; ++g)
            octaves[(size_t) g] = std::log2 (2000.0) + std::sin (0.2 * g + seed);

        resonance.fill (0.3f);
        filter.setSampleRate (48000.0);
    }

    velmo::VoiceFilter::Voice at (int first)
    {
        const int group = first / velmo::VoiceFilter::groupLength;
        return { &filter, left.data() + first, right.data() + first, octaves.data() + group, resonance.data() + group };
    }
};

std::array<float, chunk> slopeOf (double value)
{
    std::array<float, chunk> slope {};
    slope.fill ((float) value);
    return slope;
}
} // namespace

static void voiceFilterChunk (benchmark::State& state)
{
    FilterVoice voice (3);
    const auto slope = slopeOf (1.0);

    processChunkInPieces (state, voice.sourceLeft, voice.sourceRight, piece, [&] (float* left, float* right, int first)
                          {
                              const auto at = voice.at (first);
                              voice.filter.processGroups (left, right, slope.data() + first, piece, at.cutoffOctaves,
                                                          at.resonance);
                          });
}

BENCHMARK (voiceFilterChunk)->Unit (benchmark::kNanosecond);

// 24 voices' filters over a chunk, at the slope given in hundredths: one voice at a time (argument
// 0) or in batches (argument 1), as the synthesiser runs them after the voices' heads.
static void twentyFourVoiceFilters (benchmark::State& state)
{
    constexpr int numVoices = 24;
    const bool together = state.range (0) != 0;
    const auto slope = slopeOf ((double) state.range (1) / 100.0);
    std::vector<std::unique_ptr<FilterVoice>> voices;

    for (int v = 0; v < numVoices; ++v)
        voices.push_back (std::make_unique<FilterVoice> (v));

    for (auto _ : state)
    {
        for (auto& voice : voices)
        {
            voice->left = voice->sourceLeft;
            voice->right = voice->sourceRight;
        }

        for (int first = 0; first < chunk; first += piece)
        {
            if (together)
            {
                for (int v = 0; v < numVoices; v += velmo::VoiceFilter::batchSize)
                {
                    std::array<velmo::VoiceFilter::Voice, velmo::VoiceFilter::batchSize> batch;

                    for (int b = 0; b < velmo::VoiceFilter::batchSize; ++b)
                        batch[(size_t) b] = voices[(size_t) (v + b)]->at (first);

                    velmo::VoiceFilter::processGroupsTogether (batch.data(), (int) batch.size(), slope.data() + first, piece);
                }
            }
            else
            {
                for (auto& voice : voices)
                {
                    const auto at = voice->at (first);
                    voice->filter.processGroups (at.left, at.right, slope.data() + first, piece, at.cutoffOctaves, at.resonance);
                }
            }
        }

        for (auto& voice : voices)
            benchmark::DoNotOptimize (voice->left.data());
    }

    const double voiceSamples = (double) state.iterations() * chunk * numVoices;
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (twentyFourVoiceFilters)->ArgNames ({ "together", "slope" })->Args ({ 0, 100 })->Args ({ 1, 100 })->Args ({ 0, 50 })->Args ({ 1, 50 })->Unit (benchmark::kMicrosecond);
