#include "DemoPatches.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace velmo::tools
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int lengthFrames = 192000;                     // 4 s
constexpr double periodSeconds = 3.0;                    // 75 % of the length: the default loop
constexpr int periodFrames = 144000;
constexpr double settledSeconds = 0.6;                   // attack and strike are over by then
constexpr double endFadeSeconds = 0.04;
constexpr double maxPartialHz = 16000.0;
constexpr float peakLevel = 0.5f;                        // -6 dBFS
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// How one demo sound is made. Levels are relative; the result is normalised to peakLevel.
struct Recipe
{
    const char* name;
    int rootNote;
    int channels;
    const char* extension; // "wav" or "aif", both written at 24 bits

    // Harmonic partials: partial n at n^-tilt, optionally odd ones only, optionally shaped by
    // the formants of an open "ah".
    double additive;
    double tilt;
    bool oddOnly;
    int partials;
    bool vowel;

    // Two-operator FM; the carrier is a whole multiple of the fundamental.
    double fm;
    int carrierRatio;
    double modulatorRatio;
    double modulatorIndex;

    // Inharmonic partials of a bell (hum, prime, tierce, quint, nominal ...).
    double bell;

    int voices;         // unison voices, spread evenly over +-detuneCents and across the stereo field
    double detuneCents;
    double vibratoHz, vibratoCents;
    double tremoloHz, tremoloDepth;
    double sub;         // sine an octave below
    double noise;       // a band of noise that repeats with the loop
    double noiseHz;
    double attackSeconds;
    double strike;      // extra brightness that fades out over the first 0.6 s
};

// clang-format off
constexpr Recipe recipes[] = {
    //  name        root ch ext    add  tilt odd  parts vowel  fm  cr  mr    idx   bell voices det   vibHz vibC  trHz  trD   sub  noise nHz    att   strike
    { "dusk",       60, 2, "wav",  1.0, 1.3, false, 24, false, 0.0, 1, 0.0,  0.0,  0.0, 3,  8.0,  0.0,  0.0,  0.33, 0.10, 0.0, 0.00,    0.0, 0.50, 0.0 },
    { "starlight",  72, 2, "wav",  1.0, 0.9, false, 24, false, 0.0, 1, 0.0,  0.0,  0.0, 3,  6.0,  5.33, 4.0,  0.0,  0.0,  0.0, 0.05, 6000.0, 0.30, 0.5 },
    { "tide",       55, 2, "aif",  1.0, 1.6, true,  15, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  7.0,  0.0,  0.0,  0.67, 0.30, 0.0, 0.00,    0.0, 0.60, 0.0 },
    { "undertow",   48, 2, "wav",  1.0, 2.0, false, 16, false, 0.0, 1, 0.0,  0.0,  0.0, 2, 10.0,  0.0,  0.0,  0.0,  0.0,  0.5, 0.00,    0.0, 0.50, 0.0 },
    { "glass",      72, 2, "wav",  0.2, 2.0, false,  4, false, 1.0, 1, 3.5,  1.2,  0.0, 2,  3.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.01, 3.0 },
    { "vowel",      57, 2, "wav",  1.0, 0.6, false, 40, true,  0.0, 1, 0.0,  0.0,  0.0, 3,  5.0,  5.0,  7.0,  0.0,  0.0,  0.0, 0.02, 3000.0, 0.25, 0.0 },
    { "chapel",     60, 2, "aif",  1.0, 0.7, false,  8, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  2.0,  0.0,  0.0,  6.67, 0.06, 0.0, 0.00,    0.0, 0.08, 0.0 },
    { "steeple",    67, 2, "wav",  0.0, 0.0, false,  0, false, 0.0, 1, 0.0,  0.0,  1.0, 2,  2.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.01, 2.0 },
    { "bedrock",    36, 1, "wav",  1.0, 1.8, false, 12, false, 0.0, 1, 0.0,  0.0,  0.0, 1,  0.0,  0.0,  0.0,  0.0,  0.0,  0.6, 0.00,    0.0, 0.02, 0.8 },
    { "pillow",     60, 2, "wav",  1.0, 3.0, false,  6, false, 0.0, 1, 0.0,  0.0,  0.0, 3, 12.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.60, 0.0 },
    { "fog",        60, 2, "aif",  0.5, 2.5, false,  8, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  9.0,  0.0,  0.0,  0.33, 0.20, 0.0, 0.50,  800.0, 0.60, 0.0 },
    { "breath",     72, 1, "wav",  1.0, 2.2, true,   8, false, 0.0, 1, 0.0,  0.0,  0.0, 1,  0.0,  5.0,  6.0,  0.0,  0.0,  0.0, 0.25, 2500.0, 0.12, 0.0 },
    { "frost",      72, 2, "wav",  0.3, 1.5, false, 10, false, 1.0, 1, 4.0,  1.5,  0.0, 2,  4.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.03, 1.0 },
    { "glimmer",    84, 2, "wav",  0.0, 0.0, false,  0, false, 1.0, 1, 7.0,  0.8,  0.0, 2,  5.0,  0.0,  0.0,  8.33, 0.15, 0.0, 0.00,    0.0, 0.02, 4.0 },
    { "pulse",      48, 2, "aif",  1.0, 1.0, true,  20, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  5.0,  0.0,  0.0,  0.0,  0.0,  0.3, 0.00,    0.0, 0.01, 1.0 },
    { "beacon",     72, 1, "wav",  1.0, 3.5, false,  4, false, 0.0, 1, 0.0,  0.0,  0.0, 1,  0.0,  5.33, 8.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.05, 0.0 },
    { "ember",      60, 2, "wav",  0.0, 0.0, false,  0, false, 1.0, 1, 1.0,  0.4,  0.0, 2,  3.0,  0.0,  0.0,  4.67, 0.08, 0.0, 0.00,    0.0, 0.01, 2.0 },
    { "copper",     55, 2, "wav",  0.3, 1.2, false, 12, false, 1.0, 1, 1.0,  2.0,  0.0, 2,  4.0,  5.0,  4.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.08, 1.0 },
    { "hollow",     55, 1, "aif",  1.0, 1.2, true,  15, false, 0.0, 1, 0.0,  0.0,  0.0, 1,  0.0,  4.67, 5.0,  0.0,  0.0,  0.0, 0.03, 1800.0, 0.06, 0.0 },
    { "clarion",    60, 2, "wav",  1.0, 0.8, false, 20, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  3.0,  5.33, 5.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.04, 1.5 },
    { "monolith",   36, 2, "wav",  1.0, 1.2, false, 30, false, 0.0, 1, 0.0,  0.0,  0.0, 3, 14.0,  0.0,  0.0,  0.0,  0.0,  0.4, 0.00,    0.0, 0.60, 0.0 },
    { "neon",       60, 2, "wav",  1.0, 1.0, false, 30, false, 0.0, 1, 0.0,  0.0,  0.0, 3, 18.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.01, 0.5 },
    { "ghost",      72, 2, "aif",  1.0, 3.0, false,  3, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  6.0,  3.67, 10.0, 0.33, 0.25, 0.0, 0.30, 1500.0, 0.60, 0.0 },
    { "whisper",    60, 2, "wav",  0.3, 2.5, false,  6, false, 0.0, 1, 0.0,  0.0,  0.0, 2,  5.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.70, 3000.0, 0.40, 0.0 },
    { "silk",       60, 2, "wav",  1.0, 1.4, false, 24, false, 0.0, 1, 0.0,  0.0,  0.0, 3,  7.0,  5.0,  4.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.45, 0.0 },
    { "firefly",    79, 2, "wav",  0.0, 0.0, false,  0, false, 1.0, 2, 5.0,  1.0,  0.0, 2,  4.0,  0.0,  0.0,  10.0, 0.20, 0.0, 0.00,    0.0, 0.01, 4.0 },
    { "moonlight",  64, 2, "aif",  0.2, 2.5, false,  6, false, 1.0, 1, 2.0,  0.6,  0.0, 2,  6.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.00,    0.0, 0.50, 0.0 },
    { "nebula",     57, 2, "wav",  1.0, 1.5, false, 16, false, 0.3, 3, 2.0,  0.8,  0.0, 3, 10.0,  0.0,  0.0,  0.0,  0.0,  0.0, 0.10, 4000.0, 0.60, 0.0 },
    { "drift",      60, 2, "wav",  1.0, 2.0, true,   9, false, 0.0, 1, 0.0,  0.0,  0.0, 3,  9.0,  0.67, 12.0, 0.0,  0.0,  0.0, 0.00,    0.0, 0.55, 0.0 },
};
// clang-format on

// Bell partials as ratios of the nominal pitch, with their levels.
constexpr std::pair<double, double> bellPartials[] = {
    { 0.5, 0.6 }, { 1.0, 1.0 }, { 1.19, 0.5 }, { 1.5, 0.35 }, { 2.0, 0.6 }, { 2.52, 0.25 }, { 3.0, 0.15 }, { 4.07, 0.08 },
};

// The nearest frequency that repeats exactly within the loop period.
double snap (double hz)
{
    return std::round (hz * periodSeconds) / periodSeconds;
}

double midiHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// Level of an open "ah" at a frequency: three formant peaks over a floor.
double vowelGain (double hz)
{
    const auto peak = [hz] (double centre, double width) { return 1.0 / (1.0 + juce::square ((hz - centre) / width)); };
    return 0.1 + peak (730.0, 100.0) + 0.7 * peak (1090.0, 120.0) + 0.4 * peak (2440.0, 180.0);
}

// Rises from 0 to 1 over the attack, on a raised cosine.
double attackGain (double seconds, double attackSeconds)
{
    return seconds >= attackSeconds ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * seconds / attackSeconds);
}

// 1 at the start, falling smoothly to exactly 0 once the sound has settled.
double strikeGain (double seconds)
{
    const double left = 1.0 - seconds / settledSeconds;
    return seconds >= settledSeconds ? 0.0 : left * left * left;
}

// Band-passed noise one loop period long that joins onto itself: the filter runs over the
// period twice and only the second pass is kept, so its state at the end meets its start.
std::vector<float> loopedNoise (double centreHz, juce::Random& random)
{
    juce::IIRFilter filter;
    filter.setCoefficients (juce::IIRCoefficients::makeBandPass (sampleRate, centreHz, 1.5));
    std::vector<float> white ((size_t) periodFrames), band ((size_t) periodFrames);

    for (auto& sample : white)
        sample = random.nextFloat() * 2.0f - 1.0f;

    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < white.size(); ++i)
            band[i] = filter.processSingleSampleRaw (white[i]);

    return band;
}

// One unison voice: its own detuned fundamental, pan position and partial phases.
struct Voice
{
    double hz;
    double vibratoSwing;                         // peak phase deviation in radians
    double leftGain, rightGain;
    std::vector<std::complex<double>> harmonics; // level and phase of each partial
    std::vector<double> harmonicWeights;         // how much each partial grows in the strike
    double carrierPhase, modulatorHz, modulatorPhase;
    std::vector<std::pair<double, double>> bell; // snapped frequency, level
    std::vector<double> bellPhases;
};

std::vector<Voice> makeVoices (const Recipe& recipe, double rootHz, juce::Random& random)
{
    std::vector<Voice> voices;

    for (int v = 0; v < recipe.voices; ++v)
    {
        const double spread = recipe.voices > 1 ? 2.0 * v / (recipe.voices - 1) - 1.0 : 0.0; // -1 .. 1
        Voice voice;
        voice.hz = snap (rootHz * std::pow (2.0, spread * recipe.detuneCents / 1200.0));
        // A frequency swing of +-vibratoCents is a phase swing of (relative swing) * hz / rate.
        voice.vibratoSwing = recipe.vibratoHz > 0.0
                               ? (std::pow (2.0, recipe.vibratoCents / 1200.0) - 1.0) * voice.hz / snap (recipe.vibratoHz)
                               : 0.0;
        const double angle = (spread * 0.7 + 1.0) * juce::MathConstants<double>::pi / 4.0;
        voice.leftGain = std::cos (angle);
        voice.rightGain = std::sin (angle);

        for (int n = 1; n <= recipe.partials && n * voice.hz * 1.02 < maxPartialHz; ++n)
        {
            const bool silent = recipe.oddOnly && n % 2 == 0;
            double level = silent ? 0.0 : std::pow ((double) n, -recipe.tilt);

            if (recipe.vowel)
                level *= vowelGain (n * voice.hz);

            voice.harmonics.push_back (std::polar (level, twoPi * random.nextDouble()));
            voice.harmonicWeights.push_back ((n - 1.0) / std::max (1, recipe.partials - 1));
        }

        voice.carrierPhase = twoPi * random.nextDouble();
        voice.modulatorHz = snap (voice.hz * recipe.modulatorRatio);
        voice.modulatorPhase = twoPi * random.nextDouble();

        if (recipe.bell > 0.0)
            for (auto [ratio, level] : bellPartials)
            {
                voice.bell.emplace_back (snap (voice.hz * ratio), level);
                voice.bellPhases.push_back (twoPi * random.nextDouble());
            }

        voices.push_back (std::move (voice));
    }

    return voices;
}

// One voice's sample at a time, before the shared gains.
double renderVoice (const Recipe& recipe, const Voice& voice, double seconds, double vibratoPhase)
{
    // The vibrato rate repeats within the period too, so the fundamental's phase does.
    const double phase = twoPi * voice.hz * seconds + voice.vibratoSwing * std::sin (vibratoPhase);
    const double strike = recipe.strike * strikeGain (seconds);
    double out = 0.0;

    if (! voice.harmonics.empty())
    {
        // Partial n is the fundamental's phasor to the power n.
        const std::complex<double> step (std::cos (phase), std::sin (phase));
        std::complex<double> power = step;
        double sum = 0.0;

        for (size_t n = 0; n < voice.harmonics.size(); ++n)
        {
            sum += (power * voice.harmonics[n]).imag() * (1.0 + strike * voice.harmonicWeights[n]);
            power *= step;
        }

        out += recipe.additive * sum;
    }

    if (recipe.fm > 0.0)
    {
        const double index = recipe.modulatorIndex * (1.0 + strike);
        const double modulator = std::sin (twoPi * voice.modulatorHz * seconds + voice.modulatorPhase);
        out += recipe.fm * std::sin (recipe.carrierRatio * phase + voice.carrierPhase + index * modulator);
    }

    for (size_t k = 0; k < voice.bell.size(); ++k)
        out += recipe.bell * voice.bell[k].second * (1.0 + strike * (double) k / 4.0)
             * std::sin (twoPi * voice.bell[k].first * seconds + voice.bellPhases[k]);

    return out;
}

juce::AudioBuffer<float> render (const Recipe& recipe, double rootHz, juce::Random& random)
{
    const auto voices = makeVoices (recipe, rootHz, random);
    const double subHz = snap (rootHz / 2.0);
    const double vibratoHz = snap (recipe.vibratoHz);
    const double tremoloHz = snap (recipe.tremoloHz);
    std::vector<float> noise[2];

    if (recipe.noise > 0.0)
        for (auto& channel : noise)
            channel = loopedNoise (recipe.noiseHz, random);

    juce::AudioBuffer<float> buffer (recipe.channels, lengthFrames);
    const double voiceScale = 1.0 / std::sqrt ((double) recipe.voices);

    for (int i = 0; i < lengthFrames; ++i)
    {
        const double seconds = i / sampleRate;
        const double vibratoPhase = twoPi * vibratoHz * seconds;
        double left = 0.0, right = 0.0;

        for (const auto& voice : voices)
        {
            const double sample = renderVoice (recipe, voice, seconds, vibratoPhase) * voiceScale;
            left += sample * voice.leftGain;
            right += sample * voice.rightGain;
        }

        const double sub = recipe.sub * std::sin (twoPi * subHz * seconds);
        left += sub;
        right += sub;

        if (recipe.noise > 0.0)
        {
            const auto index = (size_t) (i % periodFrames);
            left += recipe.noise * noise[0][index];
            right += recipe.noise * noise[1][index];
        }

        const double tremolo = 1.0 - recipe.tremoloDepth * (0.5 - 0.5 * std::cos (twoPi * tremoloHz * seconds));
        const double tail = (lengthFrames - i) / sampleRate;
        const double gain = attackGain (seconds, recipe.attackSeconds) * tremolo * attackGain (tail, endFadeSeconds);

        if (recipe.channels == 1)
        {
            buffer.setSample (0, i, (float) (0.5 * (left + right) * gain));
        }
        else
        {
            buffer.setSample (0, i, (float) (left * gain));
            buffer.setSample (1, i, (float) (right * gain));
        }
    }

    buffer.applyGain (peakLevel / std::max (buffer.getMagnitude (0, lengthFrames), 1.0e-9f));
    return buffer;
}
} // namespace

const juce::StringArray& demoPatchNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (const auto& recipe : recipes)
            list.add (recipe.name);
        return list;
    }();
    return names;
}

DemoPatch makeDemoPatch (const juce::String& name)
{
    const auto* recipe = std::find_if (std::begin (recipes), std::end (recipes), [&] (const Recipe& r) { return name == r.name; });
    DemoPatch patch;

    if (recipe == std::end (recipes))
        return patch;

    // Seeded by position, so every run makes the same bytes.
    juce::Random random (1 + std::distance (std::begin (recipes), recipe));
    const double rootHz = midiHz (recipe->rootNote);
    const double recordedHz = snap (rootHz);

    patch.audio.samples = render (*recipe, rootHz, random);
    patch.audio.sampleRate = sampleRate;
    patch.audio.bitsPerSample = 24;
    patch.audio.fileName = juce::String (recipe->name) + "." + recipe->extension;
    patch.info.rootNote = recipe->rootNote;
    patch.info.fineTuneCents = std::round (1200.0 * std::log2 (rootHz / recordedHz) * 1000.0) / 1000.0;
    patch.info.levelTrimDb = 0.0;
    return patch;
}

bool installDemoPatches (const juce::File& folder)
{
    for (const auto& name : demoPatchNames())
    {
        const auto patch = makeDemoPatch (name);

        if (! writePatch (folder.getChildFile (name), patch.audio, patch.info))
            return false;
    }

    return true;
}
} // namespace velmo::tools
