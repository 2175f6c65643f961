#pragma once

#include "PatchWriter.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <ostream>

// Readable failure messages for JUCE's strings.
namespace juce
{
inline void PrintTo (const String& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo (const StringArray& texts, std::ostream* out)
{
    *out << "{ \"" << texts.joinIntoString ("\", \"").toStdString() << "\" }";
}
} // namespace juce

namespace fixtures
{
// folder / "child" for the paths of fixtures.
inline juce::File operator/ (const juce::File& folder, const juce::String& child)
{
    return folder.getChildFile (child);
}

// A fresh folder in the temp directory, removed with everything in it when the test ends.
class TempFolder
{
public:
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& child) const { return folder.getChildFile (child); }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmo-patches-test-" + juce::Uuid().toString()); // unique across parallel test processes
};

// A 440 Hz sine at half scale, each channel a quarter cycle later than the one before.
inline velmo::tools::PatchAudio tone (int channels = 1, int frames = 64, double rate = 48000.0,
                                      int bits = 24, const juce::String& fileName = "audio.wav")
{
    velmo::tools::PatchAudio audio;
    audio.samples.setSize (channels, frames);
    audio.sampleRate = rate;
    audio.bitsPerSample = bits;
    audio.fileName = fileName;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.samples.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate
                                                                    + c * juce::MathConstants<double>::halfPi));
    return audio;
}

// A playable patch: a short mono tone and "{}" as its "patch.json".
inline bool writeSimplePatch (const juce::File& patchDir, const juce::String& fileName = "audio.wav")
{
    return velmo::tools::writePatch (patchDir, tone (1, 64, 48000.0, 24, fileName), juce::String ("{}"));
}
} // namespace fixtures
