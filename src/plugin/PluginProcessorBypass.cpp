// The host's bypass: the render path the wrapper calls in place of processBlock while its bypass
// switch is on, and the fade that both paths share.

#include "plugin/PluginProcessor.h"

#include <algorithm>

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    buffer.clear();

    // Every note ends once per bypass, released ones too; each voice's 5 ms fade tail takes over
    // what it last sounded, so the cut does not click.
    if (! bypassFade.engaged)
    {
        for (auto* voice : voices)
            if (voice->getCurrentlyPlayingNote() >= 0)
                voice->stopNote (0.0f, false);
        bypassFade.engaged = true;
    }

    updateSamples();
    updateVoiceSettings();
    lfo.update (lfoSettingsNow());

    // Every voice is free, so only fade tails render; the voices are called directly because no
    // MIDI is handled inside the block.
    for (int start = 0; start < n; start += VoiceSettings::chunkLength)
    {
        const int length = std::min (VoiceSettings::chunkLength, n - start);
        fillChunk (start, length);
        for (auto* voice : voices)
            voice->renderNextBlock (buffer, start, length);
    }

    publishLfo();

    if (n <= 0 || bypassFade.finished)
    {
        buffer.clear();
    }
    else
    {
        // The fade lasts the shorter of three blocks of this length and 5 ms. One that is already
        // under way, or that starts during the fade back in, keeps its step.
        if (bypassFade.gain >= 1.0)
            bypassFade.step = 1.0 / std::min (3.0 * n, bypassFade.fadeSamples);

        processEffects (buffer);
        applyBypassFade (buffer, -bypassFade.step);

        // Only a gain of exactly 0 clears: a residue of about 1e-15 left by the last subtraction
        // waits one more block, which comes out all zeros. The voices' 5 ms tails can outlast a
        // fade of three short blocks; they end here, where nothing is heard, or the output's
        // return to full level after the bypass would bring them back with a jump.
        if (bypassFade.gain <= 0.0)
        {
            clearEffects();
            allSoundOff();
            bypassFade.finished = true;
        }
    }

    // After the audio, so nothing changes what this block rendered. A note played during the
    // bypass is dropped; note-offs, pedals and all-notes-off keep the synthesiser current.
    for (const auto event : midi)
        if (! Synth::isNoteOn (event))
            synth.handleEvent (event);

    publishEnvelopes();
    markBlockEnd (n);
}

void PluginProcessor::applyBypassFade (juce::AudioBuffer<float>& buffer, double gainPerSample) noexcept
{
    const int channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        bypassFade.gain = std::clamp (bypassFade.gain + gainPerSample, 0.0, 1.0);
        for (int channel = 0; channel < channels; ++channel)
            buffer.getWritePointer (channel)[i] *= (float) bypassFade.gain;
    }
}
