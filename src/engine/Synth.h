#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The instrument's synthesiser: JUCE's, with the product's choice of the voice to steal.
// Called on the audio thread under the synthesiser's own lock.
class Synth : public juce::Synthesiser
{
public:
    // Renders samples start .. start + length - 1 of the block with only the MIDI events that
    // fall there, each handled once at its own position under JUCE's sub-block rule (minimum 32
    // samples; before the first split an event is handled first only at the chunk's first
    // sample). Events outside the block count as at its first or last sample. Takes the
    // synthesiser's lock; allocates nothing.
    void renderChunk (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int length,
                      int blockLength) noexcept;

    // Whether renderChunk would handle an event in this chunk: any event, or only a note-on.
    enum class Events
    {
        any,
        noteOns
    };
    static bool handlesIn (const juce::MidiBuffer& midi, int start, int length, int blockLength, Events events) noexcept;

    // One MIDI event, inside a chunk or outside one (an empty or bypassed block). Only channel
    // messages, at most 3 bytes long, reach the synthesiser, which acts on nothing else: a
    // longer event (system exclusive) would be copied to the heap as a juce::MidiMessage.
    void handleEvent (const juce::MidiMessageMetadata& event) noexcept;

    // A note-on with a velocity above 0, read from the event's bytes.
    static bool isNoteOn (const juce::MidiMessageMetadata& event) noexcept
    {
        return event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0;
    }

protected:
    // Renders the voices in their order as each would render alone, but in groups whose filters
    // run together (SynthVoice::renderTogether): every voice that sounds joins the current group,
    // which closes once it holds VoiceFilter::batchSize voices playing a note or
    // SynthVoice::maxTogether voices in all. Every voice must be a SynthVoice.
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    // Where in the block an event is handled: events outside it count as at its first or last sample.
    static int positionInBlock (const juce::MidiMessageMetadata& event, int blockLength) noexcept
    {
        return juce::jlimit (0, blockLength - 1, event.samplePosition);
    }


    // Prefers, oldest first: a released voice, then one already playing the new note, then one
    // that holds neither the lowest nor the highest held note (one whose key is up before one
    // still held), and gives up the highest note before the lowest. Looks at no more than the
    // first 64 voices that can play the sound, and allocates nothing.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound,
                                              int midiChannel,
                                              int midiNote) const override;
};
