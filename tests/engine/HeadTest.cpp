#include "engine/Head.h"
#include "engine/Resampling.h"
#include "engine/Sample.h"
#include "engine/TestPatches.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace
{
// A mono sine with `period` frames a cycle, looped over whole periods from frame 4 x period.
std::unique_ptr<velmo::Sample> sinePatch (double rate, int period, velmo::PatchInfo info = {}, int channels = 1)
{
    const int frames = 240 * period;
    return testPatches::build (testPatches::sine (channels, rate, frames, period), { 4 * period, frames, 0 }, info);
}

std::vector<float> render (velmo::Head& head, int count, std::vector<float>* right = nullptr)
{
    std::vector<float> left ((size_t) count), other ((size_t) count);
    head.read (left.data(), other.data(), count);

    if (right != nullptr)
        *right = other;

    return left;
}
} // namespace

TEST (Head, StartPicksLevelStepAndKernel)
{
    struct Case
    {
        const char* what;
        double patchRate, outputRate;
        int semitones;
        bool on;
        int level;
        double step, factor;
        int taps;
        float gain;  // with a sample gain of 1
        double phases;
    };
    const Case cases[] {
        { "root", 48000, 48000, 0, true, 0, 1.0, 1.0, 32, 1.0f, 256 },
        { "an octave up reads faster, not a level up", 48000, 48000, 12, true, 0, 2.0, 2.0, 64, 0.5f, 512 },
        { "two octaves up", 48000, 48000, 24, true, 1, 2.0, 2.0, 64, 0.5f, 512 },
        { "an octave down", 48000, 48000, -12, true, 0, 0.5, 1.0, 32, 1.0f, 256 },
        { "44.1 kHz patch at 48 kHz", 44100, 48000, 0, true, 0, 0.91875, 1.0, 32, 1.0f, 256 },
        { "96 kHz patch at its root", 96000, 48000, 0, true, 0, 2.0, 2.0, 64, 0.5f, 512 },
        { "48 semitones up", 48000, 48000, 48, true, 3, 2.0, 2.0, 64, 0.5f, 512 },
        { "54 semitones down fades to half", 48000, 48000, -54, true, 0, std::exp2 (-4.5), 1.0, 32, 0.5f, 256 },
        { "60 semitones down", 48000, 48000, -60, false, 0, 0, 0, 0, 0, 0 },
        { "60 semitones up", 48000, 48000, 60, false, 0, 0, 0, 0, 0, 0 },
        { "768 kHz four octaves up at 44.1 kHz is beyond the top level",
          768000, 44100, 48, false, 0, 0, 0, 0, 0, 0 },
        { "768 kHz at 44.1 kHz reads the top level faster than twice",
          768000, 44100, 43, true, 5, 768000 / 44100.0 * std::exp2 (43 / 12.0) / 32, 2.0, 64, 0.5f, 0 },
        { "no output rate", 48000, 0, 0, false, 0, 0, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sample = testPatches::build (testPatches::noise (1, c.patchRate, 2000, 9), { 0, 2000, 0 });
        ASSERT_NE (sample, nullptr);
        velmo::prepareStretchKernels (*sample, c.outputRate);

        velmo::Head head;
        head.start (*sample, 60 + c.semitones, c.outputRate, 0.0);
        ASSERT_EQ (head.isOn(), c.on);

        if (! c.on)
            continue;

        EXPECT_EQ (head.level, c.level);
        EXPECT_NEAR (head.step, c.step, 1.0e-12);
        EXPECT_DOUBLE_EQ (head.factor, c.factor);
        EXPECT_EQ (head.taps, c.taps);
        EXPECT_NEAR (head.gain, c.gain, 1.0e-6);
        EXPECT_DOUBLE_EQ (head.phases, c.phases);
        EXPECT_EQ (head.perSample, juce::exactlyEqual (c.phases, 0.0));
        EXPECT_EQ (head.readRight, nullptr);
    }

    velmo::Sample empty;
    velmo::Head head;
    head.start (empty, 60, 48000.0, 0.0);
    EXPECT_FALSE (head.isOn());
}

TEST (Head, StartFrameIsClampedToTheLoopStart)
{
    const auto sample = testPatches::build (testPatches::noise (2, 48000.0, 10000, 3), { 3000, 10000, 0 });
    ASSERT_NE (sample, nullptr);

    const std::tuple<int, double, double> cases[] {
        { 0, 1234.5, 1234.5 }, { 0, 5000.0, 3000.0 }, { 0, -20.0, 0.0 }, { 24, 1234.0, 1234.0 }, { 36, 2999.0, 2999.0 },
    };

    for (const auto& [semitones, startFrame, expected] : cases)
    {
        velmo::Head head;
        head.start (*sample, 60 + semitones, 48000.0, startFrame);
        ASSERT_TRUE (head.isOn());
        EXPECT_DOUBLE_EQ (head.sourceFrame(), expected) << semitones << " " << startFrame;
        EXPECT_NE (head.readRight, nullptr);
    }
}

TEST (Head, PlaysTheNotesPitchAndLevel)
{
    struct Case
    {
        const char* what;
        double patchRate, outputRate;
        int period;         // frames of the patch's sine
        int semitones;      // from the root
        double fineCents, trimDb;
        bool prepared;      // kernels made for the output rate
        double expectedDb;  // level relative to the sine's, including the trim
    };
    const Case cases[] {
        { "root", 48000, 48000, 100, 0, 0, 0, true, 0.0 },
        { "a fifth up through a kernel", 48000, 48000, 100, 7, 0, 0, true, 0.0 },
        { "a fifth up, coefficients per sample", 48000, 48000, 100, 7, 0, 0, false, 0.0 },
        { "an octave and a fifth up, level 1", 48000, 48000, 100, 19, 0, -6, true, -6.0 },
        { "three octaves down", 48000, 48000, 25, -36, 0, 0, true, 0.0 },
        { "48 semitones up, level 3", 48000, 48000, 800, 48, 0, 0, true, 0.0 },
        { "54 semitones up fades to half", 48000, 48000, 800, 54, 0, 0, true, -6.0206 },
        { "fine tune", 48000, 48000, 100, 3, 37, 0, true, 0.0 },
        { "44.1 kHz patch at 48 kHz", 44100, 48000, 100, 0, 0, 0, true, 0.0 },
        { "96 kHz patch at 48 kHz", 96000, 48000, 200, 0, 0, 0, true, 0.0 },
        { "48 kHz patch at 96 kHz, a sixth up", 48000, 96000, 100, 9, 0, 0, true, 0.0 },
        { "768 kHz patch at 44.1 kHz, top level", 768000, 44100, 16000, 43, 0, 0, false, 0.0 },
    };
    constexpr double centsTolerance = 2.0, dbTolerance = 0.05;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sample = sinePatch (c.patchRate, c.period, { 60, c.fineCents, c.trimDb });
        ASSERT_NE (sample, nullptr);

        if (c.prepared)
            velmo::prepareStretchKernels (*sample, c.outputRate);

        velmo::Head head;
        head.start (*sample, 60 + c.semitones, c.outputRate, 0.0);
        ASSERT_TRUE (head.isOn());
        EXPECT_EQ (head.perSample, ! c.prepared && head.step > 1.0);

        auto output = render (head, 40000);
        output.erase (output.begin(), output.begin() + 2000); // the start reads silence before frame 0
        const auto tone = testPatches::measure (output, c.outputRate);
        const double expected = c.patchRate / c.period * std::exp2 ((c.semitones + c.fineCents / 100.0) / 12.0);

        EXPECT_NEAR (testPatches::cents (tone.frequency, expected), 0.0, centsTolerance);
        EXPECT_NEAR (testPatches::decibels (tone.rms * std::sqrt (2.0)), c.expectedDb, dbTolerance);
    }
}

TEST (Head, StereoReadsBothChannelsAndMonoDuplicates)
{
    const auto stereo = sinePatch (48000, 100, {}, 2);
    const auto mono = sinePatch (48000, 100, {}, 1);
    ASSERT_NE (stereo, nullptr);
    ASSERT_NE (mono, nullptr);

    for (const int semitones : { 0, 5, 17 })
    {
        velmo::Head a, b;
        a.start (*stereo, 60 + semitones, 48000.0, 500.0);
        b.start (*mono, 60 + semitones, 48000.0, 500.0);
        std::vector<float> aRight, bRight;
        const auto aLeft = render (a, 3000, &aRight);
        const auto bLeft = render (b, 3000, &bRight);

        for (size_t i = 0; i < aLeft.size(); ++i)
        {
            ASSERT_NEAR (aRight[i], 0.5f * aLeft[i], 1.0e-6f) << semitones << " " << i; // the right channel is half
            ASSERT_NEAR (aLeft[i], bLeft[i], 1.0e-6f) << semitones << " " << i;
            ASSERT_EQ (bLeft[i], bRight[i]) << semitones << " " << i;
        }
    }
}

// Largest deviation from x[n + 1] + x[n - 1] = 2 cos w x[n], which every sampled sine of angular
// step w obeys exactly: a step or a kink anywhere in the output shows up as a large residual.
static double sineResidual (const std::vector<float>& x, double w)
{
    double worst = 0.0;

    for (size_t n = 1; n + 1 < x.size(); ++n)
        worst = std::max (worst, std::abs (x[n + 1] + x[n - 1] - 2.0 * std::cos (w) * x[n]));

    return worst;
}

TEST (Head, LoopCutAtZeroCrossingsHasNoSeam)
{
    // A 480 Hz sine looped over 20 periods, so a head at any pitch wraps every few hundred samples.
    const auto audio = testPatches::sine (1, 48000.0, 8000, 100);
    auto sample = testPatches::build (audio, { 2000, 4000, 0 });
    ASSERT_NE (sample, nullptr);
    velmo::prepareStretchKernels (*sample, 48000.0);

    for (const int semitones : { -5, 0, 7, 19, 31 })
    {
        velmo::Head head;
        head.start (*sample, 60 + semitones, 48000.0, 2000.0);
        auto output = render (head, 20000);
        output.erase (output.begin(), output.begin() + 200);
        const double w = 2.0 * std::numbers::pi * 480.0 * std::exp2 (semitones / 12.0) / 48000.0;
        EXPECT_LT (sineResidual (output, w), 2.0e-3) << semitones;
    }

    // The same measure sees the step of a loop cut half a period off.
    auto cut = testPatches::build (audio, { 2000, 4050, 0 });
    velmo::Head head;
    head.start (*cut, 60, 48000.0, 2000.0);
    EXPECT_GT (sineResidual (render (head, 20000), 2.0 * std::numbers::pi * 480.0 / 48000.0), 0.1);
}

TEST (Head, PerSampleCoefficientsMatchPreparedKernels)
{
    auto sample = testPatches::build (testPatches::noise (2, 48000.0, 30000, 11), { 5000, 30000, 1000 });
    ASSERT_NE (sample, nullptr);

    for (const int semitones : { 1, 7, 11, 12, 30 })
    {
        velmo::prepareStretchKernels (*sample, 44100.0); // made for another rate
        velmo::Head slow;
        slow.start (*sample, 60 + semitones, 48000.0, 100.0);
        ASSERT_TRUE (slow.perSample);

        velmo::prepareStretchKernels (*sample, 48000.0);
        velmo::Head fast;
        fast.start (*sample, 60 + semitones, 48000.0, 100.0);
        ASSERT_FALSE (fast.perSample);
        ASSERT_EQ (fast.taps, slow.taps);

        std::vector<float> slowRight, fastRight;
        const auto slowLeft = render (slow, 5000, &slowRight);
        const auto fastLeft = render (fast, 5000, &fastRight);

        for (size_t i = 0; i < slowLeft.size(); ++i)
        {
            ASSERT_NEAR (slowLeft[i], fastLeft[i], 1.0e-4f) << semitones << " " << i;
            ASSERT_NEAR (slowRight[i], fastRight[i], 1.0e-4f) << semitones << " " << i;
        }
    }
}

TEST (Head, WrapsBackByWholeLoopsAsOftenAsNeeded)
{
    // 768 kHz patch at 44.1 kHz, 43 semitones up: the top level (1/32 of the source frames) read
    // at a step near 6.3, around a loop of 40 source frames: 1.25 level frames.
    auto sample = testPatches::build (testPatches::noise (1, 768000.0, 1000, 5), { 900, 940, 0 });
    ASSERT_NE (sample, nullptr);

    velmo::Head head;
    head.start (*sample, 103, 44100.0, 900.0);
    ASSERT_TRUE (head.isOn());
    ASSERT_EQ (head.level, 5);
    ASSERT_GT (head.step, 6.0);

    const double first = head.sourceFrame();
    const double wrap = 940.0 + 8993.0;
    double previousLoops = 0.0;

    for (int n = 1; n <= 400; ++n)
    {
        head.skip (1);
        const double frame = head.sourceFrame();
        ASSERT_LT (frame, wrap) << n;

        // Always the unwrapped position less a whole number of loops: once the head has reached
        // the wrap position, more than five of them at every advance.
        const double loops = (first + n * head.step * 32.0 - frame) / 40.0;
        ASSERT_NEAR (loops, std::round (loops), 1.0e-6) << n;

        if (previousLoops > 0.0)
        {
            ASSERT_GE (frame, wrap - 40.0) << n;
            ASSERT_GE (std::round (loops - previousLoops), 5.0) << n;
        }

        previousLoops = std::round (loops);
    }

    EXPECT_GT (previousLoops, 1000.0);
}

TEST (Head, SkippingAdvancesExactlyAsReading)
{
    // Reading takes shortcuts for steps of at most one frame (a step of exactly 1 included) that
    // skipping does not, and must still land on the very same position.
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto sample = testPatches::build (testPatches::noise (2, rate, 20000, 6), { 1000, 20000, 100 });
        ASSERT_NE (sample, nullptr);
        velmo::prepareStretchKernels (*sample, 48000.0);

        for (const int semitones : { -12, -7, 0, 5, 29 })
        {
            velmo::Head reader, skipper;
            reader.start (*sample, 60 + semitones, 48000.0, 0.0);
            skipper = reader;
            render (reader, 100000);
            skipper.skip (100000);
            EXPECT_EQ (skipper.position, reader.position) << rate << " " << semitones;
            EXPECT_EQ (skipper.fraction, reader.fraction) << rate << " " << semitones;
        }
    }
}

TEST (Head, ReadingInPiecesMatchesReadingAtOnce)
{
    // Voices read in pieces cut at MIDI events, of any length; every output sample must be the
    // same as when the whole span is read in one call, and the head must end in the same place.
    auto stereo = testPatches::build (testPatches::noise (2, 44100.0, 12000, 4), { 2000, 6000, 300 });
    auto mono = testPatches::build (testPatches::noise (1, 44100.0, 12000, 7), { 2000, 6000, 300 });
    ASSERT_NE (stereo, nullptr);
    ASSERT_NE (mono, nullptr);
    velmo::prepareStretchKernels (*stereo, 48000.0);
    const int pieces[] { 1, 7, 64, 3, 9, 16, 5, 63, 2, 11, 8, 4, 30 };

    for (auto* sample : { stereo.get(), mono.get() })
    {
        for (const int semitones : { -9, 0, 4, 12, 31 }) // sinc table, kernels, per sample (mono)
        {
            velmo::Head whole;
            whole.start (*sample, 60 + semitones, 48000.0, 1500.5);
            ASSERT_TRUE (whole.isOn());
            velmo::Head pieced = whole;

            std::vector<float> right;
            const auto expected = render (whole, 4000, &right);
            std::vector<float> left (expected.size()), otherRight (expected.size());

            for (int done = 0, p = 0; done < (int) expected.size(); ++p)
            {
                const int n = std::min (pieces[(size_t) p % std::size (pieces)], (int) expected.size() - done);
                pieced.read (left.data() + done, otherRight.data() + done, n);
                done += n;
            }

            EXPECT_EQ (left, expected) << semitones;
            EXPECT_EQ (otherRight, right) << semitones;
            EXPECT_EQ (pieced.position, whole.position) << semitones;
            EXPECT_DOUBLE_EQ (pieced.fraction, whole.fraction) << semitones;
        }
    }
}

TEST (Head, StopAndOffHeadsWriteSilence)
{
    auto sample = sinePatch (48000, 100);
    velmo::Head head;
    head.start (*sample, 60, 48000.0, 0.0);
    ASSERT_TRUE (head.isOn());
    head.stop();
    EXPECT_FALSE (head.isOn());

    float left[4] { 1, 1, 1, 1 }, right[4] { 1, 1, 1, 1 };
    head.read (left, right, 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (juce::exactlyEqual (left[i], 0.0f) && juce::exactlyEqual (right[i], 0.0f));
}

TEST (Head, StartingReadingAndSkippingAllocateNothing)
{
    auto sample = testPatches::build (testPatches::noise (2, 48000.0, 20000, 8), { 1000, 20000, 0 });
    ASSERT_NE (sample, nullptr);
    velmo::prepareStretchKernels (*sample, 48000.0);
    float left[256], right[256];

    for (const double outputRate : { 48000.0, 44100.0 }) // prepared kernels, then per sample
    {
        for (const int semitones : { -3, 7, 40 })
        {
            AllocationGuard guard;
            velmo::Head head;
            head.start (*sample, 60 + semitones, outputRate, 500.0);
            head.read (left, right, 256);
            head.skip (256);
            auto tail = head;
            tail.read (left, right, 256);
            EXPECT_EQ (guard.allocations(), 0u);
            EXPECT_EQ (guard.frees(), 0u);
        }
    }
}

TEST (Head, WrappingKeepsTheFractionBelowOne)
{
    // A fraction a hair below the loop's fraction: taking the loop's fraction leaves a tiny
    // negative value, and borrowing a whole frame for it must not round the fraction up to 1.
    auto sample = testPatches::build (testPatches::noise (2, 48000.0, 20000, 3), { 1000, 20000, 100 });
    ASSERT_NE (sample, nullptr);

    for (const bool reading : { false, true })
    {
        velmo::Head head;
        head.start (*sample, 48, 48000.0, 0.0);
        ASSERT_TRUE (head.isOn());
        ASSERT_LT (head.step, 1.0);

        head.position = 1000;
        head.fraction = 0.7;
        const double t = head.fraction + head.step;
        const double landing = t - std::floor (t); // the fraction after one advance
        ASSERT_LT (landing, 0.25);                 // where a double's steps are finer than 2^-54
        head.wrapPosition = 1000.0;
        head.loopWhole = 500;
        head.loopFraction = std::nextafter (landing, 1.0);

        if (reading)
            render (head, 1);
        else
            head.skip (1);

        EXPECT_GE (head.fraction, 0.0) << reading;
        EXPECT_LT (head.fraction, 1.0) << reading;
        EXPECT_NEAR (head.position + head.fraction, 1000.0 + head.step + 0.7 - 500.0 - head.loopFraction, 1.0e-9) << reading;

        if (reading)
            render (head, 1); // reads at that fraction: its rows must lie inside the table
    }
}

TEST (Head, AFractionRoundingUpToOneMovesOnAFrame)
{
    // At a step of exactly 1, a fraction a hair below 1 plus the step rounds up to 2: the head
    // must land on the next frame with fraction 0, whether it reads or skips, and read there.
    auto sample = testPatches::build (testPatches::noise (2, 48000.0, 20000, 5), { 1000, 20000, 100 });
    ASSERT_NE (sample, nullptr);

    velmo::Head head;
    head.start (*sample, 60, 48000.0, 0.0);
    ASSERT_EQ (head.step, 1.0);
    head.position = 3000;
    head.fraction = std::nextafter (1.0, 0.0);

    for (const int count : { 1, 2, 9 }) // ends on the rounding, or reads at the frame after it
    {
        velmo::Head reader = head, skipper = head;
        const auto output = render (reader, count);
        skipper.skip (count);
        EXPECT_EQ (reader.position, 3000 + count + 1) << count;
        EXPECT_EQ (reader.fraction, 0.0) << count;
        EXPECT_EQ (skipper.position, reader.position) << count;
        EXPECT_EQ (skipper.fraction, reader.fraction) << count;

        velmo::Head landed = head;
        landed.position = 3002;
        landed.fraction = 0.0;
        const auto expected = render (landed, count - 1);
        EXPECT_EQ (std::vector<float> (output.begin() + 1, output.end()), expected) << count;
    }
}

namespace
{
// What a head should play, evaluated plainly from the formula: for every output sample the
// coefficients of the head's row at its fraction (row + f x delta, taken from the shared sinc
// table or the sample's kernel, not from the head), the weighted sum of the level's samples from
// position - taps / 2 + 1 on, times the gain, then the advance with its wrap.
std::vector<float> plainReading (const velmo::Sample& sample, velmo::Head head, int channel, int count)
{
    const auto& level = sample.levels[head.level];
    const float* data = level.buffer.getReadPointer (std::min (channel, sample.numChannels - 1)) + level.pad - head.taps / 2 + 1;

    // Delta k of row p: the sinc table's stored one, or a kernel's row p + 1 less row p.
    const float* rows = nullptr;
    std::function<float (int, int)> delta;
    int stride = 0, phases = 0;
    if (head.factor > 1.0)
    {
        for (const auto& kernel : sample.kernels.entries)
            if (kernel.taps == head.taps && std::abs (kernel.factor - head.factor) <= 1.0e-9 * head.factor)
            {
                rows = kernel.coefficients (0);
                stride = kernel.rowStride();
                phases = velmo::StretchKernel::phases;
                delta = [&kernel] (int p, int k) { return kernel.coefficients (p + 1)[k] - kernel.coefficients (p)[k]; };
            }
    }
    else
    {
        const auto& table = velmo::resampling::SincTable::get();
        rows = table.rows;
        stride = velmo::resampling::SincTable::taps;
        phases = velmo::resampling::SincTable::phases;
        delta = [&table] (int p, int k) { return table.deltas[p * velmo::resampling::SincTable::taps + k]; };
    }
    EXPECT_NE (rows, nullptr);

    std::vector<float> out;
    for (int n = 0; n < count && rows != nullptr; ++n)
    {
        const double g = head.fraction * phases;
        const int row = (int) std::floor (g);
        const float f = (float) (g - row);
        double sum = 0.0;
        for (int k = 0; k < head.taps; ++k)
            sum += (double) data[head.position + k] * (rows[row * stride + k] + f * delta (row, k));
        out.push_back ((float) (head.gain * sum));

        const double t = head.fraction + head.step;
        head.position += (int) std::floor (t);
        head.fraction = t - std::floor (t);
        while (head.position + head.fraction >= head.wrapPosition)
        {
            head.fraction -= head.loopFraction;
            if (head.fraction < 0.0)
            {
                head.fraction += 1.0;
                head.position -= 1;
            }
            head.position -= head.loopWhole;
        }
    }
    return out;
}
} // namespace

TEST (Head, ReadsWhatThePlainFormulaGivesInUnevenPieces)
{
    struct Case { std::string name; int channels; double fileRate; int semitones; int level; bool kernel; };
    std::vector<Case> cases = {
        { "sinc table, level 0, mono", 1, 44100.0, 0, 0, false },
        { "kernel, level 5, mono", 1, 192000.0, 40, 5, true },
        { "kernel, level 5, stereo", 2, 192000.0, 40, 5, true },
    };

    // 1 to 12 semitones up read through kernels of every length, 36 to 64 taps.
    for (int semitones = 1; semitones <= 12; ++semitones)
        cases.push_back ({ "kernel, level 0, " + std::to_string (semitones) + " semitones, " + (semitones % 2 == 0 ? "stereo" : "mono"),
                           semitones % 2 == 0 ? 2 : 1, 48000.0, semitones, 0, true });
    constexpr int total = 4000;
    const int pieces[] = { 1, 7, 64, 3, 200, 31, 256, 5, 129 };

    std::set<int> tapCounts;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto audio = testPatches::noise (c.channels, c.fileRate, 48000, 11);
        auto sample = testPatches::build (audio, { 4800, 48000, 0 });
        velmo::prepareStretchKernels (*sample, 48000.0);
        velmo::Head head;
        head.start (*sample, sample->rootNote + c.semitones, 48000.0, 1000.0);
        ASSERT_TRUE (head.isOn());
        ASSERT_EQ (head.level, c.level);
        ASSERT_EQ (head.factor > 1.0, c.kernel);
        ASSERT_FALSE (head.perSample);
        tapCounts.insert (head.taps);

        const auto expectedLeft = plainReading (*sample, head, 0, total);
        const auto expectedRight = plainReading (*sample, head, 1, total);
        std::vector<float> left (total), right (total);
        for (int done = 0, i = 0; done < total; ++i)
        {
            const int count = std::min (pieces[(size_t) i % std::size (pieces)], total - done);
            head.read (left.data() + done, right.data() + done, count);
            done += count;
        }
        for (int n = 0; n < total; ++n)
        {
            ASSERT_NEAR (left[(size_t) n], expectedLeft[(size_t) n], 2.0e-5f) << "left, output sample " << n;
            ASSERT_NEAR (right[(size_t) n], expectedRight[(size_t) n], 2.0e-5f) << "right, output sample " << n;
        }
    }

    EXPECT_EQ (tapCounts, (std::set<int> { 32, 36, 40, 44, 48, 52, 56, 60, 64 }));
}
