/*
 * Builds samples from generated audio and checks what comes out: the reasons for a refusal,
 * stopping, the copied patch values, the six octave levels and the outline. The validation tests
 * describe their input with a small struct and a local build helper, while the later ones mostly
 * use the shared test patches. In a level's buffer the content starts after `pad` frames, and each
 * level has half the rate of the one before, so index p of level k stands for source frame (p -
 * pad) x 2^k. Many comparisons are bit for bit, because the loop has to repeat exactly.
 */
#include "engine/Head.h"
#include "engine/Sample.h"
#include "engine/TestPatches.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using velmo::LoopPoints;
using velmo::PatchInfo;

namespace
{
// Comparisons with NaN are false, so a check that merely asks whether a value is below the minimum
// or above the maximum would let it through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The defaults build successfully, so a case fails only through what it changes. The loop ends
// exactly at the last frame, which is the furthest allowed.
struct Input
{
    PatchInfo info;
    int channels = 1;
    double rate = 48000.0;
    int frames = 1000;
    LoopPoints loop { 100, 1000, 50 };
};

struct BuildCase
{
    const char* what;
    Input input;
    const char* error; // empty when the build succeeds
};

// Starts from the valid defaults and returns them with one change applied, which keeps a case on a
// single line.
Input with (std::function<void (Input&)> change)
{
    Input input;
    change (input);
    return input;
}

// The noise has a fixed seed, so the outcome depends on the input alone. The error string goes
// straight to buildSample and is left as the caller set it if nothing is written.
std::unique_ptr<velmo::Sample> build (const Input& input, juce::String& error, const std::atomic<bool>* cancel = nullptr)
{
    auto audio = testPatches::noise (input.channels, input.rate, input.frames, 1);
    return velmo::buildSample ("patch", input.info, audio, input.loop, &error, cancel);
}

// The texts are compared in full, so rewording a message in buildSample means changing it here
// too.
const char* const outOfRange = "patch.json values are out of range";
const char* const notMonoOrStereo = "the audio must be mono or stereo";
const char* const badRate = "the audio's sample rate isn't usable";
const char* const loopDoesNotFit = "the loop doesn't fit the audio";
} // namespace

TEST (Sample, BuildValidatesInOrderWithExactReasons)
{
    // The order is patch values, channels, rate, loop; cases with two faults pin which one is
    // reported. A loop needs 0 <= start < end <= frames, and a crossfade from 0 up to the smaller
    // of the start and the loop length, since it fades into the audio before the start. For { 600,
    // 1000 } the loop is 400 frames long, so a crossfade of 400 passes and 401 fails.
    const BuildCase cases[] {
        { "defaults", {}, "" },
        { "root 128", with ([] (Input& i) { i.info.rootNote = 128; }), outOfRange },
        { "root -1", with ([] (Input& i) { i.info.rootNote = -1; }), outOfRange },
        { "roots 0 and 127 pass", with ([] (Input& i) { i.info.rootNote = 127; }), "" },
        { "fine 1200.5", with ([] (Input& i) { i.info.fineTuneCents = 1200.5; }), outOfRange },
        { "fine -1200 passes", with ([] (Input& i) { i.info.fineTuneCents = -1200.0; }), "" },
        { "fine NaN", with ([] (Input& i) { i.info.fineTuneCents = notANumber; }), outOfRange },
        { "trim -24.5", with ([] (Input& i) { i.info.levelTrimDb = -24.5; }), outOfRange },
        { "trim 24 passes", with ([] (Input& i) { i.info.levelTrimDb = 24.0; }), "" },
        { "trim NaN", with ([] (Input& i) { i.info.levelTrimDb = notANumber; }), outOfRange },
        { "trim infinite", with ([] (Input& i) { i.info.levelTrimDb = -std::numeric_limits<double>::infinity(); }), outOfRange },
        { "3 channels", with ([] (Input& i) { i.channels = 3; }), notMonoOrStereo },
        { "no channels", with ([] (Input& i) { i.channels = 0; }), notMonoOrStereo },
        { "stereo passes", with ([] (Input& i) { i.channels = 2; }), "" },
        { "values are checked first", with ([] (Input& i) { i.channels = 3; i.info.rootNote = 200; }), outOfRange },
        { "999 Hz", with ([] (Input& i) { i.rate = 999.0; }), badRate },
        { "800000 Hz", with ([] (Input& i) { i.rate = 800000.0; }), badRate },
        { "NaN Hz", with ([] (Input& i) { i.rate = notANumber; }), badRate },
        { "1000 Hz passes", with ([] (Input& i) { i.rate = 1000.0; }), "" },
        { "768000 Hz passes", with ([] (Input& i) { i.rate = 768000.0; }), "" },
        { "channels before rate", with ([] (Input& i) { i.channels = 3; i.rate = 10.0; }), notMonoOrStereo },
        { "start = end", with ([] (Input& i) { i.loop = { 500, 500, 0 }; }), loopDoesNotFit },
        { "end beyond the audio", with ([] (Input& i) { i.loop = { 100, 1001, 0 }; }), loopDoesNotFit },
        { "negative start", with ([] (Input& i) { i.loop = { -1, 1000, 0 }; }), loopDoesNotFit },
        { "crossfade above start", with ([] (Input& i) { i.loop = { 100, 1000, 101 }; }), loopDoesNotFit },
        { "crossfade above the loop", with ([] (Input& i) { i.loop = { 600, 1000, 401 }; }), loopDoesNotFit },
        { "negative crossfade", with ([] (Input& i) { i.loop = { 100, 1000, -1 }; }), loopDoesNotFit },
        { "crossfade = start passes", with ([] (Input& i) { i.loop = { 100, 1000, 100 }; }), "" },
        { "crossfade = loop passes", with ([] (Input& i) { i.loop = { 600, 1000, 400 }; }), "" },
        { "rate before loop", with ([] (Input& i) { i.rate = 0.0; i.loop = { 5, 5, 9 }; }), badRate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A marker, so that a successful build can be shown to leave the string alone.
        juce::String error = "untouched";
        const auto sample = build (c.input, error);

        if (juce::String (c.error).isEmpty())
        {
            ASSERT_NE (sample, nullptr);
            EXPECT_EQ (error, "untouched");
        }
        else
        {
            EXPECT_EQ (sample, nullptr);
            EXPECT_EQ (error, c.error);
        }
    }

    // Without an error string a failure is still just null.
    const auto audio = testPatches::noise (3, 48000.0, 100, 1);
    EXPECT_EQ (velmo::buildSample ("patch", {}, audio, { 0, 100, 0 }, nullptr, nullptr), nullptr);
}

TEST (Sample, AudioOfTwoToThe29FramesIsTooLong)
{
    // The frames are never touched before the length is checked, so the pages stay unmapped.
    velmo::DecodedAudio audio;
    audio.sampleRate = 48000.0;
    // 2^29 floats are 2 GiB. The second false turns off clearing, which would write to all of it.
    // The loop and the patch values are valid, so the length is the one thing to refuse.
    audio.buffer.setSize (1, 1 << 29, false, false, true);
    juce::String error;
    EXPECT_EQ (velmo::buildSample ("long", {}, audio, { 0, 100, 0 }, &error, nullptr), nullptr);
    EXPECT_EQ (error, "the audio file is too long");
}

TEST (Sample, CancelledBuildStops)
{
    // Already set when the build begins; the same input succeeds below once the flag is cleared.
    std::atomic<bool> cancel { true };
    juce::String error;
    EXPECT_EQ (build ({}, error, &cancel), nullptr);
    EXPECT_EQ (error, "stopped");

    cancel = false;
    EXPECT_NE (build ({}, error, &cancel), nullptr);

    // Set while a long build runs (two minutes of audio take far longer to build than the wait).
    const auto audio = testPatches::noise (1, 48000.0, 120 * 48000, 3);
    std::atomic<bool> stop { false };
    juce::String reason;
    std::unique_ptr<velmo::Sample> result;
    // The builder thread writes result and reason, so they may be read only after join.
    std::thread builder ([&] { result = velmo::buildSample ("long", {}, audio, { 0, 120 * 48000, 0 }, &reason, &stop); });
    // Gives the builder time to get into its work. If it had not started yet, it would find the
    // flag set and report the same reason.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop = true;
    builder.join();
    EXPECT_EQ (result, nullptr);
    EXPECT_EQ (reason, "stopped");
}

TEST (Sample, CarriesThePatchValues)
{
    // Root note, fine tune in cents and level trim in dB, in that order.
    const PatchInfo info { 57, -30.0, -6.0 };
    const auto audio = testPatches::noise (2, 44100.0, 5000, 2);
    const auto sample = testPatches::build (audio, { 1000, 4000, 300 }, info);
    ASSERT_NE (sample, nullptr);

    EXPECT_EQ (sample->name, "test");
    EXPECT_EQ (sample->rootNote, 57);
    EXPECT_DOUBLE_EQ (sample->fineTuneCents, -30.0);
    EXPECT_DOUBLE_EQ (sample->levelTrimDb, -6.0);
    EXPECT_EQ (sample->loopStart, 1000);
    EXPECT_EQ (sample->loopEnd, 4000);
    EXPECT_EQ (sample->crossfade, 300);
    EXPECT_DOUBLE_EQ (sample->sampleRate, 44100.0);
    EXPECT_EQ (sample->numChannels, 2);
    EXPECT_EQ (sample->length, 5000);
    // The trim is kept in dB and also as a linear gain, about 0.501 for -6 dB.
    EXPECT_NEAR (testPatches::decibels (sample->gain), -6.0, 1.0e-5);
    // The slot, the layer and the kernels are not part of the patch; these are the values a fresh
    // build leaves in them.
    EXPECT_EQ (sample->slot, -1);
    EXPECT_EQ (sample->layer, 0);
    EXPECT_DOUBLE_EQ (sample->kernels.outputRate, 0.0);
    // 1024 bins with a minimum and a maximum each.
    EXPECT_EQ (sample->outline.size(), 2048u);

    for (const auto& level : sample->levels)
        EXPECT_EQ (level.buffer.getNumChannels(), 2);
}

TEST (Sample, LevelLengthsAndWrapDataForALoopEndOf100000)
{
    const auto sample = testPatches::build (testPatches::noise (1, 48000.0, 100000, 4), { 1000, 100000, 0 });
    ASSERT_NE (sample, nullptr);

    // Both rows follow one rule, twice the next level's value plus 256, because halving uses up
    // 256 frames at each end: 2 x 48 + 256 = 352 and 2 x 3455 + 256 = 7166. Changing the length of
    // the decimator's filter would move all of these numbers.
    const int pads[] { 9472, 4608, 2176, 960, 352, 48 };
    const int lengths[] { 118496, 59120, 29432, 14588, 7166, 3455 };

    for (int k = 0; k < 6; ++k)
    {
        const auto& level = sample->levels[(size_t) k];
        EXPECT_EQ (level.pad, pads[k]) << k;
        EXPECT_EQ (level.buffer.getNumSamples() - level.pad, lengths[k]) << k;
        // The wrap position is the same moment on every level, 8993 source frames past the loop
        // end. On level 5 that is 108993 / 32 = 3406.03, which leaves nearly 49 of the 3455 frames
        // for reads beyond it.
        EXPECT_DOUBLE_EQ (level.wrapPosition, (100000 + 8993) / std::exp2 (k)) << k;
    }

    // A loop of 99000 frames is 3093 level-5 frames and three quarters of one.
    EXPECT_EQ (sample->levels[5].loopWhole, 3093);
    EXPECT_DOUBLE_EQ (sample->levels[5].loopFraction, 0.75);
    EXPECT_EQ (sample->levels[0].loopWhole, 99000);
    EXPECT_DOUBLE_EQ (sample->levels[0].loopFraction, 0.0);
}

TEST (Sample, TopLevelRepeatsTheLoopWithItsCrossfade)
{
    const auto audio = testPatches::noise (1, 48000.0, 6000, 5);
    const float* source = audio.buffer.getReadPointer (0);
    const int start = 1000, end = 5000, fade = 400, length = end - start;

    for (const int crossfade : { 0, fade })
    {
        SCOPED_TRACE (crossfade);
        const auto sample = testPatches::build (audio, { start, end, crossfade });
        ASSERT_NE (sample, nullptr);
        const auto& top = sample->levels[0];
        // Skips the padding, so that index i of the content is source frame i.
        const float* content = top.buffer.getReadPointer (0) + top.pad;
        const int contentLength = top.buffer.getNumSamples() - top.pad;

        // Up to the start of the fade the recording is kept bit for bit; without a crossfade that
        // is everything up to the loop end.
        for (int i = 0; i < end - crossfade; ++i)
            ASSERT_EQ (content[i], source[i]) << i;

        // Past the loop end, never the recorded audio beyond it but the loop body again.
        for (int i = end; i < contentLength; ++i)
            ASSERT_EQ (content[i], content[i - length]) << i;

        if (crossfade > 0)
        {
            // Equal-power fade from the recording into the audio before the loop start: half way
            // both weigh cos 45 degrees, and the last frame is almost the one before the loop start.
            const int half = end - fade / 2;
            EXPECT_NEAR (content[half], std::sqrt (0.5) * (source[half] + source[start - fade / 2]), 1.0e-6);
            // One step before the end of a 400-frame fade the recording still weighs about sin (90
            // / 400 degrees) = 0.004, hence the tolerance. The jump to the loop start then
            // continues the audio that led up to it.
            EXPECT_NEAR (content[end - 1], source[start - 1], 0.01);
        }
    }
}

TEST (Sample, OctaveLevelsHoldTheLowPassedAudioAtTheirSourceFrames)
{
    // A 240 Hz sine (200 frames a period) looped over whole periods sits in every level's pass band.
    constexpr int period = 200;
    // The loop of 44000 frames is 220 whole periods, so the repeated content carries the sine on
    // without a break and the formula below also holds past the loop end.
    const auto sample = testPatches::build (testPatches::sine (1, 48000.0, 48000, period), { 4000, 48000, 0 });
    ASSERT_NE (sample, nullptr);

    for (int k = 0; k < 6; ++k)
    {
        SCOPED_TRACE (k);
        const auto& level = sample->levels[(size_t) k];
        const float* buffer = level.buffer.getReadPointer (0);
        const int step = 1 << k;
        float worst = 0.0f;

        // From well after the start of the audio (the filters reach up to 7905 frames) to the
        // end of the content, which repeats the loop.
        for (int p = level.pad + 12000 / step; p < level.buffer.getNumSamples(); ++p)
        {
            // No filter delay is subtracted: a level's frame must line up with its source frame,
            // otherwise a change of level would shift the sound in time.
            const int frame = (p - level.pad) * step;
            const auto expected = (float) std::sin (2.0 * std::numbers::pi * (frame % period) / period);
            worst = std::max (worst, std::abs (buffer[p] - expected));
        }

        EXPECT_LT (worst, 1.0e-4f);
    }
}

TEST (Sample, EveryLevelRepeatsItselfOneLoopBeforeTheWrapPosition)
{
    // Noise that does not repeat by itself, a loop of 500 x 32 frames: whole frames on every level.
    // A head reads up to 32 frames either side of its position; whatever it reads just past the
    // wrap position must be what it reads one loop length earlier, bit for bit.
    const auto sample = testPatches::build (testPatches::noise (2, 48000.0, 30000, 12), { 6400, 22400, 640 });
    ASSERT_NE (sample, nullptr);

    for (int k = 0; k < 6; ++k)
    {
        const auto& level = sample->levels[(size_t) k];
        // 22400 - 6400 = 16000 frames, 500 on level 5.
        const int loop = 16000 >> k;
        // The comparison moves by a whole number of frames, which works only if the loop has no
        // fractional part on this level.
        ASSERT_DOUBLE_EQ (level.loopFraction, 0.0);
        const int wrap = level.pad + (int) level.wrapPosition;

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* buffer = level.buffer.getReadPointer (ch);

            // 40 frames either side cover the 32 a head reads, with some to spare for the fraction
            // cut off the wrap position.
            for (int p = wrap - 40; p < wrap + 40; ++p)
                ASSERT_EQ (buffer[p], buffer[p - loop]) << "level " << k << " channel " << ch << " index " << p;
        }
    }
}

TEST (Sample, OneFrameFileRepeatsThatFrame)
{
    velmo::DecodedAudio audio;
    audio.sampleRate = 48000.0;
    audio.buffer.setSize (1, 1);
    audio.buffer.setSample (0, 0, -0.5f);

    // The smallest loop that is allowed, one frame long.
    const auto sample = testPatches::build (audio, { 0, 1, 0 });
    ASSERT_NE (sample, nullptr);

    const auto& top = sample->levels[0];
    const float* buffer = top.buffer.getReadPointer (0);

    // The loop is that single frame, so all the content from the padding on must equal it.
    for (int i = top.pad; i < top.buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer[i], -0.5f) << i;

    // With fewer frames than bins, each bin still shows the frame it falls on. The maximum is 0
    // rather than -0.5 because bins start from 0.
    for (int b = 0; b < 1024; ++b)
    {
        ASSERT_EQ (sample->outline[(size_t) (2 * b)], -0.5f) << b;
        ASSERT_EQ (sample->outline[(size_t) (2 * b + 1)], 0.0f) << b;
    }
}

TEST (Sample, OutlineHoldsMinimaAndMaximaOfAllChannelsPerBin)
{
    // 4096 frames: four per bin. Left rises from 0.0001 upward, right falls below zero.
    velmo::DecodedAudio audio;
    audio.sampleRate = 48000.0;
    audio.buffer.setSize (2, 4096);

    // The left channel is positive throughout. The right one is a constant 0.25 in the first half
    // and falls further below zero in the second, so minimum and maximum come from different
    // channels there.
    for (int i = 0; i < 4096; ++i)
    {
        audio.buffer.setSample (0, i, (float) (i + 1) / 4096.0f);
        audio.buffer.setSample (1, i, i < 2048 ? 0.25f : -(float) i / 4096.0f);
    }

    const auto sample = testPatches::build (audio, { 0, 4096, 0 });
    ASSERT_NE (sample, nullptr);
    const auto& outline = sample->outline;

    EXPECT_FLOAT_EQ (outline[0], 0.0f); // bins start from 0
    EXPECT_FLOAT_EQ (outline[1], 0.25f);
    // Bin 600 covers frames 2400 to 2403. The minimum is the right channel's last frame, -2403 /
    // 4096, and the maximum is the left one's, (2403 + 1) / 4096.
    EXPECT_FLOAT_EQ (outline[2 * 600], -2403.0f / 4096.0f);
    EXPECT_FLOAT_EQ (outline[2 * 600 + 1], 2404.0f / 4096.0f);
    EXPECT_FLOAT_EQ (outline[2 * 1023 + 1], 1.0f);
}

TEST (Sample, NonFiniteAudioIsSilent)
{
    auto audio = testPatches::sine (2, 48000.0, 20000, 100);
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    // Steps of 7 go through all six pairings of channel and bad value, since 7 shares no factor
    // with 2 or 3.
    for (int i = 0; i < 20000; i += 7)
        audio.buffer.setSample (i % 2, i, bad[i % 3]);

    const auto sample = testPatches::build (audio, { 5000, 20000, 2000 });
    ASSERT_NE (sample, nullptr);

    // All levels are checked because a filter would spread one bad input over many outputs, and
    // halving again would carry it further down.
    for (const auto& level : sample->levels)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < level.buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (level.buffer.getSample (ch, i)));

    const auto& top = sample->levels[0];
    // Frame 14 held minus infinity on the left and frame 7 plus infinity on the right. The sine is
    // not zero at either frame, so the zeros come from the replacement. Both lie well before the
    // loop and its fade.
    EXPECT_EQ (top.buffer.getSample (0, top.pad + 14), 0.0f);
    EXPECT_EQ (top.buffer.getSample (1, top.pad + 7), 0.0f);

    for (const float v : sample->outline)
        ASSERT_TRUE (std::isfinite (v));

    // Audio made only of NaN reads as silence.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.buffer.getWritePointer (ch), bad[0], 20000);

    const auto silent = testPatches::build (audio, { 5000, 20000, 2000 });
    ASSERT_NE (silent, nullptr);
    velmo::Head head;
    head.start (*silent, 67, 48000.0, 0.0);
    // A head that is off could leave the buffers at the zeros they start with, and the check below
    // would then prove nothing.
    ASSERT_TRUE (head.isOn());
    std::vector<float> left (4096), right (4096);
    head.read (left.data(), right.data(), 4096);

    // NaN is not equal to 0, so this also fails if one gets through.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (juce::exactlyEqual (left[i], 0.0f) && juce::exactlyEqual (right[i], 0.0f)) << i;

    for (const float v : silent->outline)
        ASSERT_EQ (v, 0.0f);
}
