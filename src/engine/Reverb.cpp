#include "engine/Reverb.h"

#include "engine/ControlMath.h"
#include "engine/RampSkip.h"

#include <algorithm>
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

void Reverb::LowCut::follow (double log2Hz, double rate) noexcept
{
    if (! juce::exactlyEqual (log2Hz, madeFor))
        setCutoff (log2Hz, rate);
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
    sampleRate = controlMath::usableRate (newSampleRate);
    earlyDepth = earlyDepthSeconds * sampleRate;
    lineDepth = lineDepthSeconds * sampleRate;
    for (size_t i = 0; i < lines.size(); ++i)
        modulationStep.set (i, linePhaseRate / sampleRate);
    modulationStep.set (earlyPhasor, earlyPhaseRate / sampleRate);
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

    const auto sizeAllpasses = [this] (Chain& chain, const std::array<double, 4>& ms) {
        for (size_t i = 0; i < chain.size(); ++i)
        {
            chain[i].delay = (int) std::max (1L, std::lround (ms[i] / 1000.0 * sampleRate));
            chain[i].ring.allocate (chain[i].delay);
        }
    };
    sizeAllpasses (leftAllpasses, leftAllpassMs);
    sizeAllpasses (rightAllpasses, rightAllpassMs);

    // The shortest tap anywhere (smallest size, modulation at its low point) bounds a run.
    auto shortestTap = std::min (earlySamplesPerPercent[0] * 25.0 - earlyDepth,
                                 lineSamplesPerPercent[0] * 25.0 - lineDepth);
    for (const auto* chain : { &leftAllpasses, &rightAllpasses })
        for (const auto& allpass : *chain)
            shortestTap = std::min (shortestTap, (double) allpass.delay);
    longestRun = juce::jlimit (1, modulationInterval, (int) shortestTap);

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
        modulation.set (i, (double) i * juce::MathConstants<double>::pi / 4.0);
    }
    dampingStates = {};
    modulation.set (earlyPhasor, 0.0);
    modulationCounter = 0;
    lowCut.s1 = {};
    lowCut.s2 = {};
    peak = 0.0f;
    clear = true;
}

void Reverb::skipSilence (int numSamples) noexcept
{
    peak = 0.0f;
    if (lines[0].ring.frames() <= 1 || numSamples <= 0)
        return;

    for (auto* ramp : { &lowCutRamp, &mixRamp, &dampingRamp })
        skipRamp (*ramp, numSamples);
    lowCut.follow (lowCutRamp.getCurrentValue(), sampleRate);
    for (int i = 0; i < numSamples && predelay.isRunning(); ++i)
        predelay.advance();

    // A size crossfade retargets the line gains when it starts a waiting size, so the two move
    // on together, a sample at a time, while it runs.
    int done = 0;
    for (; done < numSamples && size.isRunning(); ++done)
    {
        for (auto& line : lines)
            line.gain.getNextValue();
        advanceSize();
    }
    for (auto& line : lines)
        skipRamp (line.gain, numSamples - done);

    // The phases step once every modulationInterval samples, counted as process() counts them.
    for (int left = numSamples; left > 0;)
    {
        if (modulationCounter <= 1)
        {
            advancePhases();
            modulationCounter = modulationInterval;
            --left;
        }
        else
        {
            const auto steps = std::min (left, modulationCounter - 1);
            modulationCounter -= steps;
            left -= steps;
        }
    }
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

void Reverb::Phasors::set (size_t lane, double newPhase) noexcept
{
    phase[lane] = newPhase;
    sine[lane] = std::sin (newPhase);
    cosine[lane] = std::cos (newPhase);
}

void Reverb::Phasors::advance (const Phasors& step) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        phase[i] += step.phase[i];
        const auto newSine = sine[i] * step.cosine[i] + cosine[i] * step.sine[i];
        cosine[i] = cosine[i] * step.cosine[i] - sine[i] * step.sine[i];
        sine[i] = newSine;
    }
    for (size_t i = 0; i < count; ++i)
        if (phase[i] >= twoPi)
            set (i, phase[i] - twoPi);
}

void Reverb::advancePhases() noexcept
{
    modulation.advance (modulationStep);
}

void Reverb::stepModulation() noexcept
{
    advancePhases();
    modulate();
}

// Offsets of the taps from the modulation phases, and the tap positions at the current size.
void Reverb::modulate() noexcept
{
    earlyOffset = modulation.sine[earlyPhasor] * earlyDepth;
    for (size_t i = 0; i < lines.size(); ++i)
        lineOffsets[i] = modulation.sine[i] * lineDepth;
    currentTaps = tapsAt (size.current());
}

Reverb::TapSet Reverb::tapsAt (double sizePercent) const noexcept
{
    TapSet taps;
    for (size_t i = 0; i < taps.early.size(); ++i)
    {
        const auto offset = i % 2 == 0 ? earlyOffset : -earlyOffset;
        taps.early[i] = DelayRing::Tap (earlySamplesPerPercent[i] * sizePercent + offset);
    }
    for (size_t i = 0; i < taps.lines.size(); ++i)
        taps.lines[i] = DelayRing::Tap (lineSamplesPerPercent[i] * sizePercent + lineOffsets[i]);
    return taps;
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

// Schroeder allpasses in series over a run: w = x + 0.6 z, y = z - 0.6 w, z the signal delay
// samples ago. Every delay is longer than the run, so a stage reads only what came before it.
void Reverb::diffuse (Chain& chain, std::array<float, modulationInterval>& signal, int length) noexcept
{
    for (auto& allpass : chain)
    {
        std::array<float, modulationInterval> delayed, w;
        allpass.ring.atRun (allpass.delay, delayed.data(), length);
        for (size_t k = 0; k < (size_t) length; ++k)
        {
            w[k] = signal[k] + allpassCoefficient * delayed[k];
            signal[k] = delayed[k] - allpassCoefficient * w[k];
        }
        allpass.ring.writeRun (w.data(), length);
    }
}

// The modulation moves the taps once every 16 samples, and every tap is longer than longestRun, so
// the samples between two modulation steps form a run whose tap values can all be read before the
// run writes anything. A run goes through the serial front end (low cut, pre-delay, early sums,
// diffusion) sample by sample, then through the line network, then writes the lines in one go. A
// size crossfade reads both tap sets over the run and blends them sample by sample; a run ends
// where the crossfade ends or moves on to a waiting size.
float Reverb::process (float* left, float* right, int numSamples) noexcept
{
    peak = 0.0f;
    if (left == nullptr || lines[0].ring.frames() <= 1 || numSamples <= 0)
        return peak;

    clear = false;
    modulate();
    for (int start = 0; start < numSamples;)
    {
        if (modulationCounter <= 1)
        {
            stepModulation();
            modulationCounter = modulationInterval;
        }
        else
        {
            --modulationCounter;
        }
        const auto limit = std::min ({ numSamples - start, modulationCounter, longestRun });
        const auto length = processRun (left + start, right != nullptr ? right + start : nullptr, limit);
        modulationCounter -= length - 1;
        start += length;
    }
    return peak;
}

// Returns the run's length: limit, or less where a size crossfade ends or restarts.
int Reverb::processRun (float* left, float* right, int limit) noexcept
{
    Run run;
    const auto length = size.isRunning() ? fadeRun (run, limit) : limit;
    readTaps (run, length);
    frontEnd (run, left, right, length);
    network (run, left, right, length);
    for (size_t l = 0; l < numLines; ++l)
        lines[l].ring.writeRun (run.feedback[l].data(), length);
    for (int k = 0; k < length; ++k)
        advanceSize();
    return length;
}

// The crossfade's position at each sample of a run, up to limit samples and no further than the
// sample after which the crossfade ends or starts a waiting size (the taps change there).
int Reverb::fadeRun (Run& run, int limit) const noexcept
{
    auto probe = size;
    int length = 0;
    while (length < limit)
    {
        run.fade[(size_t) length++] = (float) probe.getPosition();
        if (probe.advance() || ! probe.isRunning())
            break;
    }
    return length;
}

// One sample on in a size crossfade; the end of one may start the waiting size.
void Reverb::advanceSize() noexcept
{
    if (! size.isRunning())
        return;
    const auto restarted = size.advance();
    if (restarted)
        retargetLineGains (size.next());
    if (restarted || ! size.isRunning())
        currentTaps = tapsAt (size.current());
}

void Reverb::readTaps (Run& run, int length) const noexcept
{
    const auto earlyRing = [this] (size_t tap) -> const DelayRing& { return earlyRings[tap % 2]; };
    if (! size.isRunning())
    {
        for (size_t t = 0; t < numEarly; ++t)
            earlyRing (t).interpolatedRun (currentTaps.early[t], run.early[t].data(), length);
        for (size_t l = 0; l < numLines; ++l)
            lines[l].ring.interpolatedRun (currentTaps.lines[l], run.lines[l].data(), length);
        return;
    }

    // Blended linearly from the taps at the current size to those at the next.
    const auto fadeTaps = tapsAt (size.next());
    const auto blend = [&run, length] (const DelayRing& ring, DelayRing::Tap from, DelayRing::Tap to,
                                       std::array<float, modulationInterval>& out) {
        std::array<float, modulationInterval> target;
        ring.interpolatedRun (from, out.data(), length);
        ring.interpolatedRun (to, target.data(), length);
        for (size_t k = 0; k < (size_t) length; ++k)
            out[k] += run.fade[k] * (target[k] - out[k]);
    };
    for (size_t t = 0; t < numEarly; ++t)
        blend (earlyRing (t), currentTaps.early[t], fadeTaps.early[t], run.early[t]);
    for (size_t l = 0; l < numLines; ++l)
        blend (lines[l].ring, currentTaps.lines[l], fadeTaps.lines[l], run.lines[l]);
}

// Low cut, pre-delay, early reflections and diffusion, sample by sample.
void Reverb::frontEnd (Run& run, const float* left, const float* right, int length) noexcept
{
    for (int i = 0; i < length; ++i)
    {
        const auto k = (size_t) i;
        run.mix[k] = mixRamp.getNextValue();
        run.damping[k] = dampingRamp.getNextValue();
        lowCut.follow (lowCutRamp.getNextValue(), sampleRate);

        const auto inLeft = left[i];
        const auto inRight = right != nullptr ? right[i] : inLeft;
        predelayRings[0].put ((float) lowCut.process (0, inLeft));
        predelayRings[1].put ((float) lowCut.process (1, inRight));
        const auto pL = readPredelay (0);
        const auto pR = readPredelay (1);
        earlyRings[0].put (pL);
        earlyRings[1].put (pR);

        // Even early taps read the left side, odd ones the right.
        double earlyLeft = pL, earlyRight = pR;
        for (size_t t = 0; t < numEarly; t += 2)
            earlyLeft += earlyGain[t] * run.early[t][k];
        for (size_t t = 1; t < numEarly; t += 2)
            earlyRight += earlyGain[t] * run.early[t][k];
        run.earlyLeft[k] = earlyLeft;
        run.earlyRight[k] = earlyRight;

        run.diffused[0][k] = pL;
        run.diffused[1][k] = pR;

        for (auto& ring : predelayRings)
            ring.advance();
        for (auto& ring : earlyRings)
            ring.advance();
        predelay.advance();
    }

    diffuse (leftAllpasses, run.diffused[0], length);
    diffuse (rightAllpasses, run.diffused[1], length);
    for (auto& channel : run.diffused)
        for (size_t k = 0; k < (size_t) length; ++k)
            channel[k] *= 0.5f;
}

// The eight lines: damping, gains and the feedback matrix, then the wet mix into the output.
void Reverb::network (Run& run, float* left, float* right, int length) noexcept
{
    const auto n = (size_t) length;
    std::array<double, numLines> gains;
    auto gainsMoving = false;
    for (size_t l = 0; l < numLines; ++l)
    {
        gains[l] = lines[l].gain.getTargetValue();
        gainsMoving = gainsMoving || lines[l].gain.isSmoothing();
    }

    // Damping: a one-pole low-pass at 4.5 kHz, blended back towards the raw tap by damping. Sample
    // by sample, the eight low-passes side by side.
    for (size_t k = 0; k < n; ++k)
    {
        if (gainsMoving)
            for (size_t l = 0; l < numLines; ++l)
                gains[l] = lines[l].gain.getNextValue();
        for (size_t l = 0; l < numLines; ++l)
        {
            const double tap = run.lines[l][k];
            const auto v = (tap - dampingStates[l]) * dampingCoefficient;
            const auto lowPassed = dampingStates[l] + v;
            dampingStates[l] = lowPassed + v;
            run.fed[l][k] = (lowPassed + run.damping[k] * (tap - lowPassed)) * gains[l];
        }
    }

    // Sums over the lines, in line order, for the whole run.
    std::array<double, modulationInterval> sum {}, wetLeft {}, wetRight {};
    for (size_t l = 0; l < numLines; ++l)
    {
        for (size_t k = 0; k < n; ++k)
        {
            const double tap = run.lines[l][k];
            sum[k] += run.fed[l][k];
            wetLeft[k] += outLeft[l] * tap;
            wetRight[k] += outRight[l] * tap;
        }
    }

    // Householder feedback matrix (lossless): each line takes back its own signal minus a quarter
    // of the sum of all eight, plus the diffused input.
    for (size_t l = 0; l < numLines; ++l)
    {
        const auto& diffused = run.diffused[l % 2]; // even lines take the left input, odd the right
        for (size_t k = 0; k < n; ++k)
            run.feedback[l][k] = (float) (run.fed[l][k] - 0.25 * sum[k] + diffused[k]);
    }

    for (size_t k = 0; k < n; ++k)
    {
        const auto outL = wetEarly * run.earlyLeft[k] + wetLines * wetLeft[k];
        const auto outR = wetEarly * run.earlyRight[k] + wetLines * wetRight[k];
        const auto mix = run.mix[k];
        if (mix > 0.0)
        {
            left[k] = (float) (mix * outL + left[k] * (1.0 - mix));
            if (right != nullptr)
                right[k] = (float) (mix * outR + right[k] * (1.0 - mix));
        }
        peak = std::max (peak, (float) std::abs (outL));
        if (right != nullptr)
            peak = std::max (peak, (float) std::abs (outR));
    }
}
} // namespace velmo
