#pragma once

#include "patches/PatchSource.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace velmo
{
// The fixed folder of installed patches: "Application Support/morvask/velmo24/Patches" inside
// the computer-wide application-data folder (/Library on macOS; JUCE answers /opt on Linux).
juce::File patchFolder();

// The installed patches of one folder. Owned by the patch loader and used only under its
// loader lock, on whichever thread holds it.
//
// A patch is a non-hidden child folder holding a regular file "patch.json" and at least one
// non-hidden regular WAV or AIFF file (symbolic links to regular files count); its name is the
// folder's name. Anything else in the folder is passed over without a reason.
class PatchLibrary
{
public:
    struct Entry
    {
        juce::String name; // the patch folder's name
        juce::File json;   // its "patch.json"
        juce::File audio;  // the first audio file by path, letter case ignored
    };

    explicit PatchLibrary (juce::File folder = patchFolder());

    // Lists the folder's patches into entries, in slot order. A missing folder, or a file in
    // its place, gives no entries. stopRequested, when given, is asked before each folder entry
    // looked at; a true answer ends the scan with no entries and the answer false.
    bool scan (const std::function<bool()>& stopRequested = {});

    // Natural name order with letter case ignored; names equal that way go by their UTF-8
    // bytes, so "Pad 2" < "pad 2" < "Pad 10".
    void sortEntries();

    // Reads and decodes the patch in a slot. Empty on failure, with the reason in *error when
    // error is not null. Reads at most 1 MiB of "patch.json" and 2 GiB of audio. stopRequested,
    // when given, is asked between the pieces of the read and of the decoding; a true answer
    // ends the load with the reason "stopped".
    std::shared_ptr<const PatchSource> loadSource (int slot, juce::String* error,
                                                   const std::function<bool()>& stopRequested = {}) const;

    const juce::File& getFolder() const noexcept { return folder; }

    std::vector<Entry> entries;

private:
    juce::File folder;
};
} // namespace velmo
