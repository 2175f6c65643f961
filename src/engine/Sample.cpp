#include "engine/Sample.h"

#include "engine/Cancel.h"
#include "engine/OctaveDecimator.h"
#include "engine/Resampling.h"

#include <cmath>
#include <numbers>

namespace velmo
{
namespace
{
constexpr int64_t maxFrames = int64_t (1) << 29;
constexpr int64_t maxLevelLength = (int64_t (1) << 30) - Sample::levelPads[0];
constexpr int outlineBins = 1024;

// Frames of level 0 copied, crossfaded or repeated between two reads of the cancel flag.
constexpr int64_t fillPiece = 16384;

// Runs work (from, to) over [begin, end) in pieces of at most `piece`, in order, reading the
// cancel flag before each: a stop request waits for one piece at most. False once it is set.
template <typename Work>
bool inPieces (int64_t begin, int64_t end, int64_t piece, const std::atomic<bool>* cancel, Work&& work)
{
    for (int64_t from = begin; from < end; from += piece)
    {
        if (cancelled (cancel))
            return false;

        work (from, std::min (end, from + piece));
    }

    return true;
}

float finite (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The reason the patch cannot be built, or an empty string.
juce::String validate (const PatchInfo& info, const DecodedAudio& audio, const LoopPoints& points)
{
    const bool valuesInRange = info.rootNote >= 0 && info.rootNote <= 127
                               && std::abs (info.fineTuneCents) <= 1200.0
                               && std::abs (info.levelTrimDb) <= 24.0;
    if (! valuesInRange)
        return "patch.json values are out of range";

    const int channels = audio.buffer.getNumChannels();

    if (channels != 1 && channels != 2)
        return "the audio must be mono or stereo";

    if (! (audio.sampleRate >= 1000.0 && audio.sampleRate <= 768000.0))
        return "the audio's sample rate isn't usable";

    const int64_t frames = audio.buffer.getNumSamples();
    const bool loopFits = points.start >= 0 && points.end <= frames && points.end > points.start
                          && (uint64_t) points.crossfade <= (uint64_t) points.start
                          && (uint64_t) points.crossfade <= (uint64_t) (points.end - points.start);
    if (! loopFits)
        return "the loop doesn't fit the audio";

    if (frames >= maxFrames)
        return "the audio file is too long";

    return {};
}

// Content lengths of levels 0..5 for loop end e, from the top level down: each level reaches
// the wrap position plus a kernel's width, and holds every window the next level filters.
std::array<int64_t, Sample::numLevels> levelLengths (int64_t e)
{
    std::array<int64_t, Sample::numLevels> lengths {};
    constexpr int64_t reach[Sample::numLevels] { 9041, 8994, 8996, 9000, 9008, 9024 };
    lengths[5] = (e + reach[5]) / 32 + 48;

    for (int k = 4; k >= 1; --k)
        lengths[(size_t) k] = std::max (2 * lengths[(size_t) k + 1] + 256, (e + reach[k]) / (int64_t (1) << k) + 48);

    lengths[0] = std::max (2 * lengths[1] + 256, e + reach[0]);
    return lengths;
}

// Level 0 content of one channel: the source up to the loop end, its last `crossfade` frames
// faded with equal power into the frames before the loop start, then the loop body repeated.
// False when the cancel flag stopped it.
bool fillTopLevel (const float* source, float* content, int64_t length, const LoopPoints& points,
                   const std::atomic<bool>* cancel)
{
    const int64_t e = points.end;
    const int64_t m = points.crossfade;
    const int64_t loopLength = e - points.start;

    const auto copy = [&] (int64_t from, int64_t to)
    {
        for (int64_t i = from; i < to; ++i)
            content[i] = finite (source[i]);
    };

    const auto crossfade = [&] (int64_t from, int64_t to)
    {
        for (int64_t j = from; j < to; ++j)
        {
            const double theta = (double) j * (std::numbers::pi / 2.0) / (double) m;
            content[e - m + j] = (float) (std::cos (theta) * finite (source[e - m + j])
                                          + std::sin (theta) * finite (source[points.start - m + j]));
        }
    };

    const auto repeat = [&] (int64_t from, int64_t to)
    {
        for (int64_t i = from; i < to; ++i)
            content[i] = content[i - loopLength];
    };

    return inPieces (0, e, fillPiece, cancel, copy) && inPieces (0, m, fillPiece, cancel, crossfade)
           && inPieces (e, length, fillPiece, cancel, repeat);
}

// The outline of the whole source audio, 1024 (minimum, maximum) pairs. The cancel flag is read
// before each bin; false when it stopped the work.
bool makeOutline (const juce::AudioBuffer<float>& audio, std::vector<float>& outline, const std::atomic<bool>* cancel)
{
    const int64_t n = std::max (1, audio.getNumSamples());
    outline.assign (2 * outlineBins, 0.0f);

    for (int64_t b = 0; b < outlineBins; ++b)
    {
        if (cancelled (cancel))
            return false;

        const int64_t x = n * b / outlineBins;
        const int64_t y = std::max (x + 1, n * (b + 1) / outlineBins);
        float low = 0.0f, high = 0.0f;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const float* data = audio.getReadPointer (ch);

            for (int64_t i = x; i < y; ++i)
            {
                const float v = finite (data[i]);
                low = std::min (low, v);
                high = std::max (high, v);
            }
        }

        outline[(size_t) (2 * b)] = low;
        outline[(size_t) (2 * b + 1)] = high;
    }

    return true;
}
} // namespace

std::unique_ptr<Sample> buildSample (const juce::String& name,
                                     const PatchInfo& info,
                                     const DecodedAudio& audio,
                                     const LoopPoints& points,
                                     juce::String* error,
                                     const std::atomic<bool>* cancel)
{
    resampling::SincTable::get();
    resampling::StretchTable::get();
    resampling::decimatorTaps();

    auto fail = [error] (const juce::String& reason) -> std::unique_ptr<Sample>
    {
        if (error != nullptr)
            *error = reason;

        return nullptr;
    };

    if (const auto reason = validate (info, audio, points); reason.isNotEmpty())
        return fail (reason);

    const auto lengths = levelLengths (points.end);

    if (lengths[0] >= maxLevelLength)
        return fail ("the audio file is too long");

    auto sample = std::make_unique<Sample>();
    const int channels = audio.buffer.getNumChannels();
    const int64_t loopLength = points.end - points.start;

    for (int k = 0; k < Sample::numLevels; ++k)
    {
        auto& level = sample->levels[(size_t) k];
        level.pad = Sample::levelPads[(size_t) k];
        // Not cleared as a whole, which for a long patch is one long stretch of work that no stop
        // request can cut short: below, the pad in front of level 0 is cleared and every other
        // frame written, piece by piece.
        level.buffer.setSize (channels, level.pad + (int) lengths[(size_t) k]);
        level.wrapPosition = std::ldexp ((double) (points.end + Sample::wrapDistance), -k);
        level.loopWhole = (int) (loopLength >> k);
        level.loopFraction = std::ldexp ((double) (loopLength & ((int64_t (1) << k) - 1)), -k);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        auto& top = sample->levels[0];
        top.buffer.clear (ch, 0, top.pad);

        if (! fillTopLevel (audio.buffer.getReadPointer (ch), top.buffer.getWritePointer (ch) + top.pad, lengths[0], points, cancel))
            return fail ("stopped");

        for (int k = 1; k < Sample::numLevels; ++k)
        {
            auto& lower = sample->levels[(size_t) k];
            const auto* from = sample->levels[(size_t) k - 1].buffer.getReadPointer (ch);

            if (! decimateOctave (from, lower.buffer.getWritePointer (ch), lower.buffer.getNumSamples(), cancel))
                return fail ("stopped");
        }
    }

    sample->name = name;
    sample->rootNote = info.rootNote;
    sample->fineTuneCents = info.fineTuneCents;
    sample->levelTrimDb = info.levelTrimDb;
    sample->loopStart = points.start;
    sample->loopEnd = points.end;
    sample->crossfade = points.crossfade;
    sample->sampleRate = audio.sampleRate;
    sample->numChannels = channels;
    sample->length = audio.buffer.getNumSamples();
    sample->gain = (float) std::pow (10.0, info.levelTrimDb / 20.0);

    if (! makeOutline (audio.buffer, sample->outline, cancel))
        return fail ("stopped");

    return sample;
}
} // namespace velmo
