#include "engine/Reverb.h"

#include "engine/ControlMath.h"

#include <cmath>

namespace velmo
{
namespace
{
// Line lengths in ms at size 100 %, and the signs with which each line reaches the two outputs.
constexpr std::array<double, 8> lineMs { 29.7, 37.1, 41.1, 43.7, 53.9, 61.3, 67.9, 79.3 };
constexpr std::array<double, 8> outLeft { 1, -1, 1, -1, 1, -1, 1, -1 };
constexpr std::array<double, 8> outRight { 1, 1, -1, -1, 1, 1, -1, -1 };

constexpr std::array<double, 7> earlyMs { 4.3, 6.1, 9.7, 12.9, 17.3, 21.1, 26.9 };
constexpr std::array<double, 7> earlyGain { 0.84, 0.74, 0.62, 0.53, 0.45, 0.38, 0.3 };

constexpr std::array<double, 4> leftAllpassMs { 5.68, 4.28, 15.16, 11.12 };
constexpr std::array<double, 4> rightAllpassMs { 6.04, 4.52, 14.68, 11.68 };
constexpr float allpassCoefficient = 0.6f;

constexpr double maxSize = 500.0;          // percent; the memories are sized for it
constexpr double maxPredelaySeconds = 0.25;
constexpr double earlyDepthSeconds = 0.00035;
constexpr double lineDepthSeconds = 0.0002;
constexpr int modulationInterval = 16;     // samples between modulation steps
// Phase advance per modulation step is this / rate, in radians.
constexpr double earlyPhaseRate = 29.958227544632265;
constexpr double linePhaseRate = 2.0106192982974678;

constexpr double rampSeconds = 0.02;
constexpr double lineGainRampSeconds = 0.05;
constexpr double predelayCrossfadeSeconds = 0.05;
constexpr double sizeCrossfadeSeconds = 0.15;
constexpr double dampingHz = 4500.0;
constexpr double lowCutK = juce::MathConstants<double>::sqrt2;
constexpr double wetEarly = 0.59;
constexpr double wetLines = 0.35355339059327373; // 1 / sqrt 8: the eight lines summed at unit power
constexpr double twoPi = juce::MathConstants<double>::twoPi;

double crossfadeStep (double seconds, double rate) noexcept
{
    return 1.0 / std::max (1.0, seconds * rate);
}

// One-pole low-pass coefficient g / (1 + g) for hz.
double onePoleCoefficient (double hz, double rate) noexcept
{
    const auto g = std::tan (juce::MathConstants<double>::pi * hz / rate);
    return g / (1.0 + g);
}
} // namespace

void Reverb::LowCut::setCutoff (double log2Hz, double rate) noexcept
{
    auto hz = std::exp2 (log2Hz);
    if (! std::isfinite (hz))
        hz = 100.0;
    hz = hz < 10.0 ? 10.0 : std::min (hz, 0.45 * rate);
    const auto g = std::tan (juce::MathConstants<double>::pi * hz / rate);
    a1 = 1.0 / ((lowCutK + g) * g + 1.0);
    a2 = a1 * g;
    a3 = a2 * g;
    madeFor = log2Hz;
}

double Reverb::LowCut::process (int channel, double x) noexcept
{
    auto& z1 = s1[(size_t) channel];
    auto& z2 = s2[(size_t) channel];
    const auto d = x - z2;
    const auto band = a1 * z1 + a2 * d;
    const auto low = z2 + a2 * z1 + a3 * d;
    z1 = 2.0 * band - z1;
    z2 = 2.0 * low - z2;
    return x - lowCutK * band - low;
}

void Reverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    earlyDepth = earlyDepthSeconds * sampleRate;
    lineDepth = lineDepthSeconds * sampleRate;
    earlyIncrement = earlyPhaseRate / sampleRate;
    lineIncrement = linePhaseRate / sampleRate;
    for (size_t i = 0; i < lines.size(); ++i)
        lineSamplesPerPercent[i] = lineMs[i] / 1000.0 / 100.0 * sampleRate;
    for (size_t i = 0; i < earlySamplesPerPercent.size(); ++i)
        earlySamplesPerPercent[i] = earlyMs[i] / 1000.0 / 100.0 * sampleRate;

    // Longest tap at the largest size plus the modulation depth, and room for the interpolation.
    const auto frames = [this] (double seconds) { return (int) std::ceil (seconds * sampleRate) + 8; };
    for (auto& ring : predelayRings)
        ring.allocate (frames (maxPredelaySeconds));
    for (auto& ring : earlyRings)
        ring.allocate (frames (earlyMs.back() / 1000.0 * maxSize / 100.0 + earlyDepthSeconds));
    for (auto& line : lines)
        line.ring.allocate (frames (lineMs.back() / 1000.0 * maxSize / 100.0 + lineDepthSeconds));

    const auto sizeAllpasses = [this] (std::array<Allpass, allpassesPerChannel>& chain,
                                       const std::array<double, 4>& ms) {
        for (size_t i = 0; i < chain.size(); ++i)
        {
            chain[i].delay = (int) std::max (1L, std::lround (ms[i] / 1000.0 * sampleRate));
            chain[i].ring.allocate (chain[i].delay + 1);
        }
    };
    sizeAllpasses (leftAllpasses, leftAllpassMs);
    sizeAllpasses (rightAllpasses, rightAllpassMs);

    const auto rampSteps = (int) std::floor (rampSeconds * sampleRate);
    for (auto* ramp : { &lowCutRamp, &mixRamp, &dampingRamp })
        ramp->reset (rampSteps);
    for (auto& line : lines)
        line.gain.reset ((int) std::floor (lineGainRampSeconds * sampleRate));
    dampingCoefficient = onePoleCoefficient (std::min (0.45 * sampleRate, dampingHz), sampleRate);
    predelay.setStep (crossfadeStep (predelayCrossfadeSeconds, sampleRate));
    size.setStep (crossfadeStep (sizeCrossfadeSeconds, sampleRate));

    reset();
    retargetLineGains (size.next());
    jumpToTargets();
}

void Reverb::update (const ReverbControls& controls) noexcept
{
    using namespace controlMath;

    const auto newSize = limit (25.0, maxSize, quantise (finiteOr (controls.size, 81.3), 1.0e3));
    if (size.request (newSize))
        retargetLineGains (newSize);

    const auto newDecay = limit (0.1, 60.0, quantise (finiteOr (controls.decay, 8.6), 1.0e4));
    if (std::abs (newDecay - decaySeconds) > 1.0e-12)
    {
        decaySeconds = newDecay;
        retargetLineGains (size.next());
    }

    dampingRamp.setTargetValue (limit (0.0, 1.0, quantise (controls.damping, 1.0e5)));

    const auto predelayMs = limit (0.0, maxPredelaySeconds * 1000.0, quantise (controls.predelay, 1.0e3));
    const auto predelaySamples = std::lround (predelayMs / 1000.0 * sampleRate);
    predelay.request ((int) juce::jlimit (0L, (long) std::max (0, predelayRings[0].frames() - 2),
                                          predelaySamples));

    const auto lowCutHz = quantise (finiteOr (controls.lowcut, 100.0), 1.0e3);
    lowCutRamp.setTargetValue (std::log2 (limit (10.0, 0.45 * sampleRate, lowCutHz)));

    mixRamp.setTargetValue (limit (0.0, 1.0, quantise (controls.mix, 1.0e4) / 100.0));
}

void Reverb::jumpToTargets() noexcept
{
    for (auto* ramp : { &lowCutRamp, &mixRamp, &dampingRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
    size.finish();
    retargetLineGains (size.next());
    predelay.finish();
    for (auto& line : lines)
        line.gain.setCurrentAndTargetValue (line.gain.getTargetValue());
    lowCut.setCutoff (lowCutRamp.getTargetValue(), sampleRate);
}

void Reverb::reset() noexcept
{
    for (auto* ring : { &predelayRings[0], &predelayRings[1], &earlyRings[0], &earlyRings[1] })
        ring->clear();
    for (auto* chain : { &leftAllpasses, &rightAllpasses })
        for (auto& allpass : *chain)
            allpass.ring.clear();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        lines[i].ring.clear();
        lines[i].dampingState = 0.0;
        lines[i].phase = (double) i * juce::MathConstants<double>::pi / 4.0;
    }
    earlyPhase = 0.0;
    modulationCounter = 0;
    lowCut.s1 = {};
    lowCut.s2 = {};
    peak = 0.0f;
}

// A signal circulating through line i falls by 60 dB in the decay time.
void Reverb::retargetLineGains (double sizePercent) noexcept
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto lineSeconds = lineMs[i] / 1000.0 * sizePercent / 100.0;
        lines[i].gain.setTargetValue (std::pow (10.0, -3.0 * lineSeconds / decaySeconds));
    }
}

void Reverb::stepModulation() noexcept
{
    earlyPhase = std::fmod (earlyPhase + earlyIncrement, twoPi);
    earlyOffset = std::sin (earlyPhase) * earlyDepth;
    for (auto& line : lines)
    {
        line.phase = std::fmod (line.phase + lineIncrement, twoPi);
        line.offset = std::sin (line.phase) * lineDepth;
    }
}

float Reverb::readEarly (int tap, double sizePercent) const noexcept
{
    const auto even = tap % 2 == 0;
    const auto delay = earlySamplesPerPercent[(size_t) tap] * sizePercent + (even ? earlyOffset : -earlyOffset);
    return earlyRings[even ? 0 : 1].interpolated (delay);
}

float Reverb::readPredelay (int channel) const noexcept
{
    const auto& ring = predelayRings[(size_t) channel];
    const auto now = ring.at (predelay.current());
    if (! predelay.isRunning())
        return now;
    const auto theta = predelay.getPosition() * juce::MathConstants<double>::halfPi;
    return (float) (std::cos (theta) * now + std::sin (theta) * ring.at (predelay.next()));
}

// Schroeder allpasses in series: w = x + 0.6 z, y = z - 0.6 w, z the sample delay frames ago.
float Reverb::diffuse (std::array<Allpass, allpassesPerChannel>& chain, float input) noexcept
{
    auto signal = input;
    for (auto& allpass : chain)
    {
        const auto delayed = allpass.ring.at (allpass.delay);
        const auto w = signal + allpassCoefficient * delayed;
        allpass.ring.put (w);
        allpass.ring.advance();
        signal = delayed - allpassCoefficient * w;
    }
    return signal;
}

float Reverb::process (float* left, float* right, int numSamples) noexcept
{
    peak = 0.0f;
    if (left == nullptr || lines[0].ring.frames() <= 1 || numSamples <= 0)
        return peak;

    earlyOffset = std::sin (earlyPhase) * earlyDepth;
    for (auto& line : lines)
        line.offset = std::sin (line.phase) * lineDepth;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto mix = mixRamp.getNextValue();
        const auto damping = dampingRamp.getNextValue();
        const auto lowCutValue = lowCutRamp.getNextValue();
        if (! juce::exactlyEqual (lowCutValue, lowCut.madeFor))
            lowCut.setCutoff (lowCutValue, sampleRate);

        if (modulationCounter <= 1)
        {
            stepModulation();
            modulationCounter = modulationInterval;
        }
        else
        {
            --modulationCounter;
        }

        const auto inLeft = left[i];
        const auto inRight = right != nullptr ? right[i] : inLeft;
        predelayRings[0].put ((float) lowCut.process (0, inLeft));
        predelayRings[1].put ((float) lowCut.process (1, inRight));
        const auto pL = readPredelay (0);
        const auto pR = readPredelay (1);
        earlyRings[0].put (pL);
        earlyRings[1].put (pR);

        // During a size change every tap blends linearly from its old position to its new one.
        const auto sizeFading = size.isRunning();
        const auto sizeMix = (float) size.getPosition();
        const auto sizeNow = size.current();
        const auto sizeNext = size.next();

        std::array<double, 2> early { pL, pR };
        for (int tap = 0; tap < numEarly; ++tap)
        {
            auto value = readEarly (tap, sizeNow);
            if (sizeFading)
                value += sizeMix * (readEarly (tap, sizeNext) - value);
            early[(size_t) (tap % 2)] += earlyGain[(size_t) tap] * value;
        }

        const auto diffusedLeft = 0.5f * diffuse (leftAllpasses, pL);
        const auto diffusedRight = 0.5f * diffuse (rightAllpasses, pR);

        std::array<double, numLines> fed {};
        double sum = 0.0, wetLeft = 0.0, wetRight = 0.0;
        for (size_t l = 0; l < lines.size(); ++l)
        {
            auto& line = lines[l];
            const auto base = lineSamplesPerPercent[l];
            double tap = line.ring.interpolated (base * sizeNow + line.offset);
            if (sizeFading)
                tap += sizeMix * (line.ring.interpolated (base * sizeNext + line.offset) - tap);

            const auto v = (tap - line.dampingState) * dampingCoefficient;
            const auto lowPassed = line.dampingState + v;
            line.dampingState = lowPassed + v;
            fed[l] = (lowPassed + damping * (tap - lowPassed)) * line.gain.getNextValue();
            sum += fed[l];
            wetLeft += outLeft[l] * tap;
            wetRight += outRight[l] * tap;
        }

        // Householder feedback matrix (lossless): each line takes back its own signal minus a quarter
        // of the sum of all eight, plus the diffused input.
        for (size_t l = 0; l < lines.size(); ++l)
        {
            auto& ring = lines[l].ring;
            ring.put ((float) (fed[l] - 0.25 * sum + (l % 2 == 0 ? diffusedLeft : diffusedRight)));
            ring.advance();
        }

        const auto outL = wetEarly * early[0] + wetLines * wetLeft;
        const auto outR = wetEarly * early[1] + wetLines * wetRight;
        if (mix > 0.0)
        {
            left[i] = (float) (mix * outL + left[i] * (1.0 - mix));
            if (right != nullptr)
                right[i] = (float) (mix * outR + right[i] * (1.0 - mix));
        }
        peak = std::max (peak, (float) std::abs (outL));
        if (right != nullptr)
            peak = std::max (peak, (float) std::abs (outR));

        for (auto& ring : predelayRings)
            ring.advance();
        for (auto& ring : earlyRings)
            ring.advance();
        predelay.advance();
        if (size.advance())
            retargetLineGains (size.next());
    }
    return peak;
}
} // namespace velmo
