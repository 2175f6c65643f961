#include "engine/VoiceRig.h"

#include <benchmark/benchmark.h>

// 24 held notes over two octaves from the given note, both layers stereo (recorded at note 60),
// the filter at 4 poles with resonance, key tracking, envelope and LFO offsets, rendered in
// 256-sample chunks at 48 kHz. From note 48 half the notes read faster than the recordings,
// through the stretched kernels; from note 36 all read through the shared sinc table. The
// budget is 2% of one core: 256 samples in 107 us, about 17 ns per voice and output sample.
static void twentyFourVoices (benchmark::State& state)
{
    using namespace voicetest;
    constexpr int chunk = VoiceSettings::chunkLength;
    constexpr int numVoices = 24;

    const auto stereoTone = [] (double hz)
    {
        return makeSample ([hz] (int c, int i) { return 0.3f * (float) std::sin (2.0 * pi * hz * i / rate + c); }, 2,
                           96000, { 24000, 90000, 4000 });
    };

    const auto a = stereoTone (220.0);
    const auto b = stereoTone (331.0);
    Rig rig;
    rig.settings.sampleA = a.get();
    rig.settings.sampleB = b.get();
    rig.settings.releaseSeconds = 1000.0f;
    rig.settings.cutoffLog2.fill (std::log2 (2000.0f));
    rig.settings.resonance.fill (0.3f);
    rig.settings.keytrack.fill (0.5f);
    rig.settings.filterEnvOctaves.fill (2.0f);
    rig.settings.slope.fill (1.0f);

    for (int i = 0; i < chunk; ++i)
        rig.settings.lfoOctaves[(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * i / chunk);

    const auto firstNote = (int) state.range (0);

    for (int note = firstNote; note < firstNote + numVoices; ++note)
        rig.synth.noteOn (1, note, 1.0f);

    juce::AudioBuffer<float> buffer (2, chunk);
    const juce::MidiBuffer noMidi;

    for (auto _ : state)
    {
        buffer.clear();
        rig.synth.renderNextBlock (buffer, noMidi, 0, chunk);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double voiceSamples = (double) state.iterations() * chunk * numVoices;
    state.counters["ns_per_voice_sample"] = benchmark::Counter (voiceSamples * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * chunk / rate, benchmark::Counter::kIsRate);
}

BENCHMARK (twentyFourVoices)->Arg (48)->Arg (36)->Unit (benchmark::kMicrosecond);
