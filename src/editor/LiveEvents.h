#pragma once

#include "editor/WindowEvents.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class PluginProcessor;

namespace velmo::window
{
// One sounding head as the page draws it.
struct PlayheadInfo
{
    int layer = 0;      // 0 A, 1 B
    int slot = 0;
    uint32_t frame = 0; // source frame, folded into the loop
    float level = 0.0f; // layer gain x amplitude envelope, 0..1
    float speed = 0.0f; // source frames per second
};

// One playing voice's filter envelope.
struct EnvelopeInfo
{
    int voice = 0; // 0..23
    int note = 0;
    double e = 0.0; // 0..1
    bool rising = false;
};

// The head a published playhead word describes: none while bits 48..63 are all clear.
std::optional<PlayheadInfo> playheadFrom (uint64_t word, int layer, float speed) noexcept;

// The voice a published envelope word describes: none while bit 31 is clear.
std::optional<EnvelopeInfo> envelopeFrom (uint32_t word, int voice) noexcept;

// The three live events of the editor's 30 Hz tick: "velmo_playheads", "velmo_lfo" and
// "velmo_envelopes", each sent only when it carries news, and what each sent last.
//
// Each send reads in two halves. The reading half (read...) turns what the audio thread
// published into records and decides whether they are news, from the processor and the
// last-sent values alone. The sending half (send...) builds the payload and emits it only while
// visible, and advances the last-sent values either way, so a change made while hidden reaches
// the page only with the next one.
//
// Threads: the message thread. The published words are plain relaxed loads of cells the audio
// thread stores once per block; nothing here locks or waits, and the audio thread does no work
// for it. One read may mix two consecutive blocks, since the words are loaded one by one.
class LiveEvents
{
public:
    using Emit = WindowEvents::Emit; // the editor hands both the same emitter

    static constexpr int numVoices = 24;
    using EnvelopeWords = std::array<uint32_t, numVoices>;

    struct Playheads
    {
        bool send = false;
        std::vector<PlayheadInfo> heads; // voice order, layer A before B
    };

    struct Lfo
    {
        bool send = false;
        uint64_t cell = 0;
        double hz = 0.0;
    };

    struct Envelopes
    {
        bool send = false;
        EnvelopeWords words {};
        double attack = 0.0, decay = 0.0, amount = 0.0; // seconds, seconds, octaves
        std::vector<EnvelopeInfo> voices;
    };

    Playheads readPlayheads (const PluginProcessor& processor) const;
    Lfo readLfo (const PluginProcessor& processor) const;
    Envelopes readEnvelopes (const PluginProcessor& processor) const;

    void sendPlayheads (const PluginProcessor& processor, bool visible, const Emit& emit);
    void sendLfo (const PluginProcessor& processor, bool visible, const Emit& emit);
    void sendEnvelopes (const PluginProcessor& processor, bool visible, const Emit& emit);

    // Payloads, keys in the order the page expects; "t" is the high-resolution clock in ms.
    static juce::var playheadsPayload (const std::vector<PlayheadInfo>& heads);
    static juce::var lfoPayload (const Lfo& lfo);
    static juce::var envelopesPayload (const Envelopes& envelopes);

    // What was sent last (or would have been while hidden).
    bool lastPlayheadsEmpty = true;
    std::optional<uint64_t> lastLfo; // the LFO cell: phase and value as two floats' bits
    EnvelopeWords lastEnvelopeWords {};
    double lastAttack = -1.0, lastDecay = -1.0, lastAmount = 0.0;
};
} // namespace velmo::window
