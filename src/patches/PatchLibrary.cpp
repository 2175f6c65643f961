#include "patches/PatchLibrary.h"

#include "kit/FileReading.h"
#include "patches/SlotRule.h"

#include <algorithm>
#include <cstring>

namespace velmo
{
namespace
{
constexpr juce::int64 maxJsonBytes = 1048576;       // 1 MiB
constexpr juce::int64 maxAudioBytes = 2147483648LL; // 2 GiB
constexpr const char* audioExtensions = "wav;wave;aif;aiff;aifc";

std::shared_ptr<const PatchSource> refuse (juce::String* error, const char* reason)
{
    if (error != nullptr)
        *error = reason;

    return {};
}

// Full path with letter case ignored; paths equal that way go case-sensitively, so the choice
// does not depend on the order the folder lists its files in.
struct PathOrder
{
    static int compareElements (const juce::File& a, const juce::File& b)
    {
        const auto& pathA = a.getFullPathName();
        const auto& pathB = b.getFullPathName();
        const int ignoringCase = pathA.compareIgnoreCase (pathB);
        return ignoringCase != 0 ? ignoringCase : pathA.compare (pathB);
    }
};

// The folder's non-hidden children of one kind (juce::File::findFiles or findDirectories), in the
// order the folder lists them. A folder of many patches, or a patch of many files, takes long on
// a busy machine, so stopped is asked before each entry; false once it answers true.
bool listChildren (const juce::File& folder, int kind, juce::Array<juce::File>& children,
                   const std::function<bool()>& stopped)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", kind | juce::File::ignoreHiddenFiles))
    {
        if (stopped())
            return false;

        children.add (entry.getFile());
    }

    return true;
}
} // namespace

juce::File patchFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Application Support/morvask/velmo24/Patches");
}

PatchLibrary::PatchLibrary (juce::File patchFolderToUse)
    : folder (std::move (patchFolderToUse))
{
}

bool PatchLibrary::scan (const std::function<bool()>& stopRequested)
{
    entries.clear();

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return true;

    const auto stopped = [&] { return stopRequested && stopRequested(); };
    const auto giveUp = [this]
    {
        entries.clear();
        return false;
    };

    juce::Array<juce::File> children;

    if (! listChildren (folder, juce::File::findDirectories, children, stopped))
        return false;

    for (const auto& child : children)
    {
        if (stopped())
            return giveUp();

        auto json = child.getChildFile ("patch.json");

        if (! quv::isRegularFile (json))
            continue;

        juce::Array<juce::File> files;

        if (! listChildren (child, juce::File::findFiles, files, stopped))
            return giveUp();

        PathOrder order;
        files.sort (order);

        const auto audio = std::find_if (files.begin(), files.end(), [] (const juce::File& file)
                                         { return file.hasFileExtension (audioExtensions) && quv::isRegularFile (file); });

        if (audio != files.end())
            entries.push_back ({ child.getFileName(), std::move (json), *audio });
    }

    sortEntries();
    return true;
}

void PatchLibrary::sortEntries()
{
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      {
                          const int natural = a.name.compareNatural (b.name, false);
                          return natural < 0 || (natural == 0 && std::strcmp (a.name.toRawUTF8(), b.name.toRawUTF8()) < 0);
                      });
}

std::shared_ptr<const PatchSource> PatchLibrary::loadSource (int slot, juce::String* error,
                                                           const std::function<bool()>& stopRequested) const
{
    if (slot < 0 || slot >= std::min (static_cast<int> (entries.size()), numSlots))
        return refuse (error, "no patch in that slot");

    const auto& entry = entries[static_cast<size_t> (slot)];

    if (! quv::isRegularFile (entry.json) || entry.json.getSize() > maxJsonBytes)
        return refuse (error, "patch.json is missing or too big");

    const auto audioBytes = entry.audio.getSize();

    if (! quv::isRegularFile (entry.audio) || audioBytes > maxAudioBytes)
        return refuse (error, "the audio file is missing or too big");

    // Like loading it as a string, a "patch.json" that can't be read is simply empty text.
    juce::MemoryBlock jsonData, audioData;
    quv::readAtMost (entry.json, maxJsonBytes, jsonData);

    bool stopped = false;
    const bool audioRead = quv::readAtMost (entry.audio, audioBytes, audioData,
                                            [&] { return stopped = stopRequested && stopRequested(); });

    if (stopped)
        return refuse (error, "stopped");

    if (! audioRead || static_cast<juce::int64> (audioData.getSize()) != audioBytes)
        return refuse (error, "the audio file couldn't be read");

    const auto jsonText = juce::String::createStringFromData (jsonData.getData(), static_cast<int> (jsonData.getSize()));
    return readPatchSource (entry.name, jsonText, audioData, error, stopRequested);
}
} // namespace velmo
