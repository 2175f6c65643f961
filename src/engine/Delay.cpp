/*
 * Runs a two-channel echo on a circular buffer. update() turns the raw controls into a delay in
 * samples and ramp targets; process() then steps the ramps and the tap once per sample, reads the
 * ring, and writes the filtered, scaled repeat back with the input. prepare() comes first, since
 * it sets the rate and ring length the rest compute with. The write index, tap and ramps carry
 * over between blocks, and skipSilence() moves them on while the ring is silent.
 */
#include "engine/Delay.h"

#include "engine/ControlMath.h"
#include "engine/RampSkip.h"

#include <cmath>
#include <cstdint>

namespace velmo
{
namespace
{
// Beats per repeat of the note divisions "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
// "1/4T", "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1/1".
constexpr std::array<double, 14> beats { 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 3.0 / 8.0, 1.0 / 3.0,
                                         1.0 / 2.0, 3.0 / 4.0, 2.0 / 3.0, 1.0, 3.0 / 2.0,
                                         4.0 / 3.0, 2.0, 3.0, 4.0 };

constexpr double fallbackSeconds = 0.375;
constexpr double maxFeedback = 0.85;
constexpr double rampSeconds = 0.02;
constexpr double crossfadeSeconds = 0.05;

double syncedSeconds (float division, double tempo) noexcept
{
    if (! std::isfinite (division))
        return fallbackSeconds;
    const auto index = (size_t) controlMath::limit (0.0, (double) beats.size() - 1.0,
                                                    std::round ((double) division));
    // Index 6 (1/8D) at 120 beats per minute gives 0.75 x 60 / 120 = 0.375 s.
    return beats[index] * 60.0 / tempo;
}
} // namespace

double Delay::timeSeconds (const DelayControls& controls) noexcept
{
    const auto seconds = controls.sync >= 0.5f ? syncedSeconds (controls.division, controls.tempo)
                                               : (double) controls.timeMs / 1000.0;
    // The fallback is applied before the clamp, which cannot mend a not-a-number. 1/1 at 20 beats
    // per minute would be 12 s and is held to 8.
    return juce::jlimit (0.001, maxSeconds, controlMath::finiteOr (seconds, fallbackSeconds));
}

void Delay::prepare (double newSampleRate)
{
    sampleRate = controlMath::usableRate (newSampleRate);
    // At 48 kHz this is 384002 frames. The longest delay, 384000, stays below the ring length, so
    // its read never lands on the frame about to be written.
    bufferLength = (int) std::ceil (maxSeconds * sampleRate) + 2;
    if (ring.getNumChannels() != 2 || ring.getNumSamples() != bufferLength)
        ring.setSize (2, bufferLength);
    ring.clear();

    const auto rampSteps = (int) std::floor (rampSeconds * sampleRate);
    for (auto* ramp : { &feedbackRamp, &mixRamp, &toneRamp })
        ramp->reset (rampSteps);
    tap.setStep (1.0 / std::max (1.0, crossfadeSeconds * sampleRate));
    reset();
}

void Delay::update (const DelayControls& controls) noexcept
{
    using namespace controlMath;

    const auto samples = std::lround (timeSeconds (controls) * sampleRate);
    // At least 1, because a delay of 0 would read the frame this step has yet to overwrite, the
    // oldest in the ring.
    targetDelay = (int) juce::jlimit (1L, (long) std::max (1, bufferLength - 2), samples);
    tap.request (targetDelay);

    feedbackRamp.setTargetValue (limit (0.0, maxFeedback, quantise (controls.feedback, 1.0e4) / 100.0));

    const auto toneHz = quantise (finiteOr (controls.tone, 20000.0), 1.0e3);
    // Ramping log2 of the frequency sweeps octaves at an even pace. The 0.45 x rate cap (14400 Hz
    // at 32 kHz) keeps tan() in setTone() short of its pole at half the rate.
    toneRamp.setTargetValue (std::log2 (limit (20.0, std::min (0.45 * sampleRate, 20000.0), toneHz)));

    mixRamp.setTargetValue (limit (0.0, 1.0, quantise (controls.mix, 1.0e4) / 100.0));
}

void Delay::jumpToTargets() noexcept
{
    tap.snapTo (targetDelay);
    for (auto* ramp : { &feedbackRamp, &mixRamp, &toneRamp })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
}

float Delay::process (float* left, float* right, int numSamples) noexcept
{
    peak = 0.0f;
    if (left == nullptr || ring.getNumSamples() < bufferLength || numSamples <= 0)
        return peak;

    clear = false;
    std::array<float*, 2> io { left, right };
    std::array<float*, 2> memory { ring.getWritePointer (0), ring.getWritePointer (1) };
    const auto channels = right != nullptr ? 2 : 1;
    // One wrap is enough, as delays stay below bufferLength: writeIndex 10 and delay 100 in 384002
    // frames read frame 383912.
    const auto readIndex = [this] (int delay) {
        const auto index = writeIndex - delay;
        return index < 0 ? index + bufferLength : index;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto feedback = feedbackRamp.getNextValue();
        const auto mix = mixRamp.getNextValue();
        setTone (toneRamp.getNextValue());

        // Equal-power weights of the old and the new tap while a time change crossfades.
        const auto fading = tap.isRunning();
        const auto theta = tap.getPosition() * juce::MathConstants<double>::halfPi;
        const auto oldWeight = fading ? std::cos (theta) : 1.0;
        const auto newWeight = fading ? std::sin (theta) : 0.0;
        const auto currentRead = readIndex (tap.current());
        const auto nextRead = readIndex (tap.next());

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* ringChannel = memory[(size_t) ch];
            auto& state = toneState[(size_t) ch];
            const double input = io[(size_t) ch][i];

            auto tapValue = (double) ringChannel[currentRead];
            if (fading)
                tapValue = tapValue * oldWeight + ringChannel[nextRead] * newWeight;

            // v is added once for the output and again for the stored state. With state 0,
            // coefficient 0.5 and tap 1, the output is 0.5 and the new state 1.
            const auto v = (tapValue - state) * toneCoefficient;
            const auto filtered = state + v;
            state = filtered + v;

            ringChannel[writeIndex] = (float) (filtered * feedback + input);
            // At mix 0 the samples stay untouched, yet the ring still fills, so echoes are there
            // once the mix rises.
            if (mix > 0.0)
                io[(size_t) ch][i] = (float) (input * (1.0 - mix) + mix * tapValue);
            peak = std::max (peak, (float) std::abs (tapValue));
        }

        tap.advance();
        if (++writeIndex == bufferLength)
            writeIndex = 0;
    }
    return peak;
}

void Delay::setTone (double log2Hz) noexcept
{
    if (juce::exactlyEqual (log2Hz, toneLog2))
        return;
    const auto g = std::tan (juce::MathConstants<double>::pi * std::exp2 (log2Hz) / sampleRate);
    toneCoefficient = g / (1.0 + g);
    toneLog2 = log2Hz;
}

void Delay::skipSilence (int numSamples) noexcept
{
    peak = 0.0f;
    if (ring.getNumSamples() < bufferLength || numSamples <= 0)
        return;

    for (auto* ramp : { &feedbackRamp, &mixRamp, &toneRamp })
        skipRamp (*ramp, numSamples);
    setTone (toneRamp.getCurrentValue());
    for (int i = 0; i < numSamples && tap.isRunning(); ++i)
        tap.advance();
    // The sum is taken in 64 bits so it cannot overflow, and the modulo wraps blocks longer than
    // the ring.
    writeIndex = (int) (((int64_t) writeIndex + numSamples) % bufferLength);
}

void Delay::reset() noexcept
{
    ring.clear(); // cheap when nothing was written since the last clear
    clear = true;
    writeIndex = 0;
    tap.cancel();
    toneState = {};
    peak = 0.0f;
}
} // namespace velmo
