/*
 * Builds the host's parameter layout and the conversions and texts behind it. createLayout goes
 * through the small make helpers, which pair a range from makeRange with a text function; the
 * ranges and the patch texts keep their own copies of what they need, so nothing here changes
 * after construction. Values pass through snapped on the way from a normalised position as well as
 * when set directly, so both routes land on the same grid. Patch texts go to the supplied
 * callbacks first, with slotNumber as the fallback.
 */
#include "plugin/Parameters.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace params
{
const juce::StringArray slopeNames { "2-pole", "4-pole" };
const juce::StringArray lfoShapeNames { "sine", "triangle" };
// Choice parameters hold an index into these lists, so inserting or reordering names changes what
// a saved index means and which entry the defaults in createLayout select.
const juce::StringArray delayDivNames { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                                        "1/4T", "1/4",  "1/4D",  "1/2T", "1/2",  "1/2D", "1/1" };
const juce::StringArray lfoDivNames { "1/16", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D",
                                      "1/2T", "1/2",  "1/2D", "1/1", "2/1",  "4/1", "8/1" };

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Nearest whole number, halves away from zero.
double nearest (double y) { return std::round (y); }

// With a step, the grid counts from 0 and not from the range's start. Without one, the value keeps
// five significant digits. Neither branch clamps; the callers do that afterwards.
double snapped (double v, double step)
{
    // Adding 0.0 turns a negative zero into zero, so a value that rounds to 0 never reads "-0.0".
    if (step > 0.0)
        return nearest (v / step) * step + 0.0;

    // Zero has no logarithm, and infinities and NaN have no digits to round, so these come back
    // unchanged.
    if (! juce::exactlyEqual (v, 0.0) && std::isfinite (v))
    {
        // The scale puts five digits before the point: 2345.678 has floor(log10) 3, so t is 10,
        // 23456.78 rounds to 23457 and the result is 2345.7.
        const double t = std::pow (10.0, 4.0 - std::floor (std::log10 (std::abs (v))));
        return nearest (v * t) / t + 0.0;
    }
    return v;
}

// Fixed notation with that many decimals, or for 0 decimals general notation with six
// significant digits and no trailing zeros; always with a decimal point, whatever locale the
// host has set (a stream takes the global locale, and JUCE's own number texts follow it too).
juce::String textWithDecimals (float value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    if (decimals > 0)
        out << std::fixed << std::setprecision (decimals);
    else
        out << std::setprecision (6);
    // Widening exposes the float's error, 2345.7f being about 2345.69995, but six significant
    // digits round it back to "2345.7".
    out << static_cast<double> (value);
    return juce::String (out.str());
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      const juce::String& label, int decimals)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel (label)
                          .withStringFromValueFunction ([decimals] (float v, int) { return textWithDecimals (v, decimals); });
    // The 1 is JUCE's version hint for the parameter, separate from its id.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, std::move (range),
                                                        defaultValue, attributes);
}

// A linear range with the given step.
std::unique_ptr<juce::AudioParameterFloat> makeLinear (const juce::String& id, const juce::String& name, float start,
                                                       float end, double step, float defaultValue,
                                                       const juce::String& label, int decimals)
{
    return makeFloat (id, name, makeRange (start, end, 1.0f, step), defaultValue, label, decimals);
}

// A skewed range without step whose normalised 0.5 lands on centre.
std::unique_ptr<juce::AudioParameterFloat> makeSkewed (const juce::String& id, const juce::String& name, float start,
                                                       float end, float centre, float defaultValue,
                                                       const juce::String& label, int decimals)
{
    return makeFloat (id, name, makeRange (start, end, skewForCentre (start, end, centre), 0.0), defaultValue, label,
                      decimals);
}

std::unique_ptr<juce::AudioParameterFloat> makePercent (const juce::String& id, const juce::String& name,
                                                        float defaultValue)
{
    return makeLinear (id, name, 0.0f, 100.0f, 0.001, defaultValue, "%", 1);
}

juce::AudioParameterIntAttributes patchAttributes (const PatchText& text, int layer)
{
    // Copies for the lambdas to capture: the parameter calls them long after the referenced text
    // may be gone.
    auto toText = text.toText;
    auto fromText = text.fromText;
    return juce::AudioParameterIntAttributes()
        .withStringFromValueFunction ([toText, layer] (int value, int) {
            return toText ? toText (layer, value) : juce::String (value);
        })
        .withValueFromStringFunction ([fromText] (const juce::String& s) {
            // A missing callback or a negative answer falls through to slotNumber, so "12abc" can
            // still give 12, and a text without a leading number gives slot 0.
            if (fromText)
                if (const int slot = fromText (s); slot >= 0)
                    return slot;
            return slotNumber (s);
        });
}

template <typename Parameter, typename... Args>
void add (Layout& layout, Args&&... args)
{
    layout.add (std::make_unique<Parameter> (std::forward<Args> (args)...));
}
} // namespace

int slotNumber (const juce::String& text)
{
    // The terminating zero is neither blank, sign nor digit, so each loop stops at the end without
    // a length check.
    auto c = text.getCharPointer();
    while (c.isWhitespace())
        ++c;

    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;

    int value = 0;
    // Capping at 256 after every digit keeps the product small, at most 256 * 10 + 9, however long
    // the text is. "300" runs 3, 30, 256 and returns 255.
    for (; *c >= '0' && *c <= '9'; ++c)
        value = std::min (value * 10 + (int) (*c - '0'), maxSlot + 1);

    return negative ? 0 : std::min (value, maxSlot);
}

float skewForCentre (float start, float end, float centre)
{
    // Solves ratio^skew = 0.5, so centre must lie strictly between start and end. For 0..10000
    // with centre 1000 the ratio is 0.1 and the skew about 0.301.
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

juce::NormalisableRange<float> makeRange (float start, float end, float skew, double step)
{
    const double skewD = skew;

    auto fromNormalised = [skewD, step] (float s, float e, float x) {
        double p = juce::jlimit (0.0, 1.0, static_cast<double> (x));
        // Inverse of the power in toNormalised: with skew 0.301, 0.5 becomes about 0.1, which is
        // 1000 in a range of 0..10000.
        if (! juce::exactlyEqual (skewD, 1.0))
            p = std::pow (p, 1.0 / skewD);
        const double v = snapped (s + (static_cast<double> (e) - s) * p, step);
        // Clamping comes after snapping because rounding can leave the range: 0.1f is slightly
        // above 0.1, so snapping it to a step of 0.000001 lands just below that start.
        return static_cast<float> (juce::jlimit (static_cast<double> (s), static_cast<double> (e), v));
    };
    auto toNormalised = [skewD] (float s, float e, float x) {
        // The ends must differ, or this divides by zero. The clamp also keeps a negative base away
        // from the fractional power below.
        double q = juce::jlimit (0.0, 1.0, (static_cast<double> (x) - s) / (static_cast<double> (e) - s));
        if (! juce::exactlyEqual (skewD, 1.0))
            q = std::pow (q, skewD);
        return static_cast<float> (q);
    };
    auto snap = [step] (float s, float e, float x) {
        const double v = snapped (x, step);
        return static_cast<float> (juce::jlimit (static_cast<double> (s), static_cast<double> (e), v));
    };

    juce::NormalisableRange<float> range (start, end, fromNormalised, toNormalised, snap);
    // JUCE uses the three functions for conversion, so this field only informs code that reads the
    // skew. The step lives in the lambdas alone, and range.interval stays 0.
    range.skew = skew;
    return range;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout (PatchText patchText)
{
    using Int = juce::AudioParameterInt;
    using Choice = juce::AudioParameterChoice;
    using Bool = juce::AudioParameterBool;
    using juce::ParameterID;

    Layout layout;
    // The ids must match PluginProcessor::rawValueIds, which looks up each value by id; a mismatch
    // leaves a null pointer that raw() would dereference.
    add<Int> (layout, ParameterID { "patch_a", 1 }, "Patch A", 0, 255, 0, patchAttributes (patchText, 0));
    // Defaulting to 1 makes a new instance request a different slot for each layer.
    add<Int> (layout, ParameterID { "patch_b", 1 }, "Patch B", 0, 255, 1, patchAttributes (patchText, 1));
    layout.add (makeLinear ("balance", "Layer Balance", -100.0f, 100.0f, 0.001, 0.0f, "%", 0));
    add<Int> (layout, ParameterID { "b_pitch", 1 }, "Layer B Pitch", -24, 24, 0,
              juce::AudioParameterIntAttributes().withLabel ("st"));
    layout.add (makeLinear ("start_a", "Start Offset A", 0.0f, 100.0f, 0.001, 0.0f, "%", 0));
    layout.add (makeLinear ("start_b", "Start Offset B", 0.0f, 100.0f, 0.001, 0.0f, "%", 0));
    layout.add (makePercent ("loop_start_a", "Loop Start A", 20.0f));
    layout.add (makePercent ("loop_end_a", "Loop End A", 95.0f));
    layout.add (makePercent ("xfade_a", "Crossfade A", 10.0f));
    layout.add (makePercent ("loop_start_b", "Loop Start B", 20.0f));
    layout.add (makePercent ("loop_end_b", "Loop End B", 95.0f));
    layout.add (makePercent ("xfade_b", "Crossfade B", 10.0f));
    layout.add (makeLinear ("output", "Output Level", -30.0f, 6.0f, 0.0001, 0.0f, "dB", 1));
    // The centre is about the geometric mean of the ends, sqrt(250 * 22000) = 2345, so half travel
    // sits midway in octaves.
    layout.add (makeSkewed ("cutoff", "Cutoff", 250.0f, 22000.0f, 2345.0f, 22000.0f, "Hz", 0));
    layout.add (makeLinear ("resonance", "Resonance", 0.0f, 0.75f, 0.000001, 0.0f, {}, 3));
    add<Choice> (layout, ParameterID { "slope", 1 }, "Slope", slopeNames, 1);
    layout.add (makeLinear ("drive", "Drive", 0.0f, 24.0f, 0.0001, 0.0f, "dB", 1));
    layout.add (makeLinear ("keytrack", "Key Tracking", 0.0f, 100.0f, 0.001, 100.0f, "%", 0));
    layout.add (makeLinear ("filter_env", "Filter Env", -8.0f, 8.0f, 0.0001, 0.0f, "oct", 2));
    layout.add (makeSkewed ("filter_attack", "Filter Attack", 0.0f, 10000.0f, 1000.0f, 0.0f, "ms", 0));
    layout.add (makeSkewed ("filter_decay", "Filter Decay", 10.0f, 20000.0f, 2000.0f, 2000.0f, "ms", 0));
    layout.add (makeSkewed ("lfo_rate", "LFO Rate", 0.02f, 10.0f, 0.447f, 0.25f, "Hz", 3));
    add<Bool> (layout, ParameterID { "lfo_sync", 1 }, "LFO Sync", false);
    // Index 10 is "1/1" in lfoDivNames.
    add<Choice> (layout, ParameterID { "lfo_div", 1 }, "LFO Division", lfoDivNames, 10);
    layout.add (makeLinear ("lfo_depth", "LFO Depth", 0.0f, 4.0f, 0.00001, 0.0f, "oct", 2));
    add<Choice> (layout, ParameterID { "lfo_shape", 1 }, "LFO Shape", lfoShapeNames, 0);
    layout.add (makeSkewed ("attack", "Attack", 1.0f, 5000.0f, 250.0f, 1000.0f, "ms", 0));
    layout.add (makeSkewed ("release", "Release", 10.0f, 20000.0f, 2000.0f, 5000.0f, "ms", 0));
    layout.add (makeSkewed ("delay_time", "Delay Time", 10.0f, 2000.0f, 300.0f, 375.0f, "ms", 0));
    // Index 6 is "1/8D" in delayDivNames; the two division lists differ, so an index cannot be
    // carried from one to the other.
    add<Choice> (layout, ParameterID { "delay_div", 1 }, "Division", delayDivNames, 6);
    add<Bool> (layout, ParameterID { "delay_sync", 1 }, "Sync", false);
    layout.add (makeLinear ("delay_feedback", "Feedback", 0.0f, 85.0f, 0.0001, 35.0f, "%", 1));
    layout.add (makeSkewed ("delay_tone", "Tone", 500.0f, 20000.0f, 3162.0f, 6000.0f, "Hz", 0));
    layout.add (makeLinear ("delay_mix", "Delay Mix", 0.0f, 100.0f, 0.001, 30.0f, "%", 0));
    // Default and centre are equal, so the control starts at normalised 0.5.
    layout.add (makeSkewed ("rev_size", "Size", 25.0f, 500.0f, 81.3f, 81.3f, {}, 1));
    layout.add (makeSkewed ("rev_decay", "Reverb Decay", 1.0f, 15.0f, 4.0f, 8.6f, "s", 1));
    layout.add (makeLinear ("rev_damping", "Damping", 0.1f, 1.0f, 0.000001, 0.7f, {}, 2));
    layout.add (makeSkewed ("rev_predelay", "Pre-delay", 0.0f, 250.0f, 50.0f, 10.0f, "ms", 0));
    layout.add (makeSkewed ("rev_lowcut", "Low Cut", 20.0f, 1000.0f, 141.0f, 100.0f, "Hz", 0));
    layout.add (makeLinear ("rev_mix", "Reverb Mix", 0.0f, 100.0f, 0.001, 50.0f, "%", 0));
    return layout;
}
} // namespace params
