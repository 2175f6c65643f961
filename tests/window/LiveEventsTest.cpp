/*
 * Checks what the window is told about sounding playheads, the LFO and the filter envelopes, from
 * the packed words up to the payloads sent. The first two tests decode playhead words directly;
 * the rest drive a real processor through LiveRig, by rendering blocks or by storing raw values
 * and words. One tick() runs the three sends, and only() picks a single event out of what they
 * emitted, void meaning that it wasn't sent. The live object remembers what it last saw, even
 * while hidden, so the order of ticks, renders and stores matters.
 */
#include "window/LiveRig.h"

#include <cmath>
#include <limits>

namespace
{
using velmo::window::LiveEvents;
using velmo::window::playheadFrom;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Property names in stored order, since the tests compare the order too. A void or non-object var
// gives an empty array, so an event that wasn't sent fails the comparison instead of crashing.
juce::StringArray keys (const juce::var& object)
{
    juce::StringArray result;
    if (const auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            result.add (property.name.toString());
    return result;
}

// The one event of that id among those sent; void when there is none.
juce::var only (const std::vector<std::pair<juce::String, juce::var>>& sent, const juce::String& id)
{
    juce::var found;
    int count = 0;
    for (const auto& [eventId, payload] : sent)
        if (eventId == id)
        {
            found = payload;
            ++count;
        }
    EXPECT_LE (count, 1) << id;
    return found;
}

TEST (PlayheadWordTest, BitsFortyEightToSixtyThreeDecideWhetherAHeadSounds)
{
    struct Case
    {
        uint64_t word;
        bool sounds;
        int slot;
        float level;
        uint32_t frame;
    };
    // The top 16 bits hold the slot plus one, so zero there means silence whatever the lower 48
    // bits say. Bits 32 to 47 are the level over 65535 and the low 32 bits the frame: 3 << 48 is
    // slot 2, and 0xffff at the top is slot 65534.
    const Case cases[] {
        { 0, false, 0, 0.0f, 0 },
        { 0x0000'ffff'ffff'ffffull, false, 0, 0.0f, 0 },
        { 1ull << 48, true, 0, 0.0f, 0 },
        { (3ull << 48) | (0xffffull << 32) | 0xffff'ffffull, true, 2, 1.0f, 4294967295u },
        { (0xffffull << 48) | (32768ull << 32) | 12345, true, 65534, 32768.0f / 65535.0f, 12345 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString ((juce::int64) c.word));
        const auto head = playheadFrom (c.word, 1, 440.0f);
        ASSERT_EQ (c.sounds, head.has_value());
        if (! head)
            continue;
        EXPECT_EQ (1, head->layer);
        EXPECT_EQ (c.slot, head->slot);
        EXPECT_FLOAT_EQ (c.level, head->level);
        EXPECT_EQ (c.frame, head->frame);
        EXPECT_FLOAT_EQ (440.0f, head->speed);
    }
}

TEST (PlayheadWordTest, PayloadKeepsTheKeyOrderAndAFullFrameStaysPositive)
{
    const auto head = *playheadFrom ((3ull << 48) | (0xffffull << 32) | 0xffff'ffffull, 0, 22050.0f);
    const auto payload = LiveEvents::playheadsPayload ({ head });

    EXPECT_EQ (juce::StringArray ({ "t", "heads" }), keys (payload));
    const auto entry = payload["heads"][0];
    EXPECT_EQ (juce::StringArray ({ "layer", "slot", "frame", "level", "speed" }), keys (entry));
    // Read as 64 bits, because 4294967295 kept in a 32-bit int would come out as -1.
    EXPECT_EQ ((juce::int64) 4294967295, (juce::int64) entry["frame"]);
    EXPECT_TRUE (juce::JSON::toString (payload, true).contains ("\"frame\": 4294967295"));
    EXPECT_DOUBLE_EQ (1.0, (double) entry["level"]);
}

class LiveEventsTest : public LiveRig
{
};

TEST_F (LiveEventsTest, TwoVoicesWithBothLayersGiveFourHeadsInVoiceOrder)
{
    auto midi = noteOn (0, 60);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, 1.0f), 0);
    render (512, midi);
    ASSERT_EQ (60, processor.voices[0]->getCurrentlyPlayingNote());
    ASSERT_EQ (67, processor.voices[1]->getCurrentlyPlayingNote());

    // Calls the reading half alone, so nothing is emitted. The heads are ordered by voice, then
    // layer, so i % 2 is the layer, and heads 0 and 2 are the same layer of different voices.
    const auto read = live.readPlayheads (processor);
    ASSERT_EQ (4u, read.heads.size());
    EXPECT_TRUE (read.send);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ ((int) i % 2, read.heads[i].layer) << i;
    // Voice 1 plays a fifth above voice 0, so its heads run 1.5 times as fast.
    EXPECT_FLOAT_EQ (read.heads[0].speed, read.heads[1].speed);
    EXPECT_NEAR (std::pow (2.0, 7.0 / 12.0), read.heads[2].speed / read.heads[0].speed, 1e-4);
    EXPECT_GT (read.heads[0].frame, 0u);
    EXPECT_GT (read.heads[0].level, 0.0f);
}

// Every tick while a head sounds, then one empty list, then nothing; while hidden nothing is
// emitted but the state follows, so the next sounding tick after showing again sends.
TEST_F (LiveEventsTest, PlayheadsGoOutEveryTickWhileSoundingThenOnceEmpty)
{
    // The release has to be over within the 21 blocks rendered after the note-off; the assertion
    // on activeVoices() confirms it before the empty list is expected.
    set ("release", 1.0f);
    const auto sounding = [this] (bool visible) { return only (tick (visible), "velmo_playheads"); };

    // A fresh LiveEvents counts as having sent its empty list already, so silence at the start
    // sends nothing.
    EXPECT_TRUE (sounding (true).isVoid());
    render (512, noteOn (0));
    EXPECT_EQ (2, sounding (true)["heads"].size());
    EXPECT_EQ (2, sounding (true)["heads"].size());

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    render (512, off);
    for (int i = 0; i < 20; ++i)
        render (512);
    ASSERT_EQ (0, activeVoices());

    const auto last = sounding (true);
    ASSERT_FALSE (last.isVoid());
    EXPECT_EQ (0, last["heads"].size());
    EXPECT_TRUE (sounding (true).isVoid());

    render (512, noteOn (0));
    EXPECT_TRUE (tick (false).empty());
    EXPECT_FALSE (live.lastPlayheadsEmpty);
    render (512, off);
    for (int i = 0; i < 20; ++i)
        render (512);
    EXPECT_TRUE (tick (false).empty());
    EXPECT_TRUE (sounding (true).isVoid()); // the empty list went out while hidden
    render (512, noteOn (0));
    EXPECT_EQ (2, sounding (true)["heads"].size());
}

TEST_F (LiveEventsTest, LfoRateFollowsSyncDivisionTempoAndFreeRate)
{
    constexpr int syncIndex = PluginProcessor::rawIndex ("lfo_sync");
    constexpr int divisionIndex = PluginProcessor::rawIndex ("lfo_div");
    constexpr int rateIndex = PluginProcessor::rawIndex ("lfo_rate");
    struct Case
    {
        const char* name;
        float sync, division, rate;
        double bpm, hz;
    };
    // Synced, the rate is bpm / 60 over the division's length in beats: index 5 is one beat, so 90
    // bpm gives 1.5 Hz, and index 0 is a quarter beat, so 120 bpm gives 2 / 0.25 = 8 Hz. 12.6
    // rounds to 13, and 99 ends on the same 32 beats, 0.0625 Hz. Free, the rate is used directly,
    // kept within 0.02 to 10 Hz.
    const Case cases[] {
        { "one beat at 90 bpm", 1, 5, 1, 90, 1.5 },
        { "tempo 0 counts as 120", 1, 5, 1, 0, 2 },
        { "tempo NaN counts as 120", 1, 5, 1, std::nan (""), 2 },
        { "tempo infinite counts as 120", 1, 5, 1, (double) inf, 2 },
        { "a quarter beat", 1, 0, 1, 120, 8 },
        { "division rounded", 1, 12.6f, 1, 120, 2.0 / 32.0 },
        { "division clamped", 1, 99, 1, 120, 2.0 / 32.0 },
        { "division NaN is its default 1/1", 1, nan, 1, 120, 0.5 },
        { "free ignores the tempo", 0, 5, 0.25f, 200, 0.25 },
        { "free rounded to 1e-6", 0, 5, 0.1234567f, 120, 0.123457 },
        { "free clamped high", 0, 5, 50, 120, 10 },
        { "free clamped low", 0, 5, 0, 120, 0.02 },
        { "free NaN is its default", 0, 5, nan, 120, 0.25 },
        { "free infinite is its default", 0, 5, -inf, 120, 0.25 },
        { "sync NaN is free", nan, 5, 0.5f, 120, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts each case with nothing seen yet. No block is rendered between cases, so the LFO
        // cell stays the same and only the first case would otherwise get an event.
        live = {};
        setRaw (syncIndex, c.sync);
        setRaw (divisionIndex, c.division);
        setRaw (rateIndex, c.rate);
        processor.hostBpm = c.bpm;

        const auto payload = only (tick(), "velmo_lfo");
        EXPECT_EQ (juce::StringArray ({ "t", "phase", "value", "hz" }), keys (payload));
        EXPECT_NEAR (c.hz, (double) payload["hz"], 1e-12);
        // JUCE writes a non-finite double as null, so this also catches a NaN or infinity in phase
        // or value.
        EXPECT_FALSE (juce::JSON::toString (payload).contains ("null"));
    }
}

TEST_F (LiveEventsTest, LfoGoesOutOnlyWhenTheCellChanges)
{
    const auto lfo = [this] (bool visible) { return only (tick (visible), "velmo_lfo"); };
    processor.lfoPhaseValue = velmo::packLfoCell (0.25, -0.5);

    const auto first = lfo (true);
    EXPECT_DOUBLE_EQ (0.25, (double) first["phase"]);
    EXPECT_DOUBLE_EQ (-0.5, (double) first["value"]);
    EXPECT_TRUE (lfo (true).isVoid());

    processor.lfoPhaseValue = velmo::packLfoCell (0.5, -0.5);
    EXPECT_TRUE (lfo (false).isVoid());
    EXPECT_TRUE (lfo (true).isVoid()); // the change was taken while hidden

    processor.lfoPhaseValue = velmo::packLfoCell (0.75, 0.0);
    EXPECT_DOUBLE_EQ (0.75, (double) lfo (true)["phase"]);

    // Blocks move the cell; once they stop, so do the events.
    render (512);
    EXPECT_FALSE (lfo (true).isVoid());
    EXPECT_TRUE (lfo (true).isVoid());
}

TEST_F (LiveEventsTest, EnvelopeSettingsInSecondsAndOctaves)
{
    struct Case
    {
        const char* name;
        float attackMs, decayMs, amount;
        double attack, decay, octaves;
    };
    // Times are stored in milliseconds and go out in seconds, rounded to 0.001 ms: 1234.5678 ms
    // becomes 1.234568 s. Decay has a floor of 10 ms, so 5 gives 0.01, and an amount of -20 is
    // held at -8 octaves.
    const Case cases[] {
        { "zero attack, decay floor", 0, 5, 0, 0, 0.01, 0 },
        { "times kept to 0.001 ms", 1234.5678f, 2000.0004f, 3, 1.234568, 2.0, 3 },
        { "negative attack", -3, 10, -2.5f, 0, 0.01, -2.5 },
        { "amount clamped", 10, 20000, -20, 0.01, 20, -8 },
        { "NaN counts as the defaults", nan, nan, nan, 0, 2, 0 },
        { "infinite counts as the defaults", inf, -inf, inf, 0, 2, 0 },
    };
    // Settings alone send nothing without a voice, so voice 0 is marked as playing: bit 31 says
    // that it plays, and note 60 sits from bit 23 up.
    setEnvelopeWord (0, 0x8000'0000u | (60u << 23));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        live = {};
        setRaw (PluginProcessor::rawIndex ("filter_attack"), c.attackMs);
        setRaw (PluginProcessor::rawIndex ("filter_decay"), c.decayMs);
        setRaw (PluginProcessor::rawIndex ("filter_env"), c.amount);

        const auto payload = only (tick(), "velmo_envelopes");
        EXPECT_EQ (juce::StringArray ({ "t", "attack", "decay", "amount", "voices" }), keys (payload));
        EXPECT_NEAR (c.attack, (double) payload["attack"], 1e-12);
        EXPECT_NEAR (c.decay, (double) payload["decay"], 1e-12);
        EXPECT_DOUBLE_EQ (c.octaves, (double) payload["amount"]);
        EXPECT_FALSE (juce::JSON::toString (payload).contains ("null"));
    }
}

// Words change: an event; settings change: an event only while a voice plays; the last voice
// stopping: one event with no voices.
TEST_F (LiveEventsTest, EnvelopesGoOutWhenWordsChangeOrSettingsMoveUnderAVoice)
{
    constexpr int amount = PluginProcessor::rawIndex ("filter_env");
    const auto envelopes = [this] { return only (tick(), "velmo_envelopes"); };

    EXPECT_TRUE (envelopes().isVoid());
    setRaw (amount, 2.0f);
    EXPECT_TRUE (envelopes().isVoid());

    // Bit 31 marks a playing voice, bit 30 a rising envelope, bits 23 to 29 the note, and the low
    // 23 bits the envelope, where 8388607 (2^23 - 1) is 1.0. This is note 64 at full height, still
    // marked as rising.
    const uint32_t rising = 0x8000'0000u | 0x4000'0000u | (64u << 23) | 8388607u;
    setEnvelopeWord (5, rising);
    const auto started = envelopes();
    ASSERT_EQ (1, started["voices"].size());
    const auto voice = started["voices"][0];
    EXPECT_EQ (juce::StringArray ({ "voice", "note", "e", "rising" }), keys (voice));
    EXPECT_EQ (5, (int) voice["voice"]);
    EXPECT_EQ (64, (int) voice["note"]);
    EXPECT_DOUBLE_EQ (1.0, (double) voice["e"]);
    EXPECT_TRUE ((bool) voice["rising"]);
    EXPECT_TRUE (envelopes().isVoid());

    setRaw (amount, -1.0f);
    EXPECT_DOUBLE_EQ (-1.0, (double) envelopes()["amount"]);
    EXPECT_TRUE (envelopes().isVoid());

    // Bit 30 is clear, so the envelope falls; 4194304 / 8388607 is about 0.50000006, inside the
    // tolerance.
    setEnvelopeWord (5, 0x8000'0000u | (64u << 23) | 4194304u);
    const auto falling = envelopes()["voices"][0];
    EXPECT_FALSE ((bool) falling["rising"]);
    EXPECT_NEAR (0.5, (double) falling["e"], 1e-6);

    // A zero word means no voice; the change from a non-zero word is what sends the one event with
    // an empty list.
    setEnvelopeWord (5, 0);
    const auto stopped = envelopes();
    ASSERT_FALSE (stopped.isVoid());
    EXPECT_EQ (0, stopped["voices"].size());
    setRaw (amount, 4.0f);
    EXPECT_TRUE (envelopes().isVoid());

    // While hidden the words still advance: a voice that came and went meanwhile sends nothing.
    setEnvelopeWord (2, rising);
    EXPECT_TRUE (tick (false).empty());
    // Hidden ticks took both the start and the end, so the last seen words are zero again and the
    // visible tick finds no difference.
    setEnvelopeWord (2, 0);
    EXPECT_TRUE (tick (false).empty());
    EXPECT_TRUE (envelopes().isVoid());
}

TEST_F (LiveEventsTest, RealVoicesPublishTheirEnvelopes)
{
    // Here the processor writes the word itself, which ties the layout assumed by the tests that
    // store words to what a real voice publishes.
    render (512, noteOn (0, 72));
    const auto read = live.readEnvelopes (processor);
    ASSERT_TRUE (read.send);
    ASSERT_EQ (1u, read.voices.size());
    EXPECT_EQ (0, read.voices[0].voice);
    EXPECT_EQ (72, read.voices[0].note);
}
} // namespace
