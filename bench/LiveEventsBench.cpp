// The editor's 30 Hz live events with 24 voices sounding on both layers: 48 heads, 24 envelopes
// and an LFO that moves before every tick, so each tick sends all three events.
// BM_EditorTick24Voices: the live work of one tick of the real editor, page loaded (target: a
// median under 0.5 ms on the message thread of an idle machine). Split into its parts:
// BM_LiveRead24Voices (the reading halves), BM_LivePayloads24Voices (building the three payloads;
// counters give each one's JSON size in bytes) and BM_LiveEmit24Voices (JUCE's sends of the
// ready payloads, which write them as JSON and hand the script to the web view).
// The message loop runs for 5 ms between ticks, outside the timing, so the page keeps up.
// Needs an X display (xvfb-run); skipped without one.
#include "editor/EditorWindow.h"
#include "editor/LiveEvents.h"
#include "editor/PluginEditor.h"
#include "engine/VoiceRig.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using velmo::window::LiveEvents;

// A processor whose 24 voices each hold a note on both layers after one block, and an open
// editor on it. Only the bench moves the published words from then on.
class Sounding
{
public:
    Sounding()
    {
        folder.createDirectory();
        processor = std::make_unique<PluginProcessor> (folder);
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        for (auto* layer : { &processor->liveSamplesA, &processor->liveSamplesB })
            layer->take (voicetest::makeSine (480.0).release());

        juce::MidiBuffer midi;
        for (int note = 40; note < 40 + PluginProcessor::numVoices; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        processor->processBlock (buffer, midi);

        window = std::make_unique<fixtures::EditorWindow> (*processor);
        pageLoaded = window->waitForPage();
    }

    ~Sounding()
    {
        window.reset();
        processor.reset();
        folder.deleteRecursively();
    }

    // Why the bench cannot run, or empty.
    juce::String problem() const
    {
        if (! pageLoaded)
            return "the page did not load";
        if (LiveEvents().readPlayheads (*processor).heads.size() != 48)
            return "not every head sounds";
        return {};
    }

    // The page's turn, then new LFO and envelope words, all outside the timing.
    void nextTick (benchmark::State& state)
    {
        state.PauseTiming();
        fixtures::pumpFor (5);
        ++step;
        processor->lfoPhaseValue = velmo::packLfoCell ((step % 1000) / 1000.0, std::sin (step * 0.01));
        for (int v = 0; v < PluginProcessor::numVoices; ++v)
            processor->envelopeWords[(size_t) v] = 0x8000'0000u | ((uint32_t) (40 + v) << 23) | (uint32_t) ((step * 977 + v * 31337) % 8388607);
        state.ResumeTiming();
    }

    PluginEditor& editor() { return dynamic_cast<PluginEditor&> (window->editor()); }

    const juce::File folder = juce::File::createTempFile ("velmo-bench-live");
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<fixtures::EditorWindow> window;
    bool pageLoaded = false;
    int step = 0;
};

bool haveDisplay (benchmark::State& state)
{
    if (std::getenv ("DISPLAY") != nullptr)
        return true;
    state.SkipWithError ("no X display: run it under xvfb-run");
    return false;
}

template <typename Body>
void runTicks (benchmark::State& state, Body body)
{
    if (! haveDisplay (state))
        return;
    Sounding sounding;
    if (const auto problem = sounding.problem(); problem.isNotEmpty())
    {
        state.SkipWithError (problem.toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        sounding.nextTick (state);
        body (sounding, state);
    }
}

void BM_EditorTick24Voices (benchmark::State& state)
{
    runTicks (state, [] (Sounding& s, benchmark::State&) {
        auto& editor = s.editor();
        editor.sendPlayheads();
        editor.sendLfo();
        editor.sendEnvelopes();
    });
}

void BM_LiveRead24Voices (benchmark::State& state)
{
    LiveEvents live;
    runTicks (state, [&live] (Sounding& s, benchmark::State&) {
        benchmark::DoNotOptimize (live.readPlayheads (*s.processor));
        benchmark::DoNotOptimize (live.readLfo (*s.processor));
        benchmark::DoNotOptimize (live.readEnvelopes (*s.processor));
    });
}

void BM_LivePayloads24Voices (benchmark::State& state)
{
    LiveEvents live;
    std::array<size_t, 3> bytes {};
    runTicks (state, [&] (Sounding& s, benchmark::State& st) {
        const auto playheads = LiveEvents::playheadsPayload (live.readPlayheads (*s.processor).heads);
        const auto lfo = LiveEvents::lfoPayload (live.readLfo (*s.processor));
        const auto envelopes = LiveEvents::envelopesPayload (live.readEnvelopes (*s.processor));
        st.PauseTiming();
        size_t i = 0;
        for (const auto* payload : { &playheads, &lfo, &envelopes })
            bytes[i++] = juce::JSON::toString (*payload, true).getNumBytesAsUTF8();
        st.ResumeTiming();
    });
    state.counters["playheads_bytes"] = (double) bytes[0];
    state.counters["lfo_bytes"] = (double) bytes[1];
    state.counters["envelopes_bytes"] = (double) bytes[2];
}

void BM_LiveEmit24Voices (benchmark::State& state)
{
    LiveEvents live;
    runTicks (state, [&live] (Sounding& s, benchmark::State& st) {
        st.PauseTiming();
        const auto playheads = LiveEvents::playheadsPayload (live.readPlayheads (*s.processor).heads);
        const auto lfo = LiveEvents::lfoPayload (live.readLfo (*s.processor));
        const auto envelopes = LiveEvents::envelopesPayload (live.readEnvelopes (*s.processor));
        st.ResumeTiming();
        auto& browser = s.window->browser();
        browser.emitEventIfBrowserIsVisible ("velmo_playheads", playheads);
        browser.emitEventIfBrowserIsVisible ("velmo_lfo", lfo);
        browser.emitEventIfBrowserIsVisible ("velmo_envelopes", envelopes);
    });
}
} // namespace

BENCHMARK (BM_EditorTick24Voices)->Unit (benchmark::kMillisecond)->Iterations (300)->Repetitions (5);
BENCHMARK (BM_LiveRead24Voices)->Unit (benchmark::kMicrosecond)->Iterations (300)->Repetitions (5);
BENCHMARK (BM_LivePayloads24Voices)->Unit (benchmark::kMicrosecond)->Iterations (300)->Repetitions (5);
BENCHMARK (BM_LiveEmit24Voices)->Unit (benchmark::kMillisecond)->Iterations (300)->Repetitions (5);
