/*
 * Keeps one layer's samples for the audio thread. Each update() takes in a new sample, then offers
 * back those that are neither current nor read by a voice, and last answers a request to cut. The
 * items stay packed in order of arrival, with null from count on, so the oldest is found at the
 * front.
 */
#include "patches/LiveSamples.h"

#include "engine/Sample.h"
#include "engine/SynthVoice.h"
#include "patches/PatchLoader.h"

#include <algorithm>

namespace velmo
{
LiveSamples::~LiveSamples() { clear(); }

void LiveSamples::update (PatchLoader& loader, std::span<SynthVoice* const> voices) noexcept
{
    const auto index = (size_t) layer;
    // When the list is full, the new sample stays in the mailbox until a later block has room.
    if (! isFull())
        if (auto* fresh = loader.mailbox[index].exchange (nullptr))
            take (fresh);

    const auto heldByAVoice = [&voices] (const Sample* sample) {
        return std::any_of (voices.begin(), voices.end(), [sample] (const SynthVoice* v) { return v->refersTo (sample); });
    };

    for (int i = 0; i < count;)
    {
        // A removal moves the next item into place i, so i stays. A sample that retire() refuses
        // is kept and offered again next block.
        if (items[(size_t) i] != current && ! heldByAVoice (items[(size_t) i]) && loader.retire (items[(size_t) i]))
            removeAt (i);
        else
            ++i;
    }

    if (loader.cutRequest[index].load())
    {
        if (count >= 3)
        {
            // The oldest sample that new notes no longer play: its voices fade out over 5 ms.
            const auto* oldest = items[0] != current ? items[0] : items[1];
            for (auto* voice : voices)
                if (voice->isVoiceActive() && voice->refersTo (oldest))
                    voice->hardStop();
        }
        loader.cutRequest[index] = false;
    }
}

void LiveSamples::removeAt (int index) noexcept
{
    std::move (items.begin() + index + 1, items.begin() + count, items.begin() + index);
    items[(size_t) --count] = nullptr;
}

void LiveSamples::take (Sample* sample) noexcept
{
    jassert (count < capacity);
    items[(size_t) count++] = sample;
    current = sample;
}

void LiveSamples::clear()
{
    for (int i = 0; i < count; ++i)
    {
        delete items[(size_t) i];
        items[(size_t) i] = nullptr;
    }
    count = 0;
    current = nullptr;
}
} // namespace velmo
