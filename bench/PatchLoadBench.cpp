// From a "patch_a" change to the new sample playing: the loader's pass, reading and decoding a
// 30 s stereo patch, building its six levels and kernels, and the audio thread taking it over.
#include "PatchWriter.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>

namespace
{
void patchChangeToLive (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmo-bench-" + juce::Uuid().toString());
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (2, (int) (30 * rate));
    for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.samples.setSample (c, i, 0.5f * (float) std::sin (0.05 * i + c));
    for (const char* name : { "a", "b", "c" })
        velmo::tools::writePatch (folder.getChildFile (name), audio, velmo::PatchInfo {});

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
} // namespace

BENCHMARK (patchChangeToLive)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (6);
