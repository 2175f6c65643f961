#include "host/HostPatches.h"
#include "support/Waits.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace host_patches
{
const char* const testToneName = "zz velmo24 host test tone";
const double testToneHz = 440.0 * std::pow (2.0, 0.5 / 12.0);

juce::File patchFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Application Support/morvask/velmo24/Patches");
}

namespace
{
bool writeTestTone()
{
    const auto folder = patchFolder().getChildFile (testToneName);
    if (! folder.createDirectory())
        return false;

    // Two seconds of a sine whose period is not a whole number of frames: the default loop's
    // seam is far below what a pitch measurement notices.
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> tone (1, 96000);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * testToneHz * i / rate));

    const auto wav = folder.getChildFile ("tone.wav");
    wav.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::OutputStream> stream = wav.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples())
        && folder.getChildFile ("patch.json").replaceWithText ("{\"rootNote\": 69}");
}
} // namespace

bool install()
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { VELMO_MAKE_PATCHES }) || ! tool.waitForProcessToFinish (waits::eventMs)
        || tool.getExitCode() != 0)
        return false;
    return writeTestTone();
}
} // namespace host_patches
