/*
 * Checks the generated demo patches from their names to their sound. One test compares the name
 * list, one installs twice over a folder with existing files and compares every byte, and the last
 * loads each patch through the library and measures level, loop seam and pitch. The pitch check
 * relies on combEnergy, which sums the energy at a tone's harmonics.
 */
#include "DemoPatches.h"
#include "PatchFixtures.h"
#include "patches/PatchLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using fixtures::operator/;

// Energy of a harmonic comb on f0 (harmonics below 12 kHz) in the mono sum of frames [from, to).
double combEnergy (const juce::AudioBuffer<float>& audio, double rate, double f0, int from, int to)
{
    double total = 0.0;

    // Stops at eight harmonics or at the first one that reaches 12 kHz: 440 Hz uses all eight, up
    // to 3520 Hz, while 2000 Hz uses five, as the sixth is exactly 12000.
    for (int k = 1; k <= 8 && k * f0 < 12000.0; ++k)
    {
        // Goertzel at k * f0
        const double w = juce::MathConstants<double>::twoPi * k * f0 / rate;
        const double coefficient = 2.0 * std::cos (w);
        // The filter's last two outputs. They start from zero for each harmonic, so that no energy
        // carries over from the one before.
        double s1 = 0.0, s2 = 0.0;

        for (int i = from; i < to; ++i)
        {
            double x = 0.0;
            for (int c = 0; c < audio.getNumChannels(); ++c)
                x += audio.getSample (c, i);

            const double s0 = x + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        // The squared magnitude follows from the two last outputs alone, without complex
        // arithmetic. It is not scaled by the window length, so results compare only between
        // windows of equal length.
        total += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }

    return total;
}

// The loudest absolute sample of any channel, or 0 for a buffer without channels.
float peakOf (const juce::AudioBuffer<float>& audio, int from, int count)
{
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        peak = std::max (peak, audio.getMagnitude (c, from, count));
    return peak;
}

// Keyed by path relative to the folder and including subfolders, so comparing two maps compares
// both the set of files and their contents.
std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        file.loadFileAsData (files[file.getRelativePathFrom (folder)]);
    return files;
}

TEST (DemoPatches, OneForEveryNameTheFactoryPresetsUse)
{
    const juce::StringArray expected { "dusk", "starlight", "tide", "undertow", "glass", "vowel", "chapel", "steeple",
                                       "bedrock", "pillow", "fog", "breath", "frost", "glimmer", "pulse", "beacon",
                                       "ember", "copper", "hollow", "clarion", "monolith", "neon", "ghost", "whisper",
                                       "silk", "firefly", "moonlight", "nebula", "drift" };
    // The order counts as well, since StringArray compares element by element. An unknown name
    // gives empty audio.
    EXPECT_EQ (velmo::tools::demoPatchNames(), expected);
    EXPECT_EQ (velmo::tools::makeDemoPatch ("unknown").audio.samples.getNumSamples(), 0);
}

TEST (DemoPatches, InstallIsRepeatableAndLeavesOtherFilesAlone)
{
    fixtures::TempFolder temp;
    ASSERT_TRUE (fixtures::writeSimplePatch (temp / "Mine"));
    ASSERT_TRUE ((temp / "dusk").createDirectory());
    // A foreign file inside a folder that shares its name with a demo patch, where an install that
    // replaced the whole folder would lose it.
    ASSERT_TRUE ((temp / "dusk" / "notes.txt").replaceWithText ("mine too"));
    const auto before = filesBelow (temp.get());

    ASSERT_TRUE (velmo::tools::installDemoPatches (temp.get()));
    const auto once = filesBelow (temp.get());
    ASSERT_TRUE (velmo::tools::installDemoPatches (temp.get()));
    const auto twice = filesBelow (temp.get());

    // Each of the 29 patches adds two files, 58 in all, none of them on a path that was there
    // before.
    EXPECT_EQ (once.size(), before.size() + 2 * 29u);
    EXPECT_TRUE (once == twice) << "a second install wrote different bytes";
    for (const auto& [path, bytes] : before)
        EXPECT_EQ (twice.at (path), bytes) << path;
}

TEST (DemoPatches, EachIsAPlayablePitchedSoundThatLoopsSeamlessly)
{
    fixtures::TempFolder temp;
    ASSERT_TRUE (velmo::tools::installDemoPatches (temp.get()));
    velmo::PatchLibrary library (temp.get());
    library.scan();
    // The loop below indexes slots 0 to 28, so a wrong count has to end the test here.
    ASSERT_EQ (library.entries.size(), 29u);

    for (int slot = 0; slot < 29; ++slot)
    {
        SCOPED_TRACE (library.entries[(size_t) slot].name);
        juce::String error;
        const auto source = library.loadSource (slot, &error);
        ASSERT_NE (source, nullptr) << error;

        const auto& audio = source->audio.buffer;
        const int length = audio.getNumSamples();
        EXPECT_EQ (source->audio.sampleRate, 48000.0);
        EXPECT_EQ (length, 192000); // 4 s
        EXPECT_LE (std::abs (source->info.fineTuneCents), 10.0);

        // Level: normalised to -6 dBFS; a gentle start and end.
        const float peak = peakOf (audio, 0, length);
        // -6 dB is a peak of about 0.501 of full scale.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), -6.0, 0.1);
        // At 48 kHz, 48 frames last one millisecond.
        EXPECT_LT (peakOf (audio, 0, 48), 0.2f * peak) << "first millisecond";
        EXPECT_LT (peakOf (audio, length - 48, 48), 0.05f * peak) << "last millisecond";

        // The default loop, 20 to 95 percent, joins without a step: the sound around its end
        // matches the sound around its start.
        const int loopStart = (int) std::llround (0.2 * length), loopEnd = (int) std::llround (0.95 * length);
        float seam = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = -256; i < 256; ++i)
                seam = std::max (seam, std::abs (audio.getSample (c, loopStart + i) - audio.getSample (c, loopEnd + i)));
        // The limit is relative to the peak, 80 dB below it, so it does not depend on the patch's
        // level.
        EXPECT_LT (seam, 1.0e-4f * peak);

        // Pitched at the root note: a harmonic comb there holds more energy than one a quarter
        // tone either side (the recording sits fineTuneCents below the root's pitch).
        const double rootHz = 440.0 * std::pow (2.0, (source->info.rootNote - 69) / 12.0);
        // A tuning of +10 cents means the recording is lower by that much: 440 Hz becomes about
        // 437.47 Hz.
        const double recordedHz = rootHz * std::pow (2.0, -source->info.fineTuneCents / 1200.0);
        const double quarterTone = std::pow (2.0, 0.5 / 12.0);
        // One second of sound from the loop start separates tones about 1 Hz apart, enough for a
        // quarter tone, which at 220 Hz is about 6.4 Hz. All three combs use the same window, so
        // their energies can be compared directly.
        const double onPitch = combEnergy (audio, 48000.0, recordedHz, loopStart, loopStart + 48000);
        EXPECT_GT (onPitch, 4.0 * combEnergy (audio, 48000.0, recordedHz * quarterTone, loopStart, loopStart + 48000));
        EXPECT_GT (onPitch, 4.0 * combEnergy (audio, 48000.0, recordedHz / quarterTone, loopStart, loopStart + 48000));
    }
}
} // namespace
