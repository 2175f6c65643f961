// From a "patch_a" change to the new sample playing: the loader's pass, reading and decoding a
// 30 s stereo patch, building its six levels and kernels, and the audio thread taking it over.
// And how long deleting an instance waits for its loader thread, asked at any moment of a load.
#include "PatchWriter.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

// A folder of three stereo patches of the given length, each a sine per channel.
juce::File writePatches (double seconds)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmo-bench-" + juce::Uuid().toString());
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (2, (int) (seconds * rate));
    for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.samples.setSample (c, i, 0.5f * (float) std::sin (0.05 * i + c));
    for (const char* name : { "a", "b", "c" })
        velmo::tools::writePatch (folder.getChildFile (name), audio, velmo::PatchInfo {});
    return folder;
}

void patchChangeToLive (benchmark::State& state)
{
    const auto folder = writePatches (30.0);

    {
        PluginProcessor processor (folder);
        processor.setRateAndBufferSizeDetails (rate, 256);
        processor.prepareToPlay (rate, 256);
        auto* patchA = processor.parameters.getParameter ("patch_a");
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        int slot = 0;
        for (auto _ : state)
        {
            slot = slot == 0 ? 2 : 0; // layer B keeps slot 1
            const auto start = std::chrono::steady_clock::now();
            patchA->setValueNotifyingHost (patchA->convertTo0to1 ((float) slot));
            // The audio thread asks for new samples once per block (about 5 ms at 256 samples).
            while (processor.liveSamplesA.getCurrent()->slot != slot)
            {
                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
            state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
    }
    folder.deleteRecursively();
}

// An instance deleted at a random moment of loading two 2-minute stereo patches (reading,
// decoding, level building, kernels): the time its destructor waits for the loader thread to
// end. The worst case shows the longest stretch of work that the stop request waits for.
void deleteDuringALoad (benchmark::State& state)
{
    const auto folder = writePatches (120.0);
    juce::Random random (5);
    double worst = 0.0;

    for (auto _ : state)
    {
        std::optional<PluginProcessor> processor (std::in_place, folder);
        std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (1500)));
        const auto start = std::chrono::steady_clock::now();
        processor.reset();
        const double waited = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        worst = std::max (worst, waited);
        state.SetIterationTime (waited);
    }

    state.counters["worst_ms"] = worst * 1000.0;
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (patchChangeToLive)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (6);
BENCHMARK (deleteDuringALoad)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (30);
