/*
 * Checks which voice a full synth gives up when one more note arrives, using silent voices that
 * count their starts. A case's events first occupy all of its voices; the test then takes a
 * snapshot of every voice, plays the new note and takes another. The voice whose start count
 * changed is the stolen one, and the note it held before must be the one the case names.
 */
#include "engine/Synth.h"
#include "engine/SynthSound.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A voice that only holds its note: a note-off with tail-off leaves it sounding (released),
// as a real voice in its release does.
class HoldingVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int, float, juce::SynthesiserSound*, int) override { ++starts; }
    // A stop without tail-off frees the voice at once; otherwise it keeps its note number, so a
    // snapshot still shows it.
    void stopNote (float, bool tailOff) override
    {
        if (! tailOff)
            clearCurrentNote();
    }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;

    // Tells a restart apart from an untouched voice even when the stolen and new notes are equal,
    // as with 70 over 70.
    int starts = 0;
};

class TestSynth : public Synth
{
public:
    explicit TestSynth (int numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice (new HoldingVoice());

        addSound (new SynthSound());
        setNoteStealingEnabled (true);
        setCurrentPlaybackSampleRate (48000.0);
    }

    struct VoiceState
    {
        int note, starts;
    };

    // The cast holds because the constructor adds only HoldingVoice objects. Index i is the same
    // voice in every snapshot.
    std::vector<VoiceState> states() const
    {
        std::vector<VoiceState> result;

        for (auto* voice : voices)
            result.push_back ({ voice->getCurrentlyPlayingNote(), static_cast<HoldingVoice*> (voice)->starts });

        return result;
    }
};

struct Event
{
    enum Kind
    {
        on,
        off,
        sustain
    };

    Kind kind;
    int note;
    int channel = 1;
};

struct StealCase
{
    const char* name;
    int numVoices;
    // Must leave no voice free, or the new note would take that one and nothing would be stolen.
    std::vector<Event> events; // played before the new note
    int newNote;
    int stolenNote; // the note whose voice plays the new note afterwards
};

class StealRule : public ::testing::TestWithParam<StealCase>
{
};

// Notes first up to first + count - 1, held, in that order.
std::vector<Event> heldRun (int count, int first = 40)
{
    std::vector<Event> events;

    for (int i = 0; i < count; ++i)
        events.push_back ({ Event::on, first + i });

    return events;
}

std::vector<Event> operator+ (std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Order in the list is age. In the first case 60 is oldest and lies between 20 and 100, so it
// goes; in the second 20 and 100 are older but are the lowest and highest, so 60 still goes. In
// the sustain case the keys are 40 to 63 and only 55 is up, so it goes before the older 41.
INSTANTIATE_TEST_SUITE_P (
    Cases, StealRule,
    ::testing::Values (
        StealCase { "OldestUnprotectedWhenAllHeld", 24,
                    std::vector<Event> { { Event::on, 60 }, { Event::on, 20 }, { Event::on, 100 } } + heldRun (21, 30), 90, 60 },
        StealCase { "LowestAndHighestAreProtected", 24,
                    std::vector<Event> { { Event::on, 20 }, { Event::on, 100 }, { Event::on, 60 } } + heldRun (21, 30), 90, 60 },
        StealCase { "ReleasedVoiceFirstEvenOverTheSameNote", 24,
                    heldRun (23) + std::vector<Event> { { Event::on, 70, 2 }, { Event::off, 50 } }, 70, 50 },
        StealCase { "SameNoteOnAnotherChannelBeforeOlderVoices", 24,
                    heldRun (23) + std::vector<Event> { { Event::on, 70, 2 } }, 70, 70 },
        StealCase { "KeyUpUnderSustainBeforeOlderHeldKeys", 24,
                    std::vector<Event> { { Event::sustain, 0 } } + heldRun (24)
                        + std::vector<Event> { { Event::off, 55 } },
                    90, 55 },
        StealCase { "OnlyProtectedVoicesGiveUpTheHighest", 2,
                    std::vector<Event> { { Event::on, 30 }, { Event::on, 80 } }, 50, 80 },
        StealCase { "OneVoiceIsTakenAsLowest", 1, std::vector<Event> { { Event::on, 30 } }, 50, 30 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_P (StealRule, PicksTheVoice)
{
    const auto& c = GetParam();
    TestSynth synth (c.numVoices);

    for (const auto& e : c.events)
    {
        switch (e.kind)
        {
            case Event::on: synth.noteOn (e.channel, e.note, 1.0f); break;
            case Event::off: synth.noteOff (e.channel, e.note, 1.0f, true); break;
            // The pedal is only ever pressed, and the event's note is ignored.
            case Event::sustain: synth.handleSustainPedal (e.channel, true); break;
        }
    }

    const auto before = synth.states();
    synth.noteOn (1, c.newNote, 1.0f);
    const auto after = synth.states();

    int restarted = 0;

    for (size_t i = 0; i < before.size(); ++i)
    {
        if (before[i].starts != after[i].starts)
        {
            ++restarted;
            EXPECT_EQ (before[i].note, c.stolenNote);
            EXPECT_EQ (after[i].note, c.newNote);
        }
    }

    // Without this count, a new note that started no voice would pass, since the loop would check
    // nothing.
    EXPECT_EQ (restarted, 1);
}
