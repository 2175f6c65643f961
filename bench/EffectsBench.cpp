#include "engine/Delay.h"
#include "engine/Limiter.h"
#include "engine/Reverb.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// A stereo block of seeded noise, copied into the work buffer before every call so the effects
// never feed on their own output.
struct StereoBlock
{
    StereoBlock() : source (2, blockSize), work (2, blockSize)
    {
        juce::Random random (1234);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
    }

    void refill() { work.makeCopyOf (source, true); }
    float* left() { return work.getWritePointer (0); }
    float* right() { return work.getWritePointer (1); }

    juce::AudioBuffer<float> source, work;
};

// Seconds of audio per second of CPU: how many times faster than real time.
void reportRealTimeFactor (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

// The reverb from its default settings, as the processor runs it (denormals flushed per block),
// given new controls before every block.
template <typename Controls>
void runReverb (benchmark::State& state, Controls&& controlsForNextBlock)
{
    velmo::Reverb reverb;
    reverb.prepare (rate);
    reverb.update (velmo::ReverbControls {});
    reverb.jumpToTargets();
    StereoBlock block;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        reverb.update (controlsForNextBlock());
        block.refill();
        benchmark::DoNotOptimize (reverb.process (block.left(), block.right(), blockSize));
    }
    reportRealTimeFactor (state);
}

void reverbAlone (benchmark::State& state)
{
    runReverb (state, [] { return velmo::ReverbControls {}; });
}
BENCHMARK (reverbAlone);

// A new size every block, sweeping 50 .. 150 % and back once a second, so that the 150 ms size
// crossfade never rests. The budget is twice reverbAlone.
void reverbSizeAutomated (benchmark::State& state)
{
    double phase = 0.0;
    runReverb (state, [&phase] {
        phase += juce::MathConstants<double>::twoPi * blockSize / rate;
        velmo::ReverbControls controls;
        controls.size = (float) (100.0 + 50.0 * std::sin (phase));
        return controls;
    });
}
BENCHMARK (reverbSizeAutomated);

// The delay at its default settings followed by the limiter.
void delayAndLimiter (benchmark::State& state)
{
    velmo::Delay delay;
    delay.prepare (rate);
    delay.update (velmo::DelayControls {});
    delay.jumpToTargets();
    velmo::Limiter limiter;
    limiter.prepare (rate);
    StereoBlock block;
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        block.refill();
        benchmark::DoNotOptimize (delay.process (block.left(), block.right(), blockSize));
        limiter.process (block.left(), block.right(), blockSize);
    }
    reportRealTimeFactor (state);
}
BENCHMARK (delayAndLimiter);
} // namespace
