/*
 * Splits a chunk of audio at its MIDI events, renders the stretches between them as one group of
 * voices, and picks the voice a new note takes over. renderChunk walks the MIDI buffer once and
 * moves its render position forward as it goes, so an event acts on the samples rendered after it
 * and not on those before. handlesIn answers ahead of time whether a chunk holds an event, with
 * the same position clamp and the same half-open range, so the two agree on which chunk owns an
 * event.
 */
#include "engine/Synth.h"

#include "engine/SynthVoice.h"

#include <array>

juce::SynthesiserVoice* Synth::findVoiceToSteal (juce::SynthesiserSound* sound, int, int midiNote) const
{
    std::array<juce::SynthesiserVoice*, 64> candidates;
    int count = 0;

    for (auto* voice : voices)
    {
        if (count == (int) candidates.size())
            break;

        if (voice->canPlaySound (sound))
            candidates[(size_t) count++] = voice;
    }

    // Oldest first; an insertion sort keeps equal note-on times in list order without the
    // scratch memory a library stable sort may take.
    for (int i = 1; i < count; ++i)
    {
        auto* voice = candidates[(size_t) i];
        int j = i;

        for (; j > 0 && voice->wasStartedBefore (*candidates[(size_t) j - 1]); --j)
            candidates[(size_t) j] = candidates[(size_t) j - 1];

        candidates[(size_t) j] = voice;
    }

    // The outer notes of what is still held, released voices left out. The strict comparisons keep
    // the oldest voice when several play the same note, so its younger doubles stay unprotected.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (int i = 0; i < count; ++i)
    {
        auto* voice = candidates[(size_t) i];

        if (voice->isPlayingButReleased())
            continue;

        const int note = voice->getCurrentlyPlayingNote();

        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    // With a single held pitch both searches end on the same voice; it then counts as the lowest,
    // the last to be given up.
    if (top == low)
        top = nullptr;

    const auto oldest = [&] (auto&& accepts) -> juce::SynthesiserVoice*
    {
        for (int i = 0; i < count; ++i)
            if (accepts (candidates[(size_t) i]))
                return candidates[(size_t) i];

        return nullptr;
    };

    const auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    if (auto* voice = oldest ([] (const juce::SynthesiserVoice* v) { return v->isPlayingButReleased(); }))
        return voice;

    if (auto* voice = oldest ([&] (const juce::SynthesiserVoice* v) { return v->getCurrentlyPlayingNote() == midiNote; }))
        return voice;

    // A key that is up on a voice not yet released means a pedal is holding the note.
    if (auto* voice = oldest ([&] (const juce::SynthesiserVoice* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return voice;

    if (auto* voice = oldest (unprotected))
        return voice;

    // Reached when just the outer notes are left: with 48 and 72 held, 72 goes. Null when no voice
    // can play the sound.
    return top != nullptr ? top : low;
}

void Synth::renderChunk (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int length,
                         int blockLength) noexcept
{
    constexpr int minimumSubBlock = 32;
    const bool hasChannels = buffer.getNumChannels() > 0;
    const int end = start + length;
    int position = start;
    bool firstSplit = true;

    // Held over events and rendering alike; JUCE's note handling takes the same lock again, which
    // its re-entrant CriticalSection allows.
    const juce::ScopedLock sl (lock);
    for (const auto event : midi)
    {
        const int at = positionInBlock (event, blockLength);
        if (at < start)
            continue;
        if (at >= end)
            break;

        // In a chunk from 0, an event at 10 splits there. One at 30 is then only 20 samples on, so
        // it is handled without rendering and takes effect from sample 10; one at 64 splits again.
        if (at - position >= (firstSplit ? 1 : minimumSubBlock))
        {
            if (hasChannels)
                renderVoices (buffer, position, at - position);
            position = at;
            firstSplit = false;
        }
        handleEvent (event);
    }

    // Whatever follows the last split, or the whole chunk when nothing split it.
    if (hasChannels && end > position)
        renderVoices (buffer, position, end - position);
}

void Synth::handleEvent (const juce::MidiMessageMetadata& event) noexcept
{
    if (event.numBytes <= 3)
        handleMidiEvent (event.getMessage());
}

bool Synth::handlesIn (const juce::MidiBuffer& midi, int start, int length, int blockLength, Events events) noexcept
{
    // Read from the raw bytes: a message object would copy a long system-exclusive event to the heap.
    for (const auto event : midi)
    {
        const int at = positionInBlock (event, blockLength);
        if ((events == Events::any || isNoteOn (event)) && at >= start && at < start + length)
            return true;
    }
    return false;
}

void Synth::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    SynthVoice::renderTogether (voices.begin(), voices.size(), buffer, startSample, numSamples);
}
