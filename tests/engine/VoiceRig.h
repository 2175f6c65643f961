#pragma once

#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/Synth.h"
#include "engine/SynthSound.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceSettings.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A synthesiser with real voices on one hand-filled VoiceSettings, rendered in chunks of at most
// 256 samples as the processor renders, and samples built from generated audio. Free of the test
// framework, so the benchmarks use it too.
namespace voicetest
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793;

// A built and prepared sample of `frames` frames per channel, looping over `loop`. Throws when
// the sample does not build.
inline std::unique_ptr<velmo::Sample> makeSample (const std::function<float (int channel, int frame)>& wave,
                                                  int channels, int frames, velmo::LoopPoints loop,
                                                  int rootNote = 60, int slot = 0, double fileRate = rate)
{
    velmo::DecodedAudio audio;
    audio.sampleRate = fileRate;
    audio.buffer.setSize (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.buffer.setSample (c, i, wave (c, i));

    velmo::PatchInfo info;
    info.rootNote = rootNote;
    juce::String error;
    auto sample = velmo::buildSample ("test", info, audio, loop, &error, nullptr);

    if (sample == nullptr)
        throw std::runtime_error (error.toStdString());

    velmo::prepareStretchKernels (*sample, rate);
    sample->slot = slot;
    return sample;
}

// A mono sine of `hz` at 48 kHz, one second, looping over its second half (whole periods for
// frequencies that divide 48000 into whole-number periods of 24000 frames).
inline std::unique_ptr<velmo::Sample> makeSine (double hz, int rootNote = 60, int slot = 0)
{
    return makeSample ([hz] (int, int i) { return 0.5f * (float) std::sin (2.0 * pi * hz * i / rate); }, 1, 48000,
                       { 24000, 48000, 0 }, rootNote, slot);
}

// A mono constant of 0.5: what the voice makes of it shows its envelopes directly.
inline std::unique_ptr<velmo::Sample> makeConstant (int slot = 0)
{
    return makeSample ([] (int, int) { return 0.5f; }, 1, 4800, { 0, 4800, 0 }, 60, slot);
}

template <typename SynthType>
struct RigOf
{
    VoiceSettings settings;
    SynthType synth;

    explicit RigOf (int numVoices = 24)
    {
        // Neutral controls: both layers at full gain, no drive, the filter wide open.
        settings.gainA.fill (1.0f);
        settings.gainB.fill (1.0f);
        settings.driveGain.fill (1.0f);
        settings.cutoffLog2.fill (std::log2 (22000.0f));
        settings.attackSeconds = 0.001f;
        settings.releaseSeconds = 0.01f;

        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new SynthVoice (settings));

        synth.addSound (new SynthSound());
        synth.setNoteStealingEnabled (true);
        synth.setCurrentPlaybackSampleRate (rate);
    }

    SynthVoice& voice (int index) { return *static_cast<SynthVoice*> (synth.getVoice (index)); }

    int activeVoices()
    {
        int count = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            count += voice (i).isVoiceActive() ? 1 : 0;

        return count;
    }

    // Renders into all of `buffer` (added to what it holds), chunk by chunk; each chunk sees the
    // MIDI events that fall inside it.
    void renderInto (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi = {})
    {
        for (int start = 0; start < buffer.getNumSamples(); start += VoiceSettings::chunkLength)
        {
            const int count = std::min (VoiceSettings::chunkLength, buffer.getNumSamples() - start);
            settings.chunkStart = start;

            if (midi.isEmpty())
            {
                synth.renderNextBlock (buffer, midi, start, count);
            }
            else
            {
                juce::MidiBuffer events;
                events.addEvents (midi, start, count, 0);
                synth.renderNextBlock (buffer, events, start, count);
            }
        }
    }

    // Renders `numSamples` into a fresh buffer; returns channel 0.
    std::vector<float> render (int numSamples, const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        renderInto (buffer, midi);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
    }
};

using Rig = RigOf<Synth>;

// Frequency of a sine from its upward zero crossings (linearly interpolated).
inline double frequencyOf (const std::vector<float>& x, size_t from = 0)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (size_t i = from + 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            first = first < 0.0 ? t : first;
            last = t;
            ++crossings;
        }
    }

    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// RMS level in dB over [from, to).
inline double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;

    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];

    return 10.0 * std::log10 (sum / (double) (to - from) + 1.0e-30);
}

// Largest step between neighbouring samples over [from, to).
inline float largestJump (const std::vector<float>& x, size_t from, size_t to)
{
    float jump = 0.0f;

    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        jump = std::max (jump, std::abs (x[i] - x[i - 1]));

    return jump;
}
} // namespace voicetest
