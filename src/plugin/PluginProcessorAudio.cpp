// The processor's audio path: playback preparation, the per-block render with its chunks,
// the effects, the tail detector and the words published for the editor.

#include "plugin/PluginProcessor.h"

#include "engine/ControlMath.h"
#include "engine/RampSkip.h"
#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/SpanChecks.h"
#include "plugin/ParameterMath.h"

#include <cmath>

namespace
{
// Both render loops cut the block into pieces of this length, because the per-sample control
// arrays in VoiceSettings hold one chunk at a time.
constexpr int chunkLength = VoiceSettings::chunkLength;
// The gap test takes the larger of this floor and gapBlocks times the last block's length. At 48
// kHz a 512-sample block lasts 10.7 ms, so the 250 ms floor decides; one of 8192 samples lasts
// 170.7 ms, so the limit becomes about 1365 ms.
constexpr double gapFloorMs = 250.0;
constexpr double gapBlocks = 8.0;
constexpr float silenceLevel = 1.0e-5f;
constexpr double silenceSeconds = 0.5;
} // namespace

// Used as a divisor, so it goes through usableRate rather than taking getSampleRate() as it comes.
double PluginProcessor::guardedRate() const noexcept { return velmo::controlMath::usableRate (getSampleRate()); }

void PluginProcessor::prepareToPlay (double sampleRate, int)
{
    // A host never passes a rate that is not above 0; should one, every step runs at 48 kHz.
    const double fs = velmo::controlMath::usableRate (sampleRate);

    // The order matters here and for the reverb: the update sets targets from the parameters, then
    // the jump lands on them, so playback does not begin with a glide from old settings.
    delay.prepare (fs);
    updateDelay();
    delay.jumpToTargets();

    reverb.prepare (fs);
    updateReverb();
    reverb.jumpToTargets();

    silentSeconds = 0.0;
    tailsCleared = true;

    limiter.prepare (fs);
    const int latency = limiter.getLatencySamples();
    setLatencySamples (latency);
    latencySeconds = latency / fs;

    resetRequested = false;
    // A negative time marks that no block has run since preparation, which keeps the gap test from
    // firing on the first one.
    lastProcessMs = -1.0;
    lastBlockMs = 0.0;

    // 5 ms in whole samples, 240 at 48 kHz, and at least 1 so that the step's division holds.
    bypassFade.fadeSamples = std::max (1.0, std::round (0.005 * fs));
    bypassFade.step = 1.0 / bypassFade.fadeSamples;
    bypassFade.gain = 1.0;
    bypassFade.finished = false;

    patchLoader.outputRate = fs;
    patchLoader.loadNow();

    synth.setCurrentPlaybackSampleRate (fs);
    allSoundOff();
    updateSamples();

    // Runs after updateSamples so that samples just taken over are included. Kernels depend on the
    // output rate, so they are rebuilt only where that rate differs, and for every sample in both
    // lists, not just the current one.
    for (const auto* live : { &liveSamplesA, &liveSamplesB })
        for (int i = 0; i < live->size(); ++i)
            if (auto* sample = (*live)[i]; ! juce::exactlyEqual (sample->kernels.outputRate, fs))
                velmo::prepareStretchKernels (*sample, fs);

    prepareControls (fs);
    publishEnvelopes();
}

// Only raises a flag; processBlock takes it at its start and does the silencing there, between
// blocks of audio. processBlockBypassed does not read it, so a request made during a bypass stays
// pending.
void PluginProcessor::reset() { resetRequested.exchange (true); }

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Lets the next bypass end the sounding notes again, which it does once per engagement.
    bypassFade.engaged = false;
    if (bypassFade.finished)
    {
        // A completed bypass fade has already silenced voices and effects, so full gain can return
        // at once without a jump. An unfinished one keeps its gain and climbs back below: from 0.4
        // at 48 kHz that takes 144 samples.
        bypassFade.gain = 1.0;
        bypassFade.finished = false;
    }

    buffer.clear();

    const bool resetNow = resetRequested.exchange (false);
    // Measured from the end of the last block to the start of this one. Offline rendering is left
    // out, since wall-clock time says nothing about breaks in the material there.
    const bool gap = ! isNonRealtime() && lastProcessMs >= 0.0
                  && clockMs() - lastProcessMs > std::max (gapBlocks * lastBlockMs, gapFloorMs);
    if (resetNow || gap)
    {
        allSoundOff();
        // Without this, a pedal held before the break would go on sustaining notes played after
        // it.
        for (int channel = 1; channel <= 16; ++channel)
            synth.handleSustainPedal (channel, false);
        clearEffects();
        bypassFade.gain = 1.0;
        bypassFade.finished = false;
    }

    updateSamples();
    updateVoiceSettings();

    if (n == 0)
    {
        // An empty block can still carry events, and note-offs or pedals lost here would leave
        // notes hanging.
        for (const auto event : midi)
            synth.handleEvent (event);
        publishEnvelopes();
        markBlockEnd (0);
        return;
    }

    lfo.update (lfoSettingsNow());
    for (int start = 0; start < n; start += chunkLength)
    {
        const int length = std::min (chunkLength, n - start);
        // While every voice is idle, nothing reads the control arrays until a note starts, and a
        // chunk without events renders nothing.
        const bool idle = skipIdleWork && voicesIdle();
        // Idle is read once, before the chunk runs, and both decisions use it. An idle chunk
        // holding only a pedal event therefore skips the arrays but still goes to renderChunk,
        // while a note-on needs both filled arrays and rendering.
        if (idle && ! Synth::handlesIn (midi, start, length, n, Synth::Events::noteOns))
            skipChunk (start, length);
        else
            fillChunk (start, length);
        if (! idle || Synth::handlesIn (midi, start, length, n, Synth::Events::any))
            synth.renderChunk (buffer, midi, start, length, n);
    }

    publishLfo();
    publishEnvelopes();

    // processEffects runs first, as an argument, so the detector judges this block's finished
    // voices and effect peak, and a clear it makes cannot alter audio already in the buffer.
    tailDetector (n, processEffects (buffer));

    if (bypassFade.gain < 1.0)
        applyBypassFade (buffer, 1.0 / bypassFade.fadeSamples);

    markBlockEnd (n);
}

float PluginProcessor::processEffects (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    // Once the effects were cleared (by the tail detector or a reset) and have heard nothing since,
    // a silent block would leave their memories silent, so it only moves their ramps, crossfades
    // and modulation on, and the limiter only settles.
    const bool quiet = skipIdleWork && left != nullptr && delay.isClear() && reverb.isClear()
                    && velmo::allEqual (left, n, 0.0f) && (right == nullptr || velmo::allEqual (right, n, 0.0f));
    if (quiet)
    {
        // Parameters are still read in silence, so the ramps head for the current settings and the
        // next note does not meet stale ones.
        updateDelay();
        delay.skipSilence (n);
        updateReverb();
        reverb.skipSilence (n);
        outputGainRamp.setTargetValue (outputGainTarget());
        velmo::skipRamp (outputGainRamp, n);
        limiter.processSilence (left, right, n);
        return 0.0f;
    }

    // The peak is taken ahead of the output level, so turning the output down cannot make a
    // sounding tail count as silent.
    const float effectPeak = applyEffects (left, right, n);

    applyOutputLevel (buffer);
    limiter.process (left, right, n);
    return effectPeak;
}

void PluginProcessor::markBlockEnd (int numSamples)
{
    // An empty block stores a length of 0, after which the 250 ms floor alone decides the gap
    // test.
    lastProcessMs = clockMs();
    lastBlockMs = getSampleRate() > 0.0 ? numSamples * 1000.0 / getSampleRate() : 0.0;
}

float PluginProcessor::applyEffects (float* left, float* right, int numSamples) noexcept
{
    // A disabled output has no channel: the effects then have nothing to work on.
    updateDelay();
    const float delayPeak = left != nullptr ? delay.process (left, right, numSamples) : 0.0f;
    updateReverb();
    // The reverb works on the same channels after the delay, so it hears the delay's repeats. The
    // larger peak is returned, which keeps the tail detector waiting while either effect sounds.
    const float reverbPeak = left != nullptr ? reverb.process (left, right, numSamples) : 0.0f;
    return std::max (delayPeak, reverbPeak);
}

void PluginProcessor::clearEffects() noexcept
{
    delay.reset();
    reverb.reset();
    limiter.reset();
    // Matches the detector's state to the cleared effects, so it does not reset them again until
    // something has sounded.
    silentSeconds = 0.0;
    tailsCleared = true;
}

bool PluginProcessor::voicesIdle() const noexcept
{
    return std::all_of (voices.begin(), voices.end(), [] (const SynthVoice* v) { return v->isIdle(); });
}

// Clears the effects once after half a second of unbroken silence. With 512-sample blocks at 48
// kHz that is the 47th silent block (501 ms). One sounding voice, or an effect peak of 1e-5 or
// more, starts the count again; tailsCleared stops a reset on every later block.
void PluginProcessor::tailDetector (int numSamples, float effectPeak) noexcept
{
    if (voicesIdle() && effectPeak < silenceLevel)
    {
        silentSeconds += numSamples / guardedRate();
        if (silentSeconds >= silenceSeconds && ! tailsCleared)
        {
            delay.reset();
            reverb.reset();
            tailsCleared = true;
        }
    }
    else
    {
        silentSeconds = 0.0;
        tailsCleared = false;
    }
}

void PluginProcessor::allSoundOff() noexcept
{
    for (auto* voice : voices)
        voice->silence();
}

void PluginProcessor::updateSamples() noexcept
{
    liveSamplesA.update (patchLoader, voices);
    liveSamplesB.update (patchLoader, voices);
    // Must run before a chunk renders, since the voices reach their samples through these
    // settings.
    voiceSettings.sampleA = liveSamplesA.getCurrent();
    voiceSettings.sampleB = liveSamplesB.getCurrent();
}

void PluginProcessor::publishEnvelopes() noexcept
{
    // Slot v belongs to voice v, so envelopeWords needs at least as many entries as there are
    // voices. Relaxed order is enough because each word is read on its own.
    for (size_t v = 0; v < voices.size(); ++v)
        envelopeWords[v].store (voices[v]->envelopeWord(), std::memory_order_relaxed);
}

void PluginProcessor::updateDelay() noexcept
{
    double tempo = 120.0;
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            tempo = tempoFrom (*position);
    // Kept for getTailLengthSeconds, which works from the tempo of the last block instead of
    // asking the play head.
    hostBpm.store (tempo, std::memory_order_relaxed);
    // The values are matched by position and nearly all are floats, so a swapped pair would
    // compile without complaint. The same holds for the reverb.
    delay.update ({ raw (rawIndex ("delay_time")), raw (rawIndex ("delay_sync")), raw (rawIndex ("delay_div")),
                    raw (rawIndex ("delay_feedback")), raw (rawIndex ("delay_tone")), raw (rawIndex ("delay_mix")),
                    tempo });
}

void PluginProcessor::updateReverb() noexcept
{
    reverb.update ({ raw (rawIndex ("rev_size")), raw (rawIndex ("rev_decay")), raw (rawIndex ("rev_damping")),
                     raw (rawIndex ("rev_predelay")), raw (rawIndex ("rev_lowcut")), raw (rawIndex ("rev_mix")) });
}

void PluginProcessor::applyOutputLevel (juce::AudioBuffer<float>& buffer) noexcept
{
    outputGainRamp.setTargetValue (outputGainTarget());
    const int channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Advanced once per sample, not per channel: the channels share one gain, and the ramp
        // keeps its 20 ms length whatever their number.
        const float gain = outputGainRamp.getNextValue();
        for (int channel = 0; channel < channels; ++channel)
            buffer.getWritePointer (channel)[i] *= gain;
    }
}

double PluginProcessor::getTailLengthSeconds() const
{
    double tail = raw (rawIndex ("release")) / 1000.0;

    if (raw (rawIndex ("delay_mix")) > 0.0f)
    {
        const double feedback = juce::jlimit (0.0, 0.85, raw (rawIndex ("delay_feedback")) / 100.0);
        // Counts the repeats until the echo has dropped 90 dB, plus one. Feedback of 50 % loses
        // 6.02 dB a pass, so 90 / 6.02 rounds up to 15 and gives 16. The 0.85 limit keeps the
        // logarithm below 0 and the count at 65 or less; zero feedback leaves a single repeat.
        const double repeats = std::isfinite (feedback) && feedback > 0.0
                                 ? std::ceil (90.0 / (-20.0 * std::log10 (feedback))) + 1.0
                                 : 1.0;
        const double bpm = hostBpm.load();
        // Feedback, tone and mix are passed as 0, so the time found here rests on the time, sync,
        // division and tempo alone.
        const double seconds = velmo::Delay::timeSeconds ({ raw (rawIndex ("delay_time")), raw (rawIndex ("delay_sync")),
                                                            raw (rawIndex ("delay_div")), 0.0f, 0.0f, 0.0f,
                                                            std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0 });
        tail += seconds * repeats;
    }

    // The decay counts in seconds and the predelay in ms: a decay of 2 with 20 ms of predelay adds
    // 3.02 s.
    if (raw (rawIndex ("rev_mix")) > 0.0f)
        tail += 1.5 * raw (rawIndex ("rev_decay")) + raw (rawIndex ("rev_predelay")) / 1000.0;

    return tail + latencySeconds.load();
}
