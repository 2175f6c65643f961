/*
 * Plays one note as two sample layers, each with its own gain and drive, summed, filtered and
 * shaped by an amplitude envelope. A second set of heads, drives and filter fades out a note that
 * was cut off, while the voice is free to start another. renderTogether works in three passes:
 * renderSpan fills each voice's span, the notes' filters run over those spans in batches, and
 * mixSpan adds the results to the buffer. The span is what links the passes, so they must run in
 * that order over the same samples. Control values come from the shared settings, whose arrays
 * count from chunkStart and not from the start of the block.
 */
#include "engine/SynthVoice.h"

#include "engine/ControlMath.h"
#include "engine/Sample.h"
#include "engine/SpanChecks.h"
#include "engine/SynthSound.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int groupLength = velmo::VoiceFilter::groupLength;
constexpr double tailSeconds = 0.005;    // a hard stop's fade

// Adds gains x signal; a one-channel buffer gets the average of left and right.
VELMO_VECTOR_CLONES void addToBuffer (juce::AudioBuffer<float>& buffer, int startSample, int count,
                  const float* gains, const float* left, const float* right) noexcept
{
    if (buffer.getNumChannels() == 1)
    {
        auto* out = buffer.getWritePointer (0, startSample);

        for (int i = 0; i < count; ++i)
            out[i] += (gains[i] * left[i] + gains[i] * right[i]) * 0.5f;

        return;
    }

    auto* outLeft = buffer.getWritePointer (0, startSample);
    auto* outRight = buffer.getWritePointer (1, startSample);

    for (int i = 0; i < count; ++i)
    {
        outLeft[i] += gains[i] * left[i];
        outRight[i] += gains[i] * right[i];
    }
}

// A batch of voices' filters over the first `sounded` samples of their span from startSample: one
// alone, or several together.
void filterBatch (const velmo::VoiceFilter::Voice* batch, int size, const VoiceSettings& settings, int startSample,
                  int sounded) noexcept
{
    const float* slope = settings.slope.data() + (startSample - settings.chunkStart);

    if (size == 1)
        batch[0].filter->processGroups (batch[0].left, batch[0].right, slope, sounded, batch[0].cutoffOctaves, batch[0].resonance);
    else
        velmo::VoiceFilter::processGroupsTogether (batch, size, slope, sounded);
}

// The word the editor draws a playhead from (layout in the header); level 0..1.
uint64_t playheadWordFor (const velmo::Head& head, double level) noexcept
{
    const auto& sample = *head.sample;

    // The slot is stored plus one in 16 bits, so 65534 is the largest that fits, and a word of 0
    // is left to mean no playhead.
    if (sample.slot < 0 || sample.slot > 65534)
        return 0;

    double frame = head.sourceFrame();

    // A head runs on past the loop end, so its frame is folded back into the loop: with a loop of
    // 1000 to 3000, frame 3500 becomes 1000 + (2500 mod 2000) = 1500. The second condition keeps
    // fmod from dividing by zero.
    if (frame >= (double) sample.loopEnd && sample.loopEnd > sample.loopStart)
        frame = (double) sample.loopStart
                + std::fmod (frame - (double) sample.loopStart, (double) (sample.loopEnd - sample.loopStart));

    // Written as "not above 0" so that a NaN gives 0 and never reaches the integer conversion. A
    // level of 0.5 becomes 32768.
    const uint64_t levelBits = ! (level > 0.0) ? 0u
                               : level >= 1.0  ? 65535u
                                               : (uint64_t) (int) (65535.0 * level + 0.5);
    // Capped at the largest 32-bit value, so that a frame can't spill into the level bits above
    // it.
    const uint64_t frameBits = ! (frame > 0.0) ? 0u : (uint64_t) std::min (frame, 4294967295.0);

    return ((uint64_t) (sample.slot + 1) << 48) | (levelBits << 32) | frameBits;
}
} // namespace

SynthVoice::SynthVoice (const VoiceSettings& voiceSettings) : settings (voiceSettings) {}

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SynthSound*> (sound) != nullptr;
}

double SynthVoice::envelopeRate() const noexcept
{
    return velmo::controlMath::usableRate (getSampleRate());
}

// Velocity and pitch wheel play no part. A fading tail is left alone, since it has heads and a
// filter of its own.
void SynthVoice::startNote (int midiNote, float, juce::SynthesiserSound*, int) noexcept
{
    amp.clear();
    // Nothing of the new note has been heard yet; a hard stop before its first span must not fade
    // from the previous note's level.
    levelAtBlockEnd = 0.0f;
    note = midiNote;

    startLayer (0, settings.sampleA, midiNote, settings.startA);
    startLayer (1, settings.sampleB, midiNote + settings.layerBPitch, settings.startB);

    // JUCE marks the voice as playing before this call, so with no layer to play it has to be
    // handed back at once.
    if (! heads[0].isOn() && ! heads[1].isOn())
    {
        clear();
        return;
    }

    filter.clearState();
    takeEnvelopeTimes();
    amp.start();
    filterEnv.start();
}

// The start position is a share of the stretch before the loop, not of the whole recording: 50
// percent with the loop starting at frame 4000 begins at frame 2000, and 100 percent at the loop
// start itself. The head is stopped first, so a layer without a sample stays off.
void SynthVoice::startLayer (int layer, const velmo::Sample* sample, int midiNote, double startPercent) noexcept
{
    auto& head = heads[(size_t) layer];
    head.stop();

    if (sample == nullptr || sample->numChannels <= 0)
        return;

    const double rate = getSampleRate();
    const double startFrame = std::round ((double) sample->loopStart * std::clamp (startPercent, 0.0, 100.0) / 100.0);
    head.start (*sample, midiNote, rate, startFrame);
    drives[(size_t) layer].prepare (rate);

    // The step counts frames of the head's octave level, each worth 2^level source frames. Level 1
    // with a step of 1.5 at 48000 Hz gives 144000 source frames per second.
    if (head.isOn())
        playheadSpeeds[(size_t) layer].store ((float) (std::exp2 ((double) head.level) * head.step * rate),
                                              std::memory_order_relaxed);
}

// Called at note start and again for each span, so that changed times also reach notes already
// sounding.
void SynthVoice::takeEnvelopeTimes() noexcept
{
    amp.setTimes (settings.attackSeconds, settings.releaseSeconds);
    filterEnv.setTimes (settings.filterAttackSeconds, settings.filterDecaySeconds);
}

// JUCE requires a stop without a tail to free the voice before it returns; hardStop does so
// through clear.
void SynthVoice::stopNote (float, bool tailOff) noexcept
{
    if (tailOff && amp.stage != velmo::AmpEnvelope::idle)
        amp.beginRelease();
    else
        hardStop();
}

// Moves the sounding note into the tail and frees the voice. The tail carries on from copies of
// the heads, drives and filter, at the last level heard, so the sound has no jump at the cut.
// There is one tail per voice: a second hard stop during a fade replaces it.
void SynthVoice::hardStop() noexcept
{
    if (levelAtBlockEnd > 0.0f && (heads[0].isOn() || heads[1].isOn()))
    {
        tailHeads = heads;
        tailDrives = drives;
        tailFilter = filter;
        tailGain = levelAtBlockEnd;
        // At 48000 Hz the fade takes 240 samples, so a level of 0.6 falls by 0.0025 a sample. The
        // lower bound of one sample avoids dividing by zero while no sample rate is set.
        tailStep = levelAtBlockEnd / (float) std::max (1.0, tailSeconds * getSampleRate());
        tailActive = true;
    }

    // Must follow the copies, because it stops the heads they are taken from.
    clear();
}

// Ends the note and the tail at once, where hardStop would begin a fade.
void SynthVoice::silence() noexcept
{
    stopTail();
    tailGain = tailStep = 0.0f;
    clear();
}

void SynthVoice::stopTail() noexcept
{
    for (auto& head : tailHeads)
        head.stop();

    tailActive = false;
}

// Frees the voice but leaves the tail running, which hardStop relies on. The filter keeps its
// state until the next note starts.
void SynthVoice::clear() noexcept
{
    for (auto& head : heads)
        head.stop();

    for (auto& word : playheadWords)
        word.store (0, std::memory_order_relaxed);

    amp.clear();
    filterEnv.clear();
    levelAtBlockEnd = 0.0f;
    clearCurrentNote();
}

void SynthVoice::setCurrentPlaybackSampleRate (double rate) noexcept
{
    // Comes first, because envelopeRate reads the rate stored here.
    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (rate);
    const double envelopes = envelopeRate();
    amp.setSampleRate (envelopes);
    filterEnv.setSampleRate (envelopes);
    filter.setSampleRate (envelopes);
    tailFilter.setSampleRate (envelopes);
    // Heads and the tail's step were worked out for the old rate, so nothing that sounds is
    // carried over.
    silence();
}

// Tail heads count too: a note that was cut off goes on reading its sample until the fade ends.
bool SynthVoice::refersTo (const velmo::Sample* sample) const noexcept
{
    const auto reads = [sample] (const velmo::Head& head) { return head.sample == sample; };
    return std::any_of (heads.begin(), heads.end(), reads) || std::any_of (tailHeads.begin(), tailHeads.end(), reads);
}

// Packs the filter envelope into one word: bit 31 for an active voice, bit 30 for a rising
// envelope, the note in bits 23 to 29 and the value in the lower 23. A value of 0.5 is stored as
// 4194304; one that isn't finite is stored as 0, as rounding it to an integer has no defined
// result.
uint32_t SynthVoice::envelopeWord() const noexcept
{
    if (! isVoiceActive())
        return 0;

    const double value = filterEnv.value;
    const uint32_t valueBits = std::isfinite (value) ? (uint32_t) std::lround (std::clamp (value, 0.0, 1.0) * 8388607.0) : 0u;

    return (1u << 31) | (filterEnv.rising ? 1u << 30 : 0u) | ((uint32_t) std::clamp (note, 0, 127) << 23) | valueBits;
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    juce::SynthesiserVoice* self = this;
    renderTogether (&self, 1, buffer, startSample, numSamples);
}

void SynthVoice::renderTogether (juce::SynthesiserVoice* const* voices, int numVoices, juce::AudioBuffer<float>& buffer,
                                 int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() <= 0 || numSamples <= 0 || numVoices <= 0)
        return;

    const auto voice = [voices] (int v) -> SynthVoice& { return static_cast<SynthVoice&> (*voices[v]); };
    const auto& settings = voice (0).settings;

    for (int v = 0; v < numVoices; ++v)
    {
        jassert (&voice (v).settings == &settings);
        voice (v).renderSpan (startSample, numSamples);
    }

    // Filters go together, in batches of the voices' order, while their notes sound for the same
    // samples: a note that ended in the span sounded for fewer and closes the batch before it.
    velmo::VoiceFilter::Voice batch[velmo::VoiceFilter::batchSize];
    // Spans that sounded for 64, 64, 20 and 64 samples make three batches, of two, one and one. A
    // voice with no note is passed over and doesn't close a batch.
    int batched = 0, batchSounded = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& span = voice (v).span;

        if (! span.playing)
            continue;

        if (batched > 0 && (batched == velmo::VoiceFilter::batchSize || span.sounded != batchSounded))
        {
            filterBatch (batch, batched, settings, startSample, batchSounded);
            batched = 0;
        }

        batch[batched++] = voice (v).filterPart();
        batchSounded = span.sounded;
    }

    if (batched > 0)
        filterBatch (batch, batched, settings, startSample, batchSounded);

    // Mixing waits for all filters and follows the voices' order, so the order of the additions
    // doesn't depend on how the batches fell.
    for (int v = 0; v < numVoices; ++v)
        voice (v).mixSpan (buffer);
}

void SynthVoice::renderSpan (int startSample, int numSamples) noexcept
{
    jassert (startSample >= settings.chunkStart && startSample + numSamples <= settings.chunkStart + VoiceSettings::chunkLength);

    span.start = startSample;
    span.count = numSamples;
    // Noted before rendering, since the envelope may end within the span and the later passes must
    // still filter and mix what sounded.
    span.playing = isVoiceActive();
    span.sounded = 0;

    for (int first = 0, piece = 0; first < numSamples; first += pieceLength, ++piece)
    {
        // The span is used again for each render, so the flag is reset even where no tail runs.
        span.tailSounded[piece] = false;

        if (tailActive)
            renderTailPiece (first, std::min (pieceLength, numSamples - first));
    }

    if (! span.playing)
        return;

    takeEnvelopeTimes();

    // A note that ends in a piece renders nothing after it.
    for (int first = 0; first < numSamples && amp.stage != velmo::AmpEnvelope::idle; first += pieceLength)
        renderNotePiece (first, std::min (pieceLength, numSamples - first));
}

// The tail is filtered here, piece by piece, and not in the batches. Its gain for each sample is
// only recorded; mixSpan applies it.
void SynthVoice::renderTailPiece (int first, int count) noexcept
{
    const int start = span.start + first;
    float* left = span.tailLeft.data() + first;
    float* right = span.tailRight.data() + first;

    if (renderLayers (tailHeads, tailDrives, start, count, left, right))
    {
        tailFilter.process (left, right, settings.slope.data() + (start - settings.chunkStart), count);

        for (int i = first; i < first + count; ++i)
        {
            span.tailGains[(size_t) i] = std::max (tailGain, 0.0f);

            if (tailGain > 0.0f)
                tailGain -= tailStep;
        }

        span.tailSounded[first / pieceLength] = true;
    }
    else
    {
        // A tail whose layers are silent still fades on schedule: 32 skipped samples at a step of
        // 0.0025 take 0.08 off the gain.
        tailGain -= (float) count * tailStep;
    }

    if (tailGain <= 0.0f)
        stopTail();
}

void SynthVoice::renderNotePiece (int first, int count) noexcept
{
    const int start = span.start + first;
    float* left = span.left.data() + first;
    float* right = span.right.data() + first;

    // With both layers silent nothing was written, and the arrays hold old samples. Zeros go in
    // instead, so that the filter rings out naturally while the envelopes run on.
    if (! renderLayers (heads, drives, start, count, left, right))
    {
        std::fill_n (left, count, 0.0f);
        std::fill_n (right, count, 0.0f);
    }

    const int sounded = amp.render (span.amplitude.data() + first, count);
    // Pieces stop once the envelope is idle, so the sum is the length of one unbroken run from the
    // start of the span.
    span.sounded += sounded;

    // The filter reads its envelope once a group, at the group's first sample.
    float envelope[pieceLength / groupLength];
    filterEnv.render (envelope, sounded, groupLength);

    const int index = start - settings.chunkStart;
    // Octaves from note 60: note 72 gives 1, note 48 gives -1, each scaled by the keytrack amount.
    const double keyOctaves = (note - 60) / 12.0;

    // Settings are read at the group's first sample, counted from the chunk, while results are
    // stored by group, counted from the span. A group that sounds only in part still gets its
    // values. All terms are in octaves, so they add: an envelope amount of 1 at value 0.5, plus
    // full keytrack on note 72, raises the cutoff by 1.5 octaves.
    for (int group = 0; group * groupLength < sounded; ++group)
    {
        const auto i = (size_t) (index + group * groupLength);
        const auto g = (size_t) (first / groupLength + group);
        span.cutoffOctaves[g] = (double) settings.lfoOctaves[i] + (double) settings.filterEnvOctaves[i] * envelope[group]
                                + (double) settings.keytrack[i] * keyOctaves + (double) settings.cutoffLog2[i];
        span.resonance[g] = settings.resonance[i];
    }
}

// Points into this voice's own arrays, so the batch filters in place and mixSpan finds the result
// there.
velmo::VoiceFilter::Voice SynthVoice::filterPart() noexcept
{
    return { &filter, span.left.data(), span.right.data(), span.cutoffOctaves.data(), span.resonance.data() };
}

void SynthVoice::mixSpan (juce::AudioBuffer<float>& buffer) noexcept
{
    // Goes piece by piece because the pieces without a sounding tail hold old samples and gains.
    for (int first = 0, piece = 0; first < span.count; first += pieceLength, ++piece)
        if (span.tailSounded[piece])
            addToBuffer (buffer, span.start + first, std::min (pieceLength, span.count - first), span.tailGains.data() + first,
                         span.tailLeft.data() + first, span.tailRight.data() + first);

    if (! span.playing)
        return;

    // The amplitude envelope is applied here, after the filter, and only over the samples that
    // sounded.
    addToBuffer (buffer, span.start, span.sounded, span.amplitude.data(), span.left.data(), span.right.data());
    levelAtBlockEnd = span.amplitude[(size_t) span.sounded - 1];

    // A note that ended in the span clears itself, playheads included.
    if (amp.stage == velmo::AmpEnvelope::idle)
    {
        clear();
        return;
    }

    // A NaN or infinity in a recursive filter feeds itself, so it is cleared out before the next
    // span.
    filter.clearIfNotFinite();
    publishPlayheads (span.start + span.count - 1);
}

// The level shown is the layer's gain at the span's last sample times the envelope's level. Slot,
// level and frame share one atomic word, so a reader never sees parts of two updates mixed.
void SynthVoice::publishPlayheads (int lastSample) noexcept
{
    const auto index = (size_t) std::clamp (lastSample - settings.chunkStart, 0, VoiceSettings::chunkLength - 1);
    const float layerGains[numLayers] = { settings.gainA[index], settings.gainB[index] };

    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto& head = heads[(size_t) layer];
        const uint64_t word = head.isOn() ? playheadWordFor (head, layerGains[layer] * amp.level) : 0u;
        playheadWords[(size_t) layer].store (word, std::memory_order_relaxed);
    }
}

// Sums both layers into left and right. The second layer renders straight into them when the first
// is silent, which saves clearing and copying. False means that neither sounded and the outputs
// hold nothing usable.
VELMO_VECTOR_CLONES bool SynthVoice::renderLayers (Heads& layerHeads, Drives& layerDrives, int startSample, int count,
                               float* left, float* right) noexcept
{
    float otherLeft[pieceLength], otherRight[pieceLength];
    const bool first = renderLayer (0, layerHeads[0], layerDrives[0], startSample, count, left, right);
    const bool second = renderLayer (1, layerHeads[1], layerDrives[1], startSample, count,
                                     first ? otherLeft : left, first ? otherRight : right);

    if (first && second)
    {
        for (int i = 0; i < count; ++i)
        {
            left[i] += otherLeft[i];
            right[i] += otherRight[i];
        }
    }

    return first || second;
}

VELMO_VECTOR_CLONES bool SynthVoice::renderLayer (int layer, velmo::Head& head, velmo::Drive& drive, int startSample, int count,
                              float* left, float* right) noexcept
{
    if (! head.isOn() || count <= 0)
        return false;

    const int index = startSample - settings.chunkStart;
    const float* gain = (layer == 0 ? settings.gainA : settings.gainB).data() + index;

    // A muted layer keeps moving through its sample without the cost of interpolation, so it comes
    // back at the right place when its gain rises. Its drive is not run meanwhile.
    if (velmo::allEqual (gain, count, 0.0f))
    {
        head.skip (count);
        return false;
    }

    head.read (left, right, count);

    // A gain of exactly 1 would change nothing, so the multiplication is left out.
    if (! velmo::allEqual (gain, count, 1.0f))
    {
        for (int i = 0; i < count; ++i)
        {
            left[i] *= gain[i];
            right[i] *= gain[i];
        }
    }

    // Follows the gain, so a layer's gain also sets the level that goes into its drive.
    drive.process (left, right, settings.driveGain.data() + index, settings.driveMix.data() + index, count);
    return true;
}
