// The kit state that the editor's timer builds at 10 Hz and compares as one line of JSON: the
// snapshot capture and match, the 16 factory presets, the object and its text: under 100 us, a
// thousandth of the message thread at 10 Hz.
#include "kit/WebBridge.h"
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
struct PlainEditor : juce::AudioProcessorEditor
{
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};
} // namespace

static void KitStateText (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor { juce::File() };
    PlainEditor editor { processor };
    const quv::WebBridge bridge { processor.kit, processor, editor };
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::JSON::toString (bridge.state(), true));
}
BENCHMARK (KitStateText)->Unit (benchmark::kMicrosecond);
