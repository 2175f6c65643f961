// The whole per-block audio path: 24 voices on both layers (stereo patches, filter with LFO),
// delay, reverb, output level and limiter, at 48 kHz in 256-sample blocks. The budget is 3% of
// one core: 256 samples in 160 us.
#include "plugin/PluginProcessor.h"
#include "support/Hosting.h"
#include "engine/VoiceRig.h"

#include <benchmark/benchmark.h>

static void wholeBlock (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    PluginProcessor processor { juce::File() };
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    // Two seconds of a stereo tone per layer, looping over whole periods from 0.4 s.
    const auto tone = [] (double hz) {
        return voicetest::makeSample ([hz] (int c, int i) { return 0.3f * (float) std::sin (2.0 * voicetest::pi * hz * i / rate + c); },
                                      2, 96000, { 19200, 96000, 2400 });
    };
    processor.liveSamplesA.take (tone (240.0).release());
    processor.liveSamplesB.take (tone (320.0).release());

    const auto set = [&processor] (const char* id, float value) { setPlain (processor.parameters, id, value); };
    set ("cutoff", 3000.0f);
    set ("resonance", 0.3f);
    set ("lfo_depth", 1.0f);
    set ("lfo_rate", 3.0f);
    set ("drive", (float) state.range (1));
    set ("release", 20000.0f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int note = (int) state.range (0); note < state.range (0) + 24; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
    processor.processBlock (buffer, midi);
    midi.clear();

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["x_realtime"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK (wholeBlock)->Args ({ 36, 0 })->Args ({ 48, 0 })->Args ({ 48, 6 })->Unit (benchmark::kMicrosecond);
