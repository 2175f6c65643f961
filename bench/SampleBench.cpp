#include "engine/Head.h"
#include "engine/Resampling.h"
#include "engine/Sample.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

// Seeded noise with a slow sine on top, `seconds` long at 48 kHz.
velmo::DecodedAudio makeAudio (int channels, double seconds)
{
    velmo::DecodedAudio audio;
    audio.sampleRate = rate;
    audio.buffer.setSize (channels, (int) (seconds * rate));
    juce::Random random (17);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.buffer.getNumSamples(); ++i)
            audio.buffer.setSample (ch, i, 0.3f * std::sin (0.01f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));

    return audio;
}

velmo::LoopPoints wholeLoop (const velmo::DecodedAudio& audio)
{
    return { (int64_t) rate, audio.buffer.getNumSamples(), (int64_t) (0.1 * rate) };
}

// A 30 s stereo patch: validation, six levels, outline, then the kernels for 48 kHz.
void buildThirtySeconds (benchmark::State& state)
{
    const auto audio = makeAudio (2, 30.0);

    for (auto _ : state)
    {
        auto sample = velmo::buildSample ("bench", {}, audio, wholeLoop (audio), nullptr, nullptr);
        velmo::prepareStretchKernels (*sample, rate);
        benchmark::DoNotOptimize (sample.get());
    }
}
BENCHMARK (buildThirtySeconds)->Unit (benchmark::kMillisecond);

// One head reading one output second in 64-sample pieces, as a voice does. Arguments: taps
// (32 reads a semitone below the root through the sinc table, 64 eleven semitones above through
// a prepared kernel) and channels. Reported per output sample.
void readHead (benchmark::State& state)
{
    const int taps = (int) state.range (0);
    const auto audio = makeAudio ((int) state.range (1), 4.0);
    auto sample = velmo::buildSample ("bench", {}, audio, wholeLoop (audio), nullptr, nullptr);
    velmo::prepareStretchKernels (*sample, rate);

    velmo::Head head;
    head.start (*sample, taps == 32 ? 59 : 71, rate, 0.0);

    if (head.taps != taps || head.perSample)
    {
        state.SkipWithError ("the head does not read with the kernel asked for");
        return;
    }

    float left[64], right[64];
    constexpr int outputSamples = (int) rate;

    for (auto _ : state)
    {
        for (int done = 0; done < outputSamples; done += 64)
        {
            head.read (left, right, 64);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    }

    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * outputSamples,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (readHead)->ArgsProduct ({ { 32, 64 }, { 1, 2 } })->ArgNames ({ "taps", "channels" })->Unit (benchmark::kMicrosecond);
} // namespace
