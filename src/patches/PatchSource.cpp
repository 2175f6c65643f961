#include "patches/PatchSource.h"

#include "kit/JsonDepth.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace velmo
{
namespace
{
constexpr int maxJsonDepth = 32;              // JUCE's parser recurses once per level
constexpr double maxWholeRootNote = 9e15;     // beyond this a double no longer holds exact integers
constexpr double maxFineTuneCents = 1200.0;
constexpr double maxLevelTrimDb = 24.0;
constexpr juce::int64 maxFrames = 67108864;   // 2^26 frames, 512 MiB of stereo floats
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;
constexpr int decodePieceFrames = 1 << 16;    // a stop request waits for at most one piece

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// Reads one optional real-number key; an absent key leaves value at its default.
bool readReal (const juce::var& object, const char* key, double& value, juce::String& error)
{
    const juce::Identifier id (key);

    if (! object.getDynamicObject()->hasProperty (id))
        return true;

    const auto& property = object[id];

    if (! isNumber (property))
    {
        error = juce::String (key) + " isn't a number";
        return false;
    }

    value = static_cast<double> (property);

    if (! std::isfinite (value))
    {
        error = juce::String (key) + " isn't a finite number";
        return false;
    }

    return true;
}

// Validates "patch.json" into info; false with the reason in error.
bool readInfo (const juce::String& jsonText, PatchInfo& info, juce::String& error)
{
    if (quv::jsonNestsTooDeep (jsonText, maxJsonDepth))
    {
        error = "patch.json nests too deeply";
        return false;
    }

    juce::var parsed;
    const auto result = juce::JSON::parse (jsonText, parsed);

    if (result.failed())
    {
        error = "patch.json isn't valid JSON: " + result.getErrorMessage();
        return false;
    }

    if (parsed.getDynamicObject() == nullptr)
    {
        error = "patch.json isn't a JSON object";
        return false;
    }

    juce::int64 rootNote = info.rootNote;
    const juce::Identifier rootNoteKey ("rootNote");

    if (parsed.getDynamicObject()->hasProperty (rootNoteKey))
    {
        const auto& value = parsed[rootNoteKey];

        if (! isNumber (value))
        {
            error = "rootNote isn't a number";
            return false;
        }

        if (value.isDouble())
        {
            const auto number = static_cast<double> (value);

            if (! std::isfinite (number) || std::abs (number) > maxWholeRootNote
                || ! juce::exactlyEqual (number, std::trunc (number)))
            {
                error = "rootNote isn't a whole number";
                return false;
            }

            rootNote = static_cast<juce::int64> (number);
        }
        else
        {
            rootNote = static_cast<juce::int64> (value);
        }
    }

    if (! readReal (parsed, "fineTuneCents", info.fineTuneCents, error)
        || ! readReal (parsed, "levelTrimDb", info.levelTrimDb, error))
        return false;

    if (rootNote < 0 || rootNote > 127)
    {
        error = "rootNote must be 0 to 127";
        return false;
    }

    info.rootNote = static_cast<int> (rootNote);

    if (! (std::abs (info.fineTuneCents) <= maxFineTuneCents) || ! (std::abs (info.levelTrimDb) <= maxLevelTrimDb))
    {
        error = "patch.json values are out of range (fine-tune or trim)";
        return false;
    }

    return true;
}

// A memory stream that remembers whether a read came back short. JUCE's WAV and AIFF readers
// pad a data chunk that ends early with silence and report success; a file whose header
// promises more audio than it holds is refused instead.
class WatchedStream final : public juce::MemoryInputStream
{
public:
    using juce::MemoryInputStream::MemoryInputStream;

    int read (void* dest, int numBytes) override
    {
        const int got = juce::MemoryInputStream::read (dest, numBytes);
        ranShort = ranShort || got < numBytes;
        return got;
    }

    bool ranShort = false;
};

// WAV first, then AIFF, from the start of the bytes each time. The reader owns the stream.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::MemoryBlock& audioData, WatchedStream*& stream)
{
    auto owned = std::make_unique<WatchedStream> (audioData, false);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::AudioFormat* const formats[] = { &wav, &aiff };

    for (auto* format : formats)
    {
        owned->setPosition (0);

        if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (owned.get(), false) })
        {
            stream = owned.release();
            return reader;
        }
    }

    return {};
}

bool readAudio (const juce::MemoryBlock& audioData, DecodedAudio& audio, juce::String& error,
                const std::function<bool()>& stopRequested)
{
    if (audioData.isEmpty())
    {
        error = "the audio file is empty";
        return false;
    }

    WatchedStream* stream = nullptr;
    const auto reader = openReader (audioData, stream);

    if (reader == nullptr)
    {
        error = "the audio file isn't a WAV or AIFF file that can be read";
        return false;
    }

    if (reader->numChannels != 1 && reader->numChannels != 2)
    {
        error = "the audio file must be mono or stereo";
        return false;
    }

    if (reader->lengthInSamples < 1 || reader->lengthInSamples > maxFrames)
    {
        error = "the audio file is empty or too long";
        return false;
    }

    if (! std::isfinite (reader->sampleRate) || reader->sampleRate < minSampleRate || reader->sampleRate > maxSampleRate)
    {
        error = "the audio file's sample rate isn't usable";
        return false;
    }

    // Not cleared first: each piece below writes every frame it covers, and clearing hundreds of
    // megabytes at once would keep a stop request waiting.
    const auto frames = static_cast<int> (reader->lengthInSamples);
    audio.buffer.setSize (static_cast<int> (reader->numChannels), frames);
    stream->ranShort = false;

    for (int start = 0; start < frames; start += decodePieceFrames)
    {
        if (stopRequested && stopRequested())
        {
            error = "stopped";
            return false;
        }

        const int length = std::min (decodePieceFrames, frames - start);

        if (! reader->read (&audio.buffer, start, length, start, true, true) || stream->ranShort)
        {
            error = "the audio file couldn't be read to the end";
            return false;
        }
    }

    audio.sampleRate = reader->sampleRate;
    return true;
}
} // namespace

std::unique_ptr<PatchSource> readPatchSource (const juce::String& name,
                                              const juce::String& jsonText,
                                              const juce::MemoryBlock& audioData,
                                              juce::String* error,
                                              const std::function<bool()>& stopRequested)
{
    auto source = std::make_unique<PatchSource>();
    source->name = name;
    juce::String reason;

    if (readInfo (jsonText, source->info, reason) && readAudio (audioData, source->audio, reason, stopRequested))
        return source;

    if (error != nullptr)
        *error = reason;

    return {};
}
} // namespace velmo
