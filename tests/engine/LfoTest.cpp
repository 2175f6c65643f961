#include "engine/Lfo.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

using velmo::Lfo;
using velmo::LfoSettings;

namespace
{
constexpr double rate48k = 48000.0;

double sineAt (double p) { return std::sin (2.0 * std::numbers::pi * p); }

double triangleAt (double p)
{
    if (p < 0.25)
        return 4.0 * p;
    if (p < 0.75)
        return 2.0 - 4.0 * p;
    return 4.0 * p - 4.0;
}

void advance (Lfo& lfo, int samples)
{
    for (int i = 0; i < samples; ++i)
        lfo.next();
}

LfoSettings synced (double tempo, int division)
{
    LfoSettings s;
    s.sync = true;
    s.tempo = tempo;
    s.division = division;
    return s;
}

LfoSettings playingAt (double position, int division = 5)
{
    auto s = synced (120.0, division);
    s.hostPlaying = true;
    s.hasPosition = true;
    s.position = position;
    return s;
}
} // namespace

// The rate is read back from how far the phase moves in 50 ms, well below one cycle at 10 Hz.
TEST (Lfo, RateFromSettings)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        LfoSettings settings;
        double hz;
    };

    auto freeAt = [] (double hz) { LfoSettings s; s.rate = hz; return s; };
    auto stopped = playingAt (3.3);
    stopped.hostPlaying = false;

    const Case cases[] {
        { "free 0.25 Hz", freeAt (0.25), 0.25 },
        { "free 10 Hz", freeAt (10.0), 10.0 },
        { "120 bpm 1/4", synced (120.0, 5), 2.0 },
        { "120 bpm 8/1", synced (120.0, 13), 1.0 / 16.0 },
        { "90 bpm 1/8T", synced (90.0, 1), 4.5 },
        { "tempo 0 counts as 120", synced (0.0, 5), 2.0 },
        { "tempo NaN counts as 120", synced (nan, 5), 2.0 },
        { "division below the table", synced (120.0, -3), 8.0 },
        { "division above the table", synced (120.0, 99), 1.0 / 16.0 },
        { "synced, host stopped: free at the synced rate", stopped, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lfo lfo;
        lfo.prepare (rate48k, false);
        lfo.update (c.settings);
        advance (lfo, 2400);
        EXPECT_NEAR (lfo.getPhase(), c.hz * 0.05, 1e-9);
    }
}

TEST (Lfo, UnusableRateKeepsTheIncrement)
{
    for (const double bad : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (bad);
        Lfo lfo;
        lfo.prepare (rate48k, false);
        LfoSettings s;
        s.rate = 4.0;
        lfo.update (s);
        s.rate = bad;
        lfo.update (s);
        advance (lfo, 2400);
        EXPECT_NEAR (lfo.getPhase(), 0.2, 1e-9);
    }
}

TEST (Lfo, DefaultsAndPrepare)
{
    Lfo lfo; // 48 kHz, 0.25 Hz, sine, before any prepare
    EXPECT_DOUBLE_EQ (lfo.next(), 0.0);
    advance (lfo, 47999);
    EXPECT_NEAR (lfo.getPhase(), 0.25, 1e-9);
    EXPECT_NEAR (lfo.getValue(), sineAt (0.25 - 0.25 / 48000.0), 1e-9);

    // A prepare clears phase and value but keeps the increment until the next update.
    lfo.prepare (96000.0, true);
    EXPECT_DOUBLE_EQ (lfo.getPhase(), 0.0);
    EXPECT_DOUBLE_EQ (lfo.getValue(), 0.0);
    advance (lfo, 9600);
    EXPECT_NEAR (lfo.getPhase(), 0.25 / 48000.0 * 9600.0, 1e-12);

    // A rate that is not above 0 is taken as 48 kHz.
    Lfo fallback;
    fallback.prepare (0.0, false);
    LfoSettings s;
    s.rate = 1.0;
    fallback.update (s);
    advance (fallback, 4800);
    EXPECT_NEAR (fallback.getPhase(), 0.1, 1e-9);
}

TEST (Lfo, ShapesAndTheirBlend)
{
    // Prepared as a triangle: no blend after a prepare.
    Lfo triangle;
    triangle.prepare (rate48k, true);
    LfoSettings s;
    s.rate = 1.0;
    s.shape = 1;
    triangle.update (s);
    for (int i = 0; i < 48000; ++i)
    {
        const auto p = triangle.getPhase();
        ASSERT_NEAR (triangle.next(), triangleAt (p), 1e-12) << "sample " << i;
    }

    // Sine to triangle: 960 samples of blend at 48 kHz, then the pure triangle.
    Lfo lfo;
    lfo.prepare (rate48k, false);
    s.shape = 0;
    lfo.update (s);
    advance (lfo, 6000); // phase 0.125: sine and triangle differ there
    s.shape = 1;
    lfo.update (s);

    for (int i = 0; i <= 960; ++i)
    {
        const auto p = lfo.getPhase();
        const auto v = lfo.next();
        const auto morph = i / 960.0;
        EXPECT_NEAR (v, (1.0 - morph) * sineAt (p) + morph * triangleAt (p), 1e-9) << "sample " << i;
    }
    for (int i = 0; i < 2000; ++i)
    {
        const auto p = lfo.getPhase();
        ASSERT_NEAR (lfo.next(), triangleAt (p), 1e-12);
    }
}

// Synced while the host plays: the phase is placed on the host's position at every update.
TEST (Lfo, FollowsTheHostPosition)
{
    struct Case
    {
        const char* name;
        double position; // quarter notes
        int division;
        double phase;
    };

    const Case cases[] {
        { "1/4 at 2.25 quarters", 2.25, 5, 0.25 },
        { "1/1 at 5 quarters", 5.0, 10, 0.25 },
        { "8/1 at 40 quarters", 40.0, 13, 0.25 },
        { "negative position wraps upward", -0.25, 5, 0.75 },
        { "1/16 at 0.125 quarters", 0.125, 0, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lfo lfo;
        lfo.prepare (rate48k, false);
        lfo.update (playingAt (c.position, c.division));
        EXPECT_NEAR (lfo.getPhase(), c.phase, 1e-12);
    }

    // Without a running host and a usable position the phase is left alone.
    auto stopped = playingAt (1.25);
    stopped.hostPlaying = false;
    auto noPosition = playingAt (1.25);
    noPosition.hasPosition = false;
    auto free = playingAt (1.25);
    free.sync = false;
    for (const auto& s : { stopped, noPosition, free, playingAt (std::numeric_limits<double>::quiet_NaN()) })
    {
        Lfo lfo;
        lfo.prepare (rate48k, false);
        lfo.update (s);
        EXPECT_DOUBLE_EQ (lfo.getPhase(), 0.0);
    }
}

// A relocation above 1e-4 cycles continues from the value heard and fades the step out over
// 20 ms; a smaller difference is taken at once.
TEST (Lfo, PhaseJumpsAreBlended)
{
    struct Case
    {
        const char* name;
        double jump; // cycles
        bool blended;
    };

    const Case cases[] {
        { "half a cycle", 0.5, true },
        { "just above the threshold", 1.5e-4, true },
        { "just below the threshold", 0.5e-4, false },
        { "a whole cycle is no jump", 1.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lfo lfo;
        lfo.prepare (rate48k, false);
        lfo.update (playingAt (0.0)); // 1/4 at 120 bpm: 2 Hz, one cycle per quarter note
        advance (lfo, 1200);          // phase 0.05, exactly where the host is after 25 ms

        const auto before = lfo.getPhase();
        const auto heard = sineAt (before);
        lfo.update (playingAt (before + c.jump));
        const auto target = lfo.getPhase();
        EXPECT_NEAR (target, std::fmod (before + c.jump, 1.0), 1e-12);

        EXPECT_NEAR (lfo.next(), c.blended ? heard : sineAt (target), 1e-12);

        // The last blended sample still carries 1/960 of the step; after 20 ms the plain sine
        // at the host's phase is back.
        advance (lfo, 958);
        auto p = lfo.getPhase();
        const auto last = lfo.next();
        EXPECT_EQ (std::abs (last - sineAt (p)) > 1e-7, c.blended);
        p = lfo.getPhase();
        EXPECT_NEAR (lfo.next(), sineAt (p), 1e-12);
    }

    // The weight of the step falls linearly: half of it is left after 10 ms.
    Lfo lfo;
    lfo.prepare (rate48k, false);
    lfo.update (playingAt (0.75)); // from sine 0 at phase 0 to -1: a step of 1
    advance (lfo, 480);
    auto p = lfo.getPhase();
    EXPECT_NEAR (lfo.next(), sineAt (p) + 0.5, 1e-9);

    // A second jump during the blend continues from the blended value heard.
    p = lfo.getPhase();
    lfo.update (playingAt (0.3));
    EXPECT_NEAR (lfo.next(), sineAt (p) + (1.0 - 481.0 / 960.0), 1e-9);
}

TEST (Lfo, ValuesStayInRange)
{
    Lfo lfo;
    lfo.prepare (rate48k, false);
    auto s = playingAt (0.0);
    for (int block = 0; block < 200; ++block)
    {
        // A host that jumps around every block, with the shape switching back and forth.
        s.position = block * 0.37;
        s.shape = (block / 7) % 2;
        lfo.update (s);
        for (int i = 0; i < 256; ++i)
        {
            const auto v = lfo.next();
            ASSERT_TRUE (v >= -1.0 && v <= 1.0) << v;
            ASSERT_TRUE (lfo.getPhase() >= 0.0 && lfo.getPhase() < 1.0);
        }
    }
}

TEST (Lfo, AllocatesNothing)
{
    Lfo lfo;
    AllocationGuard guard;
    lfo.prepare (44100.0, false);
    lfo.update (playingAt (3.7, 8));
    advance (lfo, 4096);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.frees(), 0u);
}

TEST (LfoCell, PacksPhaseLowAndValueHigh)
{
    const auto word = velmo::packLfoCell (0.25, -0.5);
    EXPECT_EQ ((uint32_t) word, std::bit_cast<uint32_t> (0.25f));
    EXPECT_EQ ((uint32_t) (word >> 32), std::bit_cast<uint32_t> (-0.5f));

    const auto cell = velmo::unpackLfoCell (word);
    EXPECT_FLOAT_EQ (cell.phase, 0.25f);
    EXPECT_FLOAT_EQ (cell.value, -0.5f);

    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ (velmo::packLfoCell (nan, inf), 0u);
    const auto tooLarge = velmo::unpackLfoCell (velmo::packLfoCell (0.5, 1e300));
    EXPECT_FLOAT_EQ (tooLarge.phase, 0.5f);
    EXPECT_FLOAT_EQ (tooLarge.value, 0.0f);
}
