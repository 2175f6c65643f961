// The whole per-block audio path at 48 kHz: 24 voices on both layers (stereo patches, filter with
// LFO), delay, reverb, output level and limiter, and an instance that has gone quiet.
#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"
#include "engine/VoiceRig.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double rate = 48000.0;

// A processor prepared for `block`-sample blocks with two seconds of a stereo tone per layer,
// looping over whole periods from 0.4 s, the filter at 3 kHz moved by the LFO.
struct TonesOnBothLayers
{
    explicit TonesOnBothLayers (int block) : buffer (2, block)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
        const auto tone = [] (double hz) {
            return voicetest::makeSample ([hz] (int c, int i) { return 0.3f * (float) std::sin (2.0 * voicetest::pi * hz * i / rate + c); },
                                          2, 96000, { 19200, 96000, 2400 });
        };
        processor.liveSamplesA.take (tone (240.0).release());
        processor.liveSamplesB.take (tone (320.0).release());
        set ("cutoff", 3000.0f);
        set ("resonance", 0.3f);
        set ("lfo_depth", 1.0f);
        set ("lfo_rate", 3.0f);
    }

    void set (const char* id, float value) { setPlain (processor.parameters, id, value); }

    void render (juce::MidiBuffer& midi)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    PluginProcessor processor { juce::File() };
    juce::AudioBuffer<float> buffer;
};

void reportRealTime (benchmark::State& state, int block)
{
    state.counters["x_realtime"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] = benchmark::Counter ((double) block * (double) state.iterations() * 1.0e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// 24 held notes from the first argument, drive at the second. The budget is 2% of one core:
// 256 samples in 107 us.
static void wholeBlock (benchmark::State& state)
{
    constexpr int block = 256;
    TonesOnBothLayers rig (block);
    rig.set ("drive", (float) state.range (1));
    rig.set ("release", 20000.0f);

    juce::MidiBuffer midi;
    for (int note = (int) state.range (0); note < state.range (0) + 24; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    rig.render (midi);
    midi.clear();

    for (auto _ : state)
        rig.render (midi);
    reportRealTime (state, block);
}

BENCHMARK (wholeBlock)->Args ({ 36, 0 })->Args ({ 48, 0 })->Args ({ 48, 6 })->Unit (benchmark::kMicrosecond);

// An instance after its notes and effect tails have died away and the tail detector has cleared
// the delay and reverb, as most instances of a large project sit most of the time. The budget is
// 5 ns per output frame.
static void idleBlock (benchmark::State& state)
{
    constexpr int block = 256;
    TonesOnBothLayers rig (block);
    rig.set ("release", 50.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    rig.render (midi);
    midi.clear();
    for (int i = 0; i < 100000 && ! (rig.processor.tailsCleared && rig.processor.silentSeconds > 0.0); ++i)
        rig.render (midi);
    if (! rig.processor.tailsCleared)
        state.SkipWithError ("the effect tails never cleared");

    for (auto _ : state)
        rig.render (midi);
    reportRealTime (state, block);
}

BENCHMARK (idleBlock)->Unit (benchmark::kMicrosecond);
