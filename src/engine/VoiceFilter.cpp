#include "engine/VoiceFilter.h"

#include "engine/SpanChecks.h"
#include "engine/VectorClones.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace velmo
{
namespace
{
constexpr double butterworthDamping = 1.4142135623730951;
constexpr double resonanceRange = 0.75;
constexpr double dampingRange = 1.0642135623730953; // sqrt 2 - 0.35

// One voice's left and right side by side, so both channels run through one vector instruction;
// or four voices' left and right, so that one instruction advances eight recurrences.
using Pair = double __attribute__ ((vector_size (16)));

// Four groups (or four voices) side by side, so their coefficients are worked out together.
// Quads pass only between this file's functions, all inlined into the filter's own, so the
// warning that their calling convention differs without AVX does not concern them: the build
// turns it off for this file alone (the compiler gives it at the end of the file, where no pragma
// can reach it).
using Quad = double __attribute__ ((vector_size (32)));

// Eight lanes as two quads. A vector of eight doubles would be moved through memory lane by lane
// where the processor's vectors hold four; two quads stay in registers.
struct Octet
{
    Quad low, high;

    friend Octet operator+ (const Octet& a, const Octet& b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend Octet operator- (const Octet& a, const Octet& b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend Octet operator* (const Octet& a, const Octet& b) noexcept { return { a.low * b.low, a.high * b.high }; }
};

// Lane i of a vector, or a single value itself.
double lane (double value, int) noexcept { return value; }
double lane (const Pair& v, int i) noexcept { return v[i]; }
double lane (const Quad& v, int i) noexcept { return v[i]; }
double lane (const Octet& v, int i) noexcept { return i < 4 ? v.low[i] : v.high[i - 4]; }

void setLane (Pair& v, int i, double value) noexcept { v[i] = value; }

void setLane (Octet& v, int i, double value) noexcept
{
    if (i < 4)
        v.low[i] = value;
    else
        v.high[i - 4] = value;
}

// One value (T = double) or the same value in every lane.
template <typename T>
T splat (double value) noexcept
{
    if constexpr (std::is_same_v<T, double>)
        return value;
    else if constexpr (std::is_same_v<T, Octet>)
        return { splat<Quad> (value), splat<Quad> (value) };
    else
        return T {} + value;
}

// Sine and cosine of 0 <= x <= 0.45 pi, the range of the prewarped cutoff, from their series
// up to x^15 and x^16 (relative error below 1e-11 there), evaluated in a few independent steps:
// far quicker than the library's tan, which the voices would call 6000 times a second each.
template <typename T>
struct SineCosine
{
    T sine, cosine;

    explicit SineCosine (const T& x) noexcept
    {
        const T x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
        const auto series = [&] (const double (&c)[8])
        {
            return ((c[0] + c[1] * x2) + x4 * (c[2] + c[3] * x2)) + x8 * ((c[4] + c[5] * x2) + x4 * (c[6] + c[7] * x2));
        };

        // (-1)^k / (2k + 1)! and (-1)^k / (2k)!
        constexpr double sineTerms[] = { 1.0, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0,
                                         -1.0 / 39916800.0, 1.0 / 6227020800.0, -1.0 / 1307674368000.0 };
        constexpr double cosineTerms[] = { 1.0, -1.0 / 2.0, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0,
                                           -1.0 / 3628800.0, 1.0 / 479001600.0, -1.0 / 87178291200.0 };
        sine = x * series (sineTerms);
        cosine = series (cosineTerms) + x8 * x8 * (1.0 / 20922789888000.0);
    }
};

template <typename T>
T limited (const T& value, double low, double high) noexcept
{
    return value < low ? splat<T> (low) : value > high ? splat<T> (high) : value;
}

// 2^x of four values (relative error below 1e-15), like the library's exp2 for what the cutoff
// can tell apart: at least 2^1024 (infinite) for x >= 1024 or NaN, at most 2^-1022 for
// x <= -1022. x = n + f with n a whole number and |f| <= 1/2; 2^f from the series of e^(f ln 2)
// up to f^12, and n added to its exponent.
Quad power2 (const Quad& x) noexcept
{
    using Bits = long long __attribute__ ((vector_size (32)));
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: the sum keeps only whole numbers
    const Quad within = limited (x, -1022.0, 1023.0);
    const Quad shifted = within + roundingShift;
    const Quad f = within - (shifted - roundingShift);

    // (ln 2)^k / k!
    constexpr double c[] = { 1.0, 0.6931471805599453, 0.2402265069591007, 0.055504108664821576,
                             0.009618129107628477, 0.0013333558146428441, 0.00015403530393381606,
                             1.5252733804059838e-05, 1.3215486790144305e-06, 1.0178086009239696e-07,
                             7.054911620801121e-09, 4.44553827187081e-10, 2.5678435993488196e-11 };
    const Quad f2 = f * f, f4 = f2 * f2, f8 = f4 * f4;
    const Quad fraction = ((c[0] + c[1] * f) + f2 * (c[2] + c[3] * f)) + f4 * ((c[4] + c[5] * f) + f2 * (c[6] + c[7] * f))
                          + f8 * ((c[8] + c[9] * f) + f2 * (c[10] + c[11] * f) + f4 * c[12]);
    const Bits exponent = ((Bits) shifted - (Bits) splat<Quad> (roundingShift)) << 52;
    const Quad power = (Quad) ((Bits) fraction + exponent);
    return x < 1024.0 ? power : splat<Quad> (std::numeric_limits<double>::infinity());
}

// A stage's coefficients (as VoiceFilter::Coefficients) of one group or of four.
template <typename T>
struct StageValues
{
    T a1, a2, a3, k;
};

// The stage's coefficients for g = tan (pi cutoff / rate) = s / c, written without g:
// a1 = 1 / (1 + g (g + k)) = c^2 / D, a2 = g a1 = s c / D, a3 = g a2 = s^2 / D, with
// D = c^2 + s^2 + k s c.
template <typename T>
StageValues<T> stageValues (const SineCosine<T>& sc, const T& k) noexcept
{
    const T s = sc.sine, c = sc.cosine;
    const T scale = 1.0 / (c * c + s * (s + k * c));
    return { c * c * scale, s * c * scale, s * s * scale, k };
}

// The cutoff within its range and both stages' coefficients, of one group or of four.
template <typename T>
struct Tuning
{
    T cutoff;
    StageValues<T> first, second;

    Tuning() = default;

    Tuning (const T& hz, const T& resonance, double sampleRate) noexcept
        : cutoff (limited (hz - hz <= 0.0 ? hz : splat<T> (20.0), 20.0, 0.45 * sampleRate)) // hz - hz is NaN unless hz is finite
    {
        const SineCosine<T> prewarped (cutoff * (juce::MathConstants<double>::pi / sampleRate));
        first = stageValues (prewarped, butterworthDamping - limited (resonance, 0.0, resonanceRange) * (dampingRange / resonanceRange));
        second = stageValues (prewarped, splat<T> (butterworthDamping));
    }
};

// One stage's trapezoidal state-variable step: d = x - s2, band = a1 s1 + a2 d,
// low = s2 + a2 s1 + a3 d, s1 <- 2 band - s1, s2 <- 2 low - s2, with the two state updates
// expanded so that each waits on only one fused multiply-add after d: that chain from one
// sample to the next is what bounds the speed of the loop.
template <typename T>
struct StageSteps
{
    T a2, a3, twoA1Less1, twoA2, twoA3;
};

template <typename T>
StageSteps<T> stageSteps (const StageValues<T>& c) noexcept
{
    return { c.a2, c.a3, 2.0 * c.a1 - 1.0, 2.0 * c.a2, 2.0 * c.a3 };
}

template <typename T>
struct GroupSteps
{
    StageSteps<T> first, second;
};

// Group i's steps (lanes = groups) in both channels of one voice.
GroupSteps<Pair> voiceLanes (const GroupSteps<Quad>& q, int i) noexcept
{
    const auto stage = [i] (const StageSteps<Quad>& s) -> StageSteps<Pair>
    {
        const auto both = [i] (const Quad& v) { return splat<Pair> (v[i]); };
        return { both (s.a2), both (s.a3), both (s.twoA1Less1), both (s.twoA2), both (s.twoA3) };
    };
    return { stage (q.first), stage (q.second) };
}

// Four voices' steps (lanes = voices), each in both channels of its voice.
GroupSteps<Octet> voicesLanes (const GroupSteps<Quad>& q) noexcept
{
    const auto stage = [] (const StageSteps<Quad>& s) -> StageSteps<Octet>
    {
        const auto both = [] (const Quad& v)
        { return Octet { __builtin_shufflevector (v, v, 0, 0, 1, 1), __builtin_shufflevector (v, v, 2, 2, 3, 3) }; };
        return { both (s.a2), both (s.a3), both (s.twoA1Less1), both (s.twoA2), both (s.twoA3) };
    };
    return { stage (q.first), stage (q.second) };
}

// Makes the tuning in lane i the filter's cutoff and coefficients.
template <typename T>
void keep (VoiceFilter& filter, const Tuning<T>& tuning, int i) noexcept
{
    const auto coefficients = [i] (const StageValues<T>& v) -> VoiceFilter::Coefficients
    { return { lane (v.a1, i), lane (v.a2, i), lane (v.a3, i), lane (v.k, i) }; };

    filter.cutoff = lane (tuning.cutoff, i);
    filter.stages = { coefficients (tuning.first), coefficients (tuning.second) };
}

// One stage's state, of every channel in the vector.
template <typename V>
struct StageState
{
    V s1, s2;

    // Returns the low-pass output.
    V step (const StageSteps<V>& c, const V& x) noexcept
    {
        const V d = x - s2;
        const V low = (s2 + c.a2 * s1) + c.a3 * d;
        const V next2 = (s2 + c.twoA2 * s1) + c.twoA3 * d;
        // Of two products added, the compiler fuses the addition into the product it meets
        // first; d's comes first, so the product with s1 is ready before d is, sparing the chain
        // through d a multiply. Written as two statements, the order holds whatever the vector
        // type, so every vector of filters rounds alike.
        const V dProduct = c.twoA2 * d;
        const V s1Product = c.twoA1Less1 * s1;
        s1 = dProduct + s1Product;
        s2 = next2;
        return low;
    }
};

// Filters' state, held in registers while they run: filter f's left and right in lanes 2f and
// 2f + 1.
template <typename V>
struct Stages
{
    static constexpr int lanes = (int) (sizeof (V) / sizeof (double));

    StageState<V> first, second;

    template <typename FilterAt>
    explicit Stages (FilterAt&& filterAt) noexcept
    {
        for (int i = 0; i < lanes; ++i)
        {
            const auto& state = filterAt (i / 2).state[(size_t) i % 2];
            setLane (first.s1, i, state[0][0]);
            setLane (first.s2, i, state[0][1]);
            setLane (second.s1, i, state[1][0]);
            setLane (second.s2, i, state[1][1]);
        }
    }

    // Into the first `filters` filters.
    template <typename FilterAt>
    void saveTo (FilterAt&& filterAt, int filters) const noexcept
    {
        for (int i = 0; i < 2 * filters; ++i)
            filterAt (i / 2).state[(size_t) i % 2] = { { { lane (first.s1, i), lane (first.s2, i) },
                                                         { lane (second.s1, i), lane (second.s2, i) } } };
    }
};

// Where the filters' samples come from and go to: one voice's left and right, or four voices'.
// Both take `block` samples at a time where a group holds that many more.
struct OneVoice
{
    static constexpr int block = 1;

    float* left;
    float* right;

    void load (int i, Pair (&x)[block]) const noexcept { x[0] = Pair { left[i], right[i] }; }

    void store (int i, const Pair (&out)[block]) const noexcept
    {
        left[i] = (float) out[0][0];
        right[i] = (float) out[0][1];
    }
};

// Four samples of each channel are read and written as whole vectors and turned around between
// channels and samples in float vectors: far fewer loads and stores than a sample at a time.
struct FourVoices
{
    static constexpr int block = 4;
    using Floats = float __attribute__ ((vector_size (16)));

    std::array<float*, 4> left, right;

    void load (int i, Octet (&x)[block]) const noexcept
    {
        Floats low[block], high[block];
        transpose (i, 0, low);
        transpose (i, 2, high);

        for (int k = 0; k < block; ++k)
            x[k] = { __builtin_convertvector (low[k], Quad), __builtin_convertvector (high[k], Quad) };
    }

    void store (int i, const Octet (&out)[block]) const noexcept
    {
        Floats low[block], high[block];

        for (int k = 0; k < block; ++k)
        {
            low[k] = __builtin_convertvector (out[k].low, Floats);
            high[k] = __builtin_convertvector (out[k].high, Floats);
        }

        transposeBack (i, 0, low);
        transposeBack (i, 2, high);
    }

private:
    static Floats at (const float* channel) noexcept
    {
        Floats v;
        std::memcpy (&v, channel, sizeof (v));
        return v;
    }

    // Samples i .. i + 3 of voices v and v + 1: out[k] = { left v, right v, left v + 1, right v + 1 } at i + k.
    void transpose (int i, size_t v, Floats (&out)[block]) const noexcept
    {
        const Floats a = at (left[v] + i), b = at (right[v] + i), c = at (left[v + 1] + i), d = at (right[v + 1] + i);
        const Floats ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
        const Floats cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
        out[0] = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
        out[1] = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
        out[2] = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
        out[3] = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
    }

    void transposeBack (int i, size_t v, const Floats (&in)[block]) const noexcept
    {
        const Floats ab01 = __builtin_shufflevector (in[0], in[1], 0, 1, 4, 5), cd01 = __builtin_shufflevector (in[0], in[1], 2, 3, 6, 7);
        const Floats ab23 = __builtin_shufflevector (in[2], in[3], 0, 1, 4, 5), cd23 = __builtin_shufflevector (in[2], in[3], 2, 3, 6, 7);
        const Floats a = __builtin_shufflevector (ab01, ab23, 0, 2, 4, 6), b = __builtin_shufflevector (ab01, ab23, 1, 3, 5, 7);
        const Floats c = __builtin_shufflevector (cd01, cd23, 0, 2, 4, 6), d = __builtin_shufflevector (cd01, cd23, 1, 3, 5, 7);
        std::memcpy (left[v] + i, &a, sizeof (a));
        std::memcpy (right[v] + i, &b, sizeof (b));
        std::memcpy (left[v + 1] + i, &c, sizeof (c));
        std::memcpy (right[v + 1] + i, &d, sizeof (d));
    }

public:
    // A single sample, where fewer than a block are left.
    void load (int i, Octet (&x)[1]) const noexcept
    {
        const Floats low { left[0][i], right[0][i], left[1][i], right[1][i] };
        const Floats high { left[2][i], right[2][i], left[3][i], right[3][i] };
        x[0] = { __builtin_convertvector (low, Quad), __builtin_convertvector (high, Quad) };
    }

    void store (int i, const Octet (&out)[1]) const noexcept
    {
        const Floats low = __builtin_convertvector (out[0].low, Floats), high = __builtin_convertvector (out[0].high, Floats);

        for (size_t v = 0; v < 2; ++v)
        {
            left[v][i] = low[2 * v];
            right[v][i] = low[2 * v + 1];
            left[v + 2][i] = high[2 * v];
            right[v + 2][i] = high[2 * v + 1];
        }
    }
};

// How the output takes the two stages over a run of samples: blended by each sample's slope, or,
// where the slope stays at one end of its range, the first stage alone (12 dB/octave) or both in
// series (24 dB/octave), which spares the blend; at the 24 dB end that differs from blending
// with a slope of 1 by no more than the last bit of a double.
enum class Output
{
    bySlope,
    firstStage,
    bothStages
};

// Samples i .. i + n - 1 (n the block's length) through both stages.
template <Output output, typename V, typename Samples, size_t n>
[[gnu::always_inline]] inline void filterBlock (Stages<V>& stages, const GroupSteps<V>& steps, const Samples& samples,
                                                const float* slope, int i, V (&block)[n]) noexcept
{
    samples.load (i, block);

    for (size_t k = 0; k < n; ++k)
    {
        const V out1 = stages.first.step (steps.first, block[k]);
        const V out2 = stages.second.step (steps.second, out1);
        block[k] = output == Output::firstStage   ? out1
                   : output == Output::bothStages ? out2
                                                  : out1 + (out2 - out1) * splat<V> (slope[(size_t) i + k]);
    }

    samples.store (i, block);
}

// Runs both stages over samples first .. first + count - 1 in groups of VoiceFilter::groupLength,
// group g with the steps stepsFor (g). Both stages always run, so that a later change of slope
// finds the second stage where it would have been.
template <Output output, typename V, typename Samples, typename StepsFor>
void filterGroupsTaking (Stages<V>& state, const Samples& samples, const float* slope, int first, int count,
                         StepsFor&& stepsFor) noexcept
{
    // A copy whose address nothing takes stays in registers.
    auto stages = state;

    for (int start = first, group = 0; start < first + count; start += VoiceFilter::groupLength, ++group)
    {
        const GroupSteps<V>& steps = stepsFor (group);
        const int end = std::min (first + count, start + VoiceFilter::groupLength);
        int i = start;

        for (V block[Samples::block]; i + Samples::block <= end; i += Samples::block)
            filterBlock<output> (stages, steps, samples, slope, i, block);

        for (V single[1]; i < end; ++i)
            filterBlock<output> (stages, steps, samples, slope, i, single);
    }

    state = stages;
}

template <typename V, typename Samples, typename StepsFor>
void filterGroups (Stages<V>& stages, const Samples& samples, const float* slope, int first, int count,
                   StepsFor&& stepsFor) noexcept
{
    if (allEqual (slope + first, count, 1.0f))
        filterGroupsTaking<Output::bothStages> (stages, samples, slope, first, count, stepsFor);
    else if (allEqual (slope + first, count, 0.0f))
        filterGroupsTaking<Output::firstStage> (stages, samples, slope, first, count, stepsFor);
    else
        filterGroupsTaking<Output::bySlope> (stages, samples, slope, first, count, stepsFor);
}

// Filters count samples in runs of four groups. The tunings of a run's groups are independent of
// each other and of the filters' state, so a few vector instructions work them out together, and
// the next run's are worked out before the current one is filtered: their long chain of
// dependent steps then overlaps with the filter's own chain instead of holding up its start.
// fill (start, tunings) works out the tunings for the run from sample start; filterRun (start,
// samples, tunings) filters it; keepLast (tunings, group) keeps the last group's values.
constexpr int samplesAtOnce = 4 * VoiceFilter::groupLength;

template <typename Tunings, typename Fill, typename FilterRun, typename KeepLast>
void inRuns (int count, Fill&& fill, FilterRun&& filterRun, KeepLast&& keepLast) noexcept
{
    Tunings tunings[2]; // the current run's and the next one's, in turn
    fill (0, tunings[0]);

    for (int start = 0, current = 0; start < count; start += samplesAtOnce, current ^= 1)
    {
        const int samples = std::min (samplesAtOnce, count - start);

        if (start + samples < count)
            fill (start + samples, tunings[current ^ 1]);

        filterRun (start, samples, tunings[current]);

        if (start + samples == count)
            keepLast (tunings[current], (samples - 1) / VoiceFilter::groupLength);
    }
}
} // namespace

void VoiceFilter::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    clearState();
    setCutoff (cutoff, 0.0);
}

void VoiceFilter::setCutoff (double hz, double resonance) noexcept
{
    keep (*this, Tuning<double> (hz, resonance, sampleRate), 0);
}

void VoiceFilter::clearState() noexcept
{
    state = {};
}

void VoiceFilter::clearIfNotFinite() noexcept
{
    for (auto& channel : state)
        for (auto& stage : channel)
            for (double v : stage)
                if (! std::isfinite (v))
                {
                    clearState();
                    return;
                }
}

VELMO_VECTOR_CLONES [[gnu::flatten]]
void VoiceFilter::process (float* left, float* right, const float* slope, int count) noexcept
{
    const auto stepsOf = [] (const Coefficients& c)
    {
        const auto steps = stageSteps (StageValues<double> { c.a1, c.a2, c.a3, c.k });
        return StageSteps<Pair> { splat<Pair> (steps.a2), splat<Pair> (steps.a3), splat<Pair> (steps.twoA1Less1),
                                  splat<Pair> (steps.twoA2), splat<Pair> (steps.twoA3) };
    };
    const GroupSteps<Pair> steps { stepsOf (stages[0]), stepsOf (stages[1]) };
    const auto self = [this] (int) -> VoiceFilter& { return *this; };
    Stages<Pair> running (self);
    filterGroups (running, OneVoice { left, right }, slope, 0, count, [&] (int) { return steps; });
    running.saveTo (self, 1);
}

VELMO_VECTOR_CLONES [[gnu::flatten]]
void VoiceFilter::processGroups (float* left, float* right, const float* slope, int count,
                                 const double* cutoffOctaves, const float* resonance) noexcept
{
    if (count <= 0)
        return;

    // Lanes hold groups: the four groups of a run from sample start.
    const auto fill = [&] (int start, Tuning<Quad>& tuning)
    {
        const int firstGroup = start / groupLength;
        const int lastGroup = (std::min (start + samplesAtOnce, count) - 1) / groupLength;
        Quad octaves, resonances;

        for (int i = 0; i < 4; ++i)
        {
            const int group = std::min (firstGroup + i, lastGroup);
            octaves[i] = cutoffOctaves[group];
            resonances[i] = resonance[group];
        }

        tuning = Tuning<Quad> (power2 (octaves), resonances, sampleRate);
    };

    const auto self = [this] (int) -> VoiceFilter& { return *this; };
    Stages<Pair> running (self);

    inRuns<Tuning<Quad>> (
        count, fill,
        [&] (int start, int samples, const Tuning<Quad>& tuning)
        {
            const GroupSteps<Quad> steps { stageSteps (tuning.first), stageSteps (tuning.second) };
            filterGroups (running, OneVoice { left, right }, slope, start, samples,
                          [&] (int group) { return voiceLanes (steps, group); });
        },
        [&] (const Tuning<Quad>& tuning, int group) { keep (*this, tuning, group); });

    running.saveTo (self, 1);
}

VELMO_VECTOR_CLONES [[gnu::flatten]]
void VoiceFilter::processGroupsTogether (const Voice* voices, int numVoices, const float* slope, int count) noexcept
{
    jassert (numVoices <= batchSize);

    if (count <= 0 || numVoices <= 0)
        return;

    const double rate = voices[0].filter->sampleRate;

    for (int v = 1; v < numVoices; ++v)
    {
        if (! juce::exactlyEqual (voices[v].filter->sampleRate, rate))
        {
            for (int w = 0; w < numVoices; ++w)
                voices[w].filter->processGroups (voices[w].left, voices[w].right, slope, count, voices[w].cutoffOctaves,
                                                 voices[w].resonance);
            return;
        }
    }

    // Lanes hold voices. Lanes past the last voice repeat it: they compute its values once more
    // and store the very same values over them, and their state is not kept.
    const auto voiceAt = [&] (int lane) -> const Voice& { return voices[std::min (lane, numVoices - 1)]; };
    const auto filterAt = [&] (int lane) -> VoiceFilter& { return *voiceAt (lane).filter; };
    FourVoices samples {};

    for (int lane = 0; lane < batchSize; ++lane)
    {
        samples.left[(size_t) lane] = voiceAt (lane).left;
        samples.right[(size_t) lane] = voiceAt (lane).right;
    }

    // The four groups of a run, each for the four voices, and their steps.
    struct RunTunings
    {
        std::array<Tuning<Quad>, 4> tunings;
        std::array<GroupSteps<Octet>, 4> steps;
    };

    const auto fill = [&] (int start, RunTunings& run)
    {
        const int firstGroup = start / groupLength;
        const int lastGroup = (std::min (start + samplesAtOnce, count) - 1) / groupLength;

        for (int group = firstGroup; group <= lastGroup; ++group)
        {
            Quad octaves, resonances;

            for (int lane = 0; lane < batchSize; ++lane)
            {
                octaves[lane] = voiceAt (lane).cutoffOctaves[group];
                resonances[lane] = voiceAt (lane).resonance[group];
            }

            const auto i = (size_t) (group - firstGroup);
            run.tunings[i] = Tuning<Quad> (power2 (octaves), resonances, rate);
            run.steps[i] = voicesLanes (GroupSteps<Quad> { stageSteps (run.tunings[i].first), stageSteps (run.tunings[i].second) });
        }
    };

    Stages<Octet> running (filterAt);

    inRuns<RunTunings> (
        count, fill,
        [&] (int start, int runSamples, const RunTunings& run)
        {
            filterGroups (running, samples, slope, start, runSamples,
                          [&] (int group) -> const GroupSteps<Octet>& { return run.steps[(size_t) group]; });
        },
        [&] (const RunTunings& run, int group)
        {
            for (int v = 0; v < numVoices; ++v)
                keep (*voices[v].filter, run.tunings[(size_t) group], v);
        });

    running.saveTo (filterAt, numVoices);
}
} // namespace velmo
