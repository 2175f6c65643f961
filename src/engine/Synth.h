#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The instrument's synthesiser: JUCE's, with the product's choice of the voice to steal.
// Called on the audio thread under the synthesiser's own lock.
class Synth : public juce::Synthesiser
{
protected:
    // Prefers, oldest first: a released voice, then one already playing the new note, then one
    // that holds neither the lowest nor the highest held note (one whose key is up before one
    // still held), and gives up the highest note before the lowest. Looks at no more than the
    // first 64 voices that can play the sound, and allocates nothing.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound,
                                              int midiChannel,
                                              int midiNote) const override;
};
