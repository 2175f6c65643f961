/*
 * Checks velmo::VoiceFilter against formulas worked out here and against itself. Magnitude is
 * measured by sending noise through process and comparing spectra, while cutoff limits,
 * coefficients and state are read straight from the filter's public fields. The remaining tests
 * send the same audio along two paths, such as grouped against one group at a time, and compare
 * the results. Filtering overwrites the buffers it is given, so a copy is kept beforehand. Except
 * where that reset is itself tested, the sample rate is set before the cutoff, because a new rate
 * clears resonance and state.
 */
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// The filter's gain at one frequency in dB, estimated from white noise through the averaged
// cross spectrum of Hann-windowed, half-overlapping segments.
double gainDb (velmo::VoiceFilter& filter, float slope, double frequency)
{
    // At 48 kHz this gives bins 11.7 Hz apart and a Hann main lobe about 47 Hz wide, narrow enough
    // to measure 100 Hz or the resonant peak at 1 kHz.
    constexpr int segment = 4096;
    constexpr int length = 64 * segment;
    // The fixed seed repeats the same noise on each run, so the estimate does not wander and the
    // cases can have tight tolerances.
    juce::Random random (7);
    std::vector<float> input ((size_t) length), left ((size_t) length), right ((size_t) length);
    const std::vector<float> slopes ((size_t) length, slope);

    for (auto& x : input)
        x = random.nextFloat() * 2.0f - 1.0f;

    // The filter works in place, so it gets copies and the untouched input stays as the reference
    // for the cross spectrum.
    left = input;
    right = input;
    filter.process (left.data(), right.data(), slopes.data(), length);

    std::complex<double> cross;
    double power = 0.0;

    // Half overlap yields 127 segments, starting from 0 up to 258048, and gives weight to samples
    // that fall near the edge of a neighbouring window.
    for (int start = 0; start + segment <= length; start += segment / 2)
    {
        std::complex<double> x, y;

        for (int n = 0; n < segment; ++n)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / segment);
            // One Fourier bin at an arbitrary frequency. The phase restarts with n in each
            // segment, which does no harm: x and y share it, so it cancels in y * conj (x).
            const auto phasor = std::polar (window, -2.0 * juce::MathConstants<double>::pi * frequency * n / rate);
            x += phasor * (double) input[(size_t) (start + n)];
            y += phasor * (double) left[(size_t) (start + n)];
        }

        // Noise in y that is unrelated to x averages towards zero here. Dividing the sum by the
        // input power leaves the complex gain, whose magnitude is the result.
        cross += y * std::conj (x);
        power += std::norm (x);
    }

    return 20.0 * std::log10 (std::abs (cross) / power);
}

// The expected values include the bend of the digital frequency axis: at 2 kHz the ratio of the
// tangents is 2.009 rather than 2, so two poles give -10 log10 (1 + 2.009^4) = -12.4 dB. Four
// poles are two such stages in series and double that.
struct ResponseCase
{
    float slope;
    double resonance;
    double frequency; // with the cutoff at 1 kHz
    double expectedDb;
    double toleranceDb;
};

class VoiceFilterResponse : public ::testing::TestWithParam<ResponseCase>
{
};
} // namespace

// Butterworth stages: -3 dB at the cutoff for 2 poles and -6 dB for 4, falling 12 or 24 dB
// per octave; resonance 0.75 damps the first stage with k = 0.35 (1 / 0.35 = +9.1 dB at the
// cutoff) while the second stays Butterworth.
INSTANTIATE_TEST_SUITE_P (Slopes, VoiceFilterResponse,
                          ::testing::Values (ResponseCase { 0.0f, 0.0, 100.0, 0.0, 0.1 },
                                             ResponseCase { 1.0f, 0.0, 100.0, 0.0, 0.1 },
                                             ResponseCase { 0.0f, 0.0, 1000.0, -3.01, 0.2 },
                                             ResponseCase { 1.0f, 0.0, 1000.0, -6.02, 0.2 },
                                             ResponseCase { 0.0f, 0.0, 2000.0, -12.4, 0.4 },
                                             ResponseCase { 1.0f, 0.0, 2000.0, -24.8, 0.6 },
                                             ResponseCase { 0.0f, 0.75, 1000.0, 9.12, 0.3 },
                                             ResponseCase { 1.0f, 0.75, 1000.0, 6.11, 0.3 }));

TEST_P (VoiceFilterResponse, MagnitudeFromNoise)
{
    const auto& c = GetParam();
    velmo::VoiceFilter filter;
    filter.setSampleRate (rate);
    // This has to follow setSampleRate, which would put the first stage back to no resonance and
    // make the 0.75 cases read like the plain ones.
    filter.setCutoff (1000.0, c.resonance);

    EXPECT_NEAR (gainDb (filter, c.slope, c.frequency), c.expectedDb, c.toleranceDb);
}

TEST (VoiceFilter, CutoffStaysInItsRange)
{
    // The upper limit is 0.45 of the sample rate: 21600 Hz at 48 kHz and 19845 Hz at 44.1 kHz.
    // Not-a-number and infinity both land on the 20 Hz floor, whereas a huge but finite request
    // goes to the upper limit.
    struct Case
    {
        double hz, sampleRate, expected;
    };

    for (const auto& c : { Case { 30000.0, 48000.0, 21600.0 }, Case { 10.0, 48000.0, 20.0 },
                           Case { 30000.0, 44100.0, 19845.0 },
                           Case { std::numeric_limits<double>::quiet_NaN(), 48000.0, 20.0 },
                           Case { std::numeric_limits<double>::infinity(), 48000.0, 20.0 },
                           Case { 1.0e300, 48000.0, 21600.0 }, Case { 1.0e-300, 48000.0, 20.0 } })
    {
        SCOPED_TRACE (c.hz);
        velmo::VoiceFilter filter, grouped;
        filter.setSampleRate (c.sampleRate);
        filter.setCutoff (c.hz, 0.0);
        EXPECT_DOUBLE_EQ (filter.cutoff, c.expected);

        // The same cutoff in octaves, for one group
        grouped.setSampleRate (c.sampleRate);
        // Single values stand in for arrays of length one: one sample per channel and one group's
        // octaves and resonance. The odd cutoffs stay odd through log2, which keeps infinity and
        // not-a-number and turns 1e-300 into about -997.
        float left = 0.0f, right = 0.0f, slope = 0.0f, resonance = 0.0f;
        const double octaves = std::log2 (c.hz);
        grouped.processGroups (&left, &right, &slope, 1, &octaves, &resonance);
        EXPECT_DOUBLE_EQ (grouped.cutoff, c.expected);
    }
}

// The coefficients follow from g = tan (pi cutoff / rate) over the whole cutoff range.
TEST (VoiceFilter, CoefficientsFollowThePrewarpedCutoff)
{
    for (double sampleRate : { 44100.0, 48000.0, 192000.0 })
    {
        // Steps of 7 percent spread the test points evenly in pitch, about 104 of them at 48 kHz,
        // so the low octaves are covered as densely as the high ones.
        for (double hz = 20.0; hz <= 0.45 * sampleRate; hz *= 1.07)
        {
            for (double resonance : { 0.0, 0.75 })
            {
                SCOPED_TRACE (testing::Message() << sampleRate << " " << hz << " " << resonance);
                velmo::VoiceFilter filter;
                filter.setSampleRate (sampleRate);
                filter.setCutoff (hz, resonance);
                const double g = std::tan (juce::MathConstants<double>::pi * hz / sampleRate);

                for (size_t stage = 0; stage < 2; ++stage)
                {
                    // Resonance lowers the damping of the first stage in a straight line, from
                    // sqrt (2) at 0 to 0.35 at 0.75; the second stage ignores it.
                    const double k = stage == 0 ? std::sqrt (2.0) - resonance / 0.75 * 1.0642135623730953 : std::sqrt (2.0);
                    const double a1 = 1.0 / (1.0 + g * (g + k));
                    EXPECT_NEAR (filter.stages[stage].k, k, 1.0e-15);
                    EXPECT_NEAR (filter.stages[stage].a1 / a1, 1.0, 1.0e-10);
                    // Compared as a ratio because these coefficients shrink with the cutoff. At 20
                    // Hz and 192 kHz g is about 0.00033 and g * g about 1e-7, where an absolute
                    // tolerance would hide large relative errors.
                    EXPECT_NEAR (filter.stages[stage].a2 / (g * a1), 1.0, 1.0e-10);
                    EXPECT_NEAR (filter.stages[stage].a3 / (g * g * a1), 1.0, 1.0e-10);
                }
            }
        }
    }
}

TEST (VoiceFilter, NewSampleRateClearsStateAndResonance)
{
    velmo::VoiceFilter filter;
    // No rate has been set yet, so the request is cut to 21600 by the filter's initial range. That
    // limited value is what must survive: 30000 would fit the 43200 Hz limit at 96 kHz and show up
    // if the raw request were kept.
    filter.setCutoff (30000.0, 0.75);
    float left[1] = { 1.0f }, right[1] = { 1.0f };
    const float slope[1] = { 1.0f };
    // One sample through both channels leaves something in the state for the new rate to clear.
    filter.process (left, right, slope, 1);

    filter.setSampleRate (96000.0);

    EXPECT_DOUBLE_EQ (filter.cutoff, 21600.0); // the cutoff kept, within the new range
    EXPECT_DOUBLE_EQ (filter.stages[0].k, std::sqrt (2.0));
    for (const auto& channel : filter.state)
        for (const auto& stage : channel)
            EXPECT_EQ (stage, (std::array<double, 2> {}));
}

// State is indexed by channel, stage and value. A single bad value in channel 1 also clears the
// finite 0.5 in channel 0, so the reset covers the whole filter and not just the spoiled part.
TEST (VoiceFilter, NonFiniteStateIsZeroed)
{
    velmo::VoiceFilter filter;
    filter.state[1][0][1] = std::numeric_limits<double>::quiet_NaN();
    filter.state[0][1][0] = 0.5;

    filter.clearIfNotFinite();

    EXPECT_DOUBLE_EQ (filter.state[0][1][0], 0.0);
    EXPECT_DOUBLE_EQ (filter.state[1][0][1], 0.0);
}

// Coefficients worked out several groups at a time match one group at a time: each group of a
// span that ends mid-group filters as if its cutoff and resonance were set just before it, and
// the last group's values remain.
TEST (VoiceFilter, GroupsFilterAsCutoffSetPerGroup)
{
    // 101 is prime, so the span does not divide evenly into groups of several samples. The group
    // count below rounds up to give the short last group its own cutoff and resonance.
    constexpr int count = 101;
    constexpr int groups = (count + velmo::VoiceFilter::groupLength - 1) / velmo::VoiceFilter::groupLength;
    juce::Random random (11);
    std::vector<float> left (count), right (count), slope (count);
    std::vector<double> octaves (groups); // log2 Hz
    std::vector<float> resonance (groups);

    for (int i = 0; i < count; ++i)
    {
        left[(size_t) i] = random.nextFloat() - 0.5f;
        right[(size_t) i] = random.nextFloat() - 0.5f;
        slope[(size_t) i] = random.nextFloat();
    }

    for (int g = 0; g < groups; ++g)
    {
        // Spreads cutoffs evenly in pitch from 30 Hz to 21000 Hz, inside the 20 to 21600 Hz range,
        // so limiting plays no part in the comparison.
        octaves[(size_t) g] = std::log2 (30.0 * std::pow (700.0, random.nextDouble()));
        resonance[(size_t) g] = 0.75f * random.nextFloat();
    }

    velmo::VoiceFilter grouped, reference;
    grouped.setSampleRate (rate);
    reference.setSampleRate (rate);
    auto expectedLeft = left, expectedRight = right;

    // The reference changes its cutoff at each group start and carries its state from one call to
    // the next; the last call is shortened to the samples that remain.
    for (int start = 0, g = 0; start < count; start += velmo::VoiceFilter::groupLength, ++g)
    {
        reference.setCutoff (std::exp2 (octaves[(size_t) g]), resonance[(size_t) g]);
        reference.process (expectedLeft.data() + start, expectedRight.data() + start, slope.data() + start,
                           std::min (velmo::VoiceFilter::groupLength, count - start));
    }

    grouped.processGroups (left.data(), right.data(), slope.data(), count, octaves.data(), resonance.data());

    for (int i = 0; i < count; ++i)
    {
        EXPECT_NEAR (left[(size_t) i], expectedLeft[(size_t) i], 1.0e-6) << i;
        EXPECT_NEAR (right[(size_t) i], expectedRight[(size_t) i], 1.0e-6) << i;
    }

    // Relative to the cutoff, since going through log2 and exp2 costs some rounding that grows
    // with the value.
    EXPECT_NEAR (grouped.cutoff, reference.cutoff, 1.0e-12 * reference.cutoff);
    EXPECT_NEAR (grouped.stages[0].a2, reference.stages[0].a2, 1.0e-15);
}

TEST (VoiceFilter, SlopeAtEitherEndStillRunsBothStages)
{
    // Runs held at 2 poles or at 4 poles take shortcuts around the blend; the second stage must
    // still follow its input, so that a run switching between them sounds as if blended all along.
    constexpr int count = 96;
    juce::Random random (5);
    std::vector<float> left (count), right (count), slope (count);

    for (int i = 0; i < count; ++i)
    {
        left[(size_t) i] = random.nextFloat() - 0.5f;
        right[(size_t) i] = random.nextFloat() - 0.5f;
        // Two poles for 40 samples, four for 32, then an even blend for 24. A second stage left
        // idle during the first run would start the next one from stale state and differ after
        // sample 40.
        slope[(size_t) i] = i < 40 ? 0.0f : i < 72 ? 1.0f : 0.5f;
    }

    velmo::VoiceFilter inRuns, atOnce;
    inRuns.setSampleRate (rate);
    atOnce.setSampleRate (rate);
    inRuns.setCutoff (2000.0, 0.5);
    atOnce.setCutoff (2000.0, 0.5);
    auto expectedLeft = left, expectedRight = right;
    atOnce.process (expectedLeft.data(), expectedRight.data(), slope.data(), count);

    // Each call here sees a constant slope, while the reference call met the changes inside a
    // single span.
    for (const auto& [start, end] : { std::pair { 0, 40 }, { 40, 72 }, { 72, count } })
        inRuns.process (left.data() + start, right.data() + start, slope.data() + start, end - start);

    for (int i = 0; i < count; ++i)
    {
        EXPECT_NEAR (left[(size_t) i], expectedLeft[(size_t) i], 1.0e-7) << i;
        EXPECT_NEAR (right[(size_t) i], expectedRight[(size_t) i], 1.0e-7) << i;
    }
}

// Voices filtered together compute in their lanes exactly what each computes alone: the same
// output, state, cutoff and coefficients, to the bit, for every number of voices a batch holds.
TEST (VoiceFilter, VoicesFilteredTogetherMatchEachAloneToTheBit)
{
    constexpr int count = 101; // ends inside a group
    constexpr int groups = (count + velmo::VoiceFilter::groupLength - 1) / velmo::VoiceFilter::groupLength;

    // The slope steps from the first value to the second at sample 50. With a single voice, that
    // voice is also the last one and takes lastRate.
    struct Case
    {
        const char* what;
        int voices;
        float slopeFrom, slopeTo; // 0 = 2 poles, 1 = 4 poles
        double lastRate;          // the last voice's sample rate
    };
    const Case cases[] {
        { "a full batch, 2 poles", 4, 0.0f, 0.0f, rate },
        { "a full batch, 4 poles", 4, 1.0f, 1.0f, rate },
        { "a full batch, blended", 4, 0.2f, 0.9f, rate },
        { "three voices, 4 poles", 3, 1.0f, 1.0f, rate },
        { "two voices, 2 poles then 4", 2, 0.0f, 1.0f, rate },
        { "one voice", 1, 0.5f, 0.5f, rate },
        { "a voice at another rate", 3, 1.0f, 1.0f, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Random random (17);
        std::vector<float> slope (count);

        for (int i = 0; i < count; ++i)
            slope[(size_t) i] = i < count / 2 ? c.slopeFrom : c.slopeTo;

        struct Voice
        {
            velmo::VoiceFilter filter;
            std::vector<float> left, right;
            std::vector<double> octaves; // log2 Hz
            std::vector<float> resonance;
        };
        std::vector<Voice> together ((size_t) c.voices);

        for (int v = 0; v < c.voices; ++v)
        {
            auto& voice = together[(size_t) v];
            // The rate comes first because setting it clears the state that is randomised below.
            // The cutoffs differ, 300, 600, 900 and 1200 Hz, so mixed-up lanes would show.
            voice.filter.setSampleRate (v == c.voices - 1 ? c.lastRate : rate);
            voice.filter.setCutoff (300.0 * (v + 1), 0.3);

            // Starting from nonzero state shows that each voice's own history is taken into the
            // batch and written back.
            for (auto& channel : voice.filter.state)
                for (auto& stage : channel)
                    for (auto& value : stage)
                        value = random.nextDouble() - 0.5;

            for (int i = 0; i < count; ++i)
            {
                voice.left.push_back (random.nextFloat() - 0.5f);
                voice.right.push_back (random.nextFloat() - 0.5f);
            }

            for (int g = 0; g < groups; ++g)
            {
                voice.octaves.push_back (std::log2 (30.0 * std::pow (700.0, random.nextDouble())));
                voice.resonance.push_back (0.75f * random.nextFloat());
            }
        }

        // Copied before filtering, so both sets begin with identical audio, state and settings but
        // own separate buffers.
        auto alone = together;
        std::vector<velmo::VoiceFilter::Voice> batch;

        // The batch holds pointers into together, which must not be resized or moved until the
        // filtering is done.
        for (auto& voice : together)
            batch.push_back ({ &voice.filter, voice.left.data(), voice.right.data(), voice.octaves.data(), voice.resonance.data() });

        velmo::VoiceFilter::processGroupsTogether (batch.data(), c.voices, slope.data(), count);

        for (int v = 0; v < c.voices; ++v)
        {
            SCOPED_TRACE (v);
            auto& a = alone[(size_t) v];
            const auto& t = together[(size_t) v];
            a.filter.processGroups (a.left.data(), a.right.data(), slope.data(), count, a.octaves.data(), a.resonance.data());

            // Comparing bytes is stricter than comparing values: it tells -0.0 from 0.0 and leaves
            // no room for a different rounding order.
            EXPECT_EQ (std::memcmp (a.left.data(), t.left.data(), count * sizeof (float)), 0);
            EXPECT_EQ (std::memcmp (a.right.data(), t.right.data(), count * sizeof (float)), 0);
            EXPECT_EQ (std::memcmp (&a.filter.state, &t.filter.state, sizeof (a.filter.state)), 0);
            EXPECT_EQ (std::memcmp (&a.filter.stages, &t.filter.stages, sizeof (a.filter.stages)), 0);
            EXPECT_EQ (std::memcmp (&a.filter.cutoff, &t.filter.cutoff, sizeof (double)), 0);
        }
    }
}
