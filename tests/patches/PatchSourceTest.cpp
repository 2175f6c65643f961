/*
 * Checks how a patch is built from a name, the text of its patch.json and the bytes of its audio
 * file. readPatchSource returns the finished source, or null with a reason in the error string.
 * The tables fix the exact reasons and also which check decides when several would fail:
 * patch.json comes before the audio, and value types come before ranges. Audio is made in memory
 * by the fixtures and then encoded, cut short or given a false length, so no files are needed.
 */
#include "PatchFixtures.h"
#include "patches/PatchSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace
{
using velmo::PatchInfo;

// Audio that is accepted, for tests in which patch.json alone should decide the outcome.
juce::MemoryBlock monoTone()
{
    return velmo::tools::encodeAudio (fixtures::tone());
}

// Expects a refusal with exactly this reason, or one starting with it when it ends in ": ".
void expectRefused (const juce::String& json, const juce::MemoryBlock& audio, const juce::String& reason)
{
    juce::String error;
    // The name plays no part in a refusal, so a fixed one will do.
    const auto source = velmo::readPatchSource ("P", json, audio, &error);
    EXPECT_EQ (source, nullptr);

    // The text after the colon comes from the JSON parser, so its wording isn't fixed here; it
    // only has to be there.
    if (reason.endsWith (": "))
    {
        EXPECT_TRUE (error.startsWith (reason)) << error;
        EXPECT_GT (error.length(), reason.length()) << "the parser's message is missing";
    }
    else
    {
        EXPECT_EQ (error, reason);
    }
}

// A row is either a refusal, with a reason and no info, or an acceptance, with an empty reason and
// info filled in. The test reads info without checking it, so an accepted row must supply it.
struct JsonCase
{
    const char* what;
    juce::String json;
    juce::String reason;           // empty: accepted
    std::optional<PatchInfo> info; // the values read when accepted
};

juce::String nestedArrays (int levels)
{
    // The object is the first level, so levels - 1 arrays go inside it: 32 gives 31 pairs of
    // brackets. Use at least 2, because 1 leaves no value after the colon and the text is no
    // longer valid JSON.
    return "{\"x\":" + juce::String::repeatedString ("[", levels - 1) + juce::String::repeatedString ("]", levels - 1) + "}";
}

// Accepted rows compare all three values, including defaults for absent keys. The megabyte of [
// isn't valid JSON either, yet the nesting reason is expected, so the depth has to be judged
// before the parser's verdict.
TEST (PatchSource, ReadsAndValidatesPatchJson)
{
    // Ends in ": ", which makes expectRefused compare only the start of the error.
    const juce::String invalid = "patch.json isn't valid JSON: ";
    // Root note refusals come in three steps: not a number, not whole, not in 0 to 127. So 1e16 is
    // refused as not whole, being above 9e15, while 1e15 still counts as whole and fails on the
    // range. 1e999 is too large for a double and becomes infinite, which fine-tune and trim refuse
    // with a reason of their own.
    const JsonCase cases[] = {
        { "empty object: defaults", "{}", {}, PatchInfo { 60, 0.0, 0.0 } },
        { "all keys, others ignored", R"({"rootNote": 48, "fineTuneCents": -12.5, "levelTrimDb": 3.25, "loop": "x"})", {}, PatchInfo { 48, -12.5, 3.25 } },
        { "whole double root note", R"({"rootNote": 60.0})", {}, PatchInfo { 60, 0.0, 0.0 } },
        { "range edges", R"({"rootNote": 127, "fineTuneCents": 1200, "levelTrimDb": -24})", {}, PatchInfo { 127, 1200.0, -24.0 } },
        { "lowest root, integer reals", R"({"rootNote": 0, "fineTuneCents": -1200, "levelTrimDb": 24})", {}, PatchInfo { 0, -1200.0, 24.0 } },
        { "32 levels", nestedArrays (32), {}, PatchInfo {} },

        { "33 levels", nestedArrays (33), "patch.json nests too deeply", {} },
        { "a megabyte of [", juce::String::repeatedString ("[", 1 << 20), "patch.json nests too deeply", {} },
        { "missing value", R"({"rootNote": })", invalid, {} },
        { "missing colon", R"({"rootNote" 60})", invalid, {} },
        { "a bare number", "5", invalid, {} },
        { "an array", "[60]", "patch.json isn't a JSON object", {} },
        { "empty text", "", "patch.json isn't a JSON object", {} },
        { "root note as text", R"({"rootNote": "60"})", "rootNote isn't a number", {} },
        { "root note true", R"({"rootNote": true})", "rootNote isn't a number", {} },
        { "root note null", R"({"rootNote": null})", "rootNote isn't a number", {} },
        { "root note array", R"({"rootNote": [60]})", "rootNote isn't a number", {} },
        { "root note object", R"({"rootNote": {}})", "rootNote isn't a number", {} },
        { "root note 60.5", R"({"rootNote": 60.5})", "rootNote isn't a whole number", {} },
        { "root note above 9e15", R"({"rootNote": 1e16})", "rootNote isn't a whole number", {} },
        { "root note infinite", R"({"rootNote": 1e999})", "rootNote isn't a whole number", {} },
        { "fine tune as text", R"({"fineTuneCents": "0"})", "fineTuneCents isn't a number", {} },
        { "fine tune infinite", R"({"fineTuneCents": 1e999})", "fineTuneCents isn't a finite number", {} },
        { "trim true", R"({"levelTrimDb": true})", "levelTrimDb isn't a number", {} },
        { "trim infinite", R"({"levelTrimDb": -1e999})", "levelTrimDb isn't a finite number", {} },
        { "root note 128", R"({"rootNote": 128})", "rootNote must be 0 to 127", {} },
        { "root note -1", R"({"rootNote": -1})", "rootNote must be 0 to 127", {} },
        { "root note 64-bit", R"({"rootNote": 9000000000})", "rootNote must be 0 to 127", {} },
        { "root note whole but huge", R"({"rootNote": 1e15})", "rootNote must be 0 to 127", {} },
        { "fine tune 1200.5", R"({"fineTuneCents": 1200.5})", "patch.json values are out of range (fine-tune or trim)", {} },
        { "trim -24.5", R"({"levelTrimDb": -24.5})", "patch.json values are out of range (fine-tune or trim)", {} },

        // The first failing check decides.
        { "root type before fine tune type", R"({"fineTuneCents": "x", "rootNote": "y"})", "rootNote isn't a number", {} },
        { "fine tune before trim", R"({"levelTrimDb": "x", "fineTuneCents": "y"})", "fineTuneCents isn't a number", {} },
        { "value types before root range", R"({"rootNote": 200, "levelTrimDb": "x"})", "levelTrimDb isn't a number", {} },
        { "root range before real ranges", R"({"rootNote": 200, "fineTuneCents": 5000})", "rootNote must be 0 to 127", {} },
    };

    // Encoded once and shared by all rows, since the audio is the same for each.
    const auto audio = monoTone();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.reason.isNotEmpty())
        {
            // A refusal leaves no source to compare, so the row ends here.
            expectRefused (c.json, audio, c.reason);
            continue;
        }

        juce::String error;
        const auto source = velmo::readPatchSource ("P", c.json, audio, &error);
        // The lines below read through the pointer, so a null one ends the whole test, not just
        // this row.
        ASSERT_NE (source, nullptr) << error;
        EXPECT_EQ (source->info.rootNote, c.info->rootNote);
        EXPECT_DOUBLE_EQ (source->info.fineTuneCents, c.info->fineTuneCents);
        EXPECT_DOUBLE_EQ (source->info.levelTrimDb, c.info->levelTrimDb);
    }
}

// Writes a tone, reads it back and compares it sample by sample. The rates 1000 and 768000 are
// accepted here, while RefusesUnusableAudio refuses 999 and 768001, so together they fix both ends
// of the range.
TEST (PatchSource, DecodesWavAndAiff)
{
    struct Case
    {
        int channels;
        double rate;
        int bits;
        const char* fileName;
        // For 16 bits the step is 1/32768, for 8 bits 1/128. The 32-bit row allows no difference
        // at all.
        float tolerance; // one step of the bit depth
    };

    const Case cases[] = {
        { 1, 48000.0, 24, "a.wav", 1.0f / (1 << 23) },
        { 2, 44100.0, 16, "a.wav", 1.0f / (1 << 15) },
        { 2, 96000.0, 32, "a.wav", 0.0f },
        { 1, 22050.0, 8, "a.wav", 1.0f / (1 << 7) },
        { 2, 48000.0, 24, "a.aif", 1.0f / (1 << 23) },
        { 1, 1000.0, 16, "a.aiff", 1.0f / (1 << 15) },
        { 2, 768000.0, 16, "a.aifc", 1.0f / (1 << 15) },
        { 1, 1000.0, 16, "a.wav", 1.0f / (1 << 15) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileName) + " " + juce::String (c.channels) + " ch " + juce::String (c.rate) + " Hz "
                      + juce::String (c.bits) + " bits");
        const auto written = fixtures::tone (c.channels, 300, c.rate, c.bits, c.fileName);
        juce::String error;
        // Only the bytes are passed on, not the file name, so the reader has to tell WAV from AIFF
        // by the content.
        const auto source = velmo::readPatchSource ("Name", "{}", velmo::tools::encodeAudio (written), &error);
        ASSERT_NE (source, nullptr) << error;

        EXPECT_EQ (source->name, "Name");
        EXPECT_EQ (source->audio.sampleRate, c.rate);
        const auto& buffer = source->audio.buffer;
        // Channel and frame counts must be right before the loops below read samples by index,
        // hence the stop on failure.
        ASSERT_EQ (buffer.getNumChannels(), c.channels);
        ASSERT_EQ (buffer.getNumSamples(), 300);

        // Keeping the largest difference gives one result per row instead of a failure for each
        // sample.
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 300; ++i)
                worst = std::max (worst, std::abs (buffer.getSample (ch, i) - written.samples.getSample (ch, i)));

        EXPECT_LE (worst, c.tolerance);
    }
}

// Bytes of a mono 8-bit WAV (one byte per frame) of 16 frames whose data chunk claims `frames`.
juce::MemoryBlock wavClaimingFrames (juce::uint32 frames)
{
    // With one byte per frame, the data chunk's size in bytes equals its number of frames, so the
    // claimed count can be written without any conversion but byte order.
    auto bytes = velmo::tools::encodeAudio (fixtures::tone (1, 16, 48000.0, 8));
    // The length is given because the bytes contain zeros, which would otherwise end the string
    // before the data chunk is reached.
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // In a WAV file the chunk's four-letter name is followed directly by its 32-bit size, so the
    // field starts four bytes after the match.
    const auto sizeField = text.find ("data") + 4;
    // WAV sizes are little-endian; on a big-endian machine the bytes have to be swapped first.
    const auto claim = juce::ByteOrder::swapIfBigEndian (frames);
    // Only this field changes. The 16 bytes of sound stay as they are, so the header and the data
    // disagree.
    bytes.copyFrom (&claim, (int) sizeField, sizeof (claim));
    return bytes;
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& bytes, size_t count)
{
    // A count beyond the end gives the whole block, so nothing is read past it.
    return { bytes.getData(), std::min (count, bytes.getSize()) };
}

// The order of the checks shows in the reasons: a bad patch.json is reported even when there are
// no audio bytes, and a length that is too large is refused as such before any attempt to read
// that far.
TEST (PatchSource, RefusesUnusableAudio)
{
    // All of these are 16-bit, so a stereo frame takes four bytes. Cutting 100 bytes off the end
    // removes 25 frames and leaves the header whole.
    const auto encode = [] (int channels, int frames, double rate, const char* fileName = "a.wav")
    { return velmo::tools::encodeAudio (fixtures::tone (channels, frames, rate, 16, fileName)); };

    const auto wav = encode (2, 4800, 48000.0);
    const auto aiff = encode (2, 4800, 48000.0, "a.aif");

    // The two false lengths reach different checks: 67108865 frames are refused for their number
    // alone, while 17 is an acceptable number and fails only when the 17th frame can't be read.
    const struct
    {
        const char* what;
        juce::String json;
        juce::MemoryBlock audio;
        juce::String reason;
    } cases[] = {
        { "no bytes", "{}", {}, "the audio file is empty" },
        { "no bytes and a bad patch.json: patch.json first", "[]", {}, "patch.json isn't a JSON object" },
        { "not audio", "{}", juce::MemoryBlock ("ID3 not a wave file", 19), "the audio file isn't a WAV or AIFF file that can be read" },
        { "WAV cut inside its header", "{}", firstBytes (wav, 20), "the audio file isn't a WAV or AIFF file that can be read" },
        { "three channels", "{}", encode (3, 64, 48000.0), "the audio file must be mono or stereo" },
        { "empty data chunk", "{}", encode (1, 0, 48000.0), "the audio file is empty or too long" },
        { "empty AIFF", "{}", encode (1, 0, 48000.0, "a.aif"), "the audio file is empty or too long" },
        { "header claims 2^26 + 1 frames", "{}", wavClaimingFrames (67108865), "the audio file is empty or too long" },
        { "500 Hz", "{}", encode (1, 64, 500.0), "the audio file's sample rate isn't usable" },
        { "999 Hz", "{}", encode (1, 64, 999.0), "the audio file's sample rate isn't usable" },
        { "768001 Hz", "{}", encode (1, 64, 768001.0), "the audio file's sample rate isn't usable" },
        { "WAV cut inside its data", "{}", firstBytes (wav, wav.getSize() - 100), "the audio file couldn't be read to the end" },
        { "AIFF cut inside its data", "{}", firstBytes (aiff, aiff.getSize() - 100), "the audio file couldn't be read to the end" },
        { "header claims a frame more than the data holds", "{}", wavClaimingFrames (17), "the audio file couldn't be read to the end" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        expectRefused (c.json, c.audio, c.reason);
    }
}

TEST (PatchSource, ErrorOutParameterIsOptional)
{
    // Covers both outcomes, since a refusal has a reason to report and must do without a place to
    // put it.
    EXPECT_EQ (velmo::readPatchSource ("P", "[]", monoTone(), nullptr), nullptr);
    EXPECT_NE (velmo::readPatchSource ("P", "{}", monoTone(), nullptr), nullptr);
}
} // namespace
