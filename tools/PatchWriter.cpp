/*
 * Turns a patch held in memory into a folder with an encoded audio file and a JSON text file. The
 * audio is encoded completely in memory before the disk is touched, so settings that can't be
 * encoded leave an existing patch as it was. The audio file is then replaced first and the JSON
 * second, stopping at the first failure.
 */
#include "PatchWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace velmo::tools
{
namespace
{
// Unlike File::replaceWithData, zero bytes still leave an (empty) file behind.
bool replaceFile (const juce::File& file, const void* data, size_t size)
{
    return file.deleteFile() && file.create() && file.appendData (data, size);
}
} // namespace

juce::String patchJson (const PatchInfo& info)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("rootNote", info.rootNote);
    object->setProperty ("fineTuneCents", info.fineTuneCents);
    object->setProperty ("levelTrimDb", info.levelTrimDb);
    return juce::JSON::toString (juce::var (object.release())) + "\n";
}

juce::MemoryBlock encodeAudio (const PatchAudio& audio)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    // The File only parses the extension, ignoring case, so "A.AIF" selects AIFF and a name
    // without an extension selects WAV.
    const bool isAiff = juce::File::createFileWithoutCheckingPath (audio.fileName).hasFileExtension ("aif;aiff;aifc");
    juce::AudioFormat& format = isAiff ? static_cast<juce::AudioFormat&> (aiff) : wav;

    juce::MemoryBlock bytes;
    auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    // A failed call leaves the stream with its unique_ptr, which frees it on the early return.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), audio.sampleRate,
                                                                             static_cast<unsigned int> (audio.samples.getNumChannels()),
                                                                             audio.bitsPerSample, {}, 0));
    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now

    if (! writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
        return {};

    writer.reset(); // finishes the header and trims the block to the bytes written
    return bytes;
}

bool writePatch (const juce::File& patchDir, const PatchAudio& audio, const juce::String& jsonText)
{
    const auto bytes = encodeAudio (audio);

    // The byte count leaves out the terminating null and can exceed the character count: "é" is
    // one character but two bytes.
    return ! bytes.isEmpty() && patchDir.createDirectory()
        && replaceFile (patchDir.getChildFile (audio.fileName), bytes.getData(), bytes.getSize())
        && replaceFile (patchDir.getChildFile ("patch.json"), jsonText.toRawUTF8(), jsonText.getNumBytesAsUTF8());
}

bool writePatch (const juce::File& patchDir, const PatchAudio& audio, const PatchInfo& info)
{
    return writePatch (patchDir, audio, patchJson (info));
}
} // namespace velmo::tools
