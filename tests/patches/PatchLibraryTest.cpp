/*
 * Builds patch folders on disk, scans them into a library's entries, then loads single slots and
 * compares the names, order, files or refusal reasons that come back. A slot is an index into the
 * sorted entries, so a scan or a sort has to come before a load. The scan only decides what is
 * listed; the load checks the files again, which is why several tests change a folder between the
 * two. The last two tests pass in a stop callback, count how often it is asked, and then stop at
 * each of those asks in turn.
 */
#include "PatchFixtures.h"
#include "patches/PatchLibrary.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using fixtures::operator/;
using fixtures::makeFifo;
using fixtures::makeLink;
using fixtures::makeSparse;
using fixtures::runBesideFifo;
using fixtures::TempFolder;
using fixtures::writeSimplePatch;

// Keeps the order of the entries, so comparing the result with a list checks sorting as well as
// membership.
juce::StringArray namesOf (const velmo::PatchLibrary& library)
{
    juce::StringArray names;
    for (const auto& entry : library.entries)
        names.add (entry.name);
    return names;
}

// The entries are a snapshot: a test that changes the folder afterwards still holds what this scan
// found.
velmo::PatchLibrary scanned (const juce::File& folder)
{
    velmo::PatchLibrary library (folder);
    library.scan();
    return library;
}

// For slots that must fail. It returns a value, so it uses EXPECT_EQ: the ASSERT macros return
// from the function without one and compile only in void functions. If a load succeeds
// unexpectedly, the test is marked failed and carries on with whatever reason was set.
juce::String loadError (const velmo::PatchLibrary& library, int slot)
{
    juce::String error;
    EXPECT_EQ (library.loadSource (slot, &error), nullptr);
    return error;
}

TEST (PatchLibrary, FolderIsTheCommonApplicationDataChild)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                              .getChildFile ("Application Support").getChildFile ("morvask").getChildFile ("velmo24").getChildFile ("Patches");
    EXPECT_EQ (velmo::patchFolder(), expected);
    // Only the path is compared and nothing is scanned, so the result doesn't depend on the
    // patches installed on the machine.
    EXPECT_EQ (velmo::PatchLibrary().getFolder(), expected);
}

TEST (PatchLibrary, NoFolderMeansNoPatches)
{
    TempFolder temp;
    // A plain file where the folder should be, the third case below beside an empty path and a
    // path that doesn't exist.
    const auto aFile = temp / "Patches";
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));

    for (const auto& folder : { juce::File(), temp / "missing", aFile })
    {
        SCOPED_TRACE (folder.getFullPathName());
        auto library = scanned (folder);
        EXPECT_TRUE (library.entries.empty());
        // With no entries even slot 0 is out of range, so the load must give a reason rather than
        // index an empty list.
        EXPECT_EQ (loadError (library, 0), "no patch in that slot");
    }
}

TEST (PatchLibrary, SortsNamesNaturallyWithCaseIgnored)
{
    TempFolder temp;
    for (auto name : { "Pad 10", "pad 2", "Pad 2", "Bell", "bell", "Pad 1", "Choir 007", "Choir 7b" })
        ASSERT_TRUE (writeSimplePatch (temp / name));

    // Digits count as numbers, so "Pad 10" follows "Pad 2", which plain text order would reverse.
    // Names that differ only in case stay next to each other, the capital first.
    EXPECT_EQ (namesOf (scanned (temp.get())),
               juce::StringArray ({ "Bell", "bell", "Choir 007", "Choir 7b", "Pad 1", "Pad 2", "pad 2", "Pad 10" }));
}

TEST (PatchLibrary, SortEntriesIsStableAndCaseBreaksTies)
{
    // The braces matter: with juce::File() in their place the line would declare a function
    // instead of a library.
    velmo::PatchLibrary library (juce::File {});
    const auto entry = [] (const char* name, const char* json) { return velmo::PatchLibrary::Entry { name, juce::File (json), {} }; };
    // The paths only tell the entries apart, as two of them share the name "X2"; sorting doesn't
    // need the files to exist.
    library.entries = { entry ("x10", "/1"), entry ("X2", "/2"), entry ("x2", "/3"), entry ("X2", "/4") };
    library.sortEntries();

    EXPECT_EQ (namesOf (library), juce::StringArray ({ "X2", "X2", "x2", "x10" }));
    // "/2" went in before "/4" under the same name and must still come first. An unstable sort
    // could swap them, and with them the slots they load from.
    EXPECT_EQ (library.entries[0].json, juce::File ("/2"));
    EXPECT_EQ (library.entries[1].json, juce::File ("/4"));
}

TEST (PatchLibrary, PassesOverFoldersThatAreNotPatches)
{
    TempFolder temp;
    ASSERT_TRUE (writeSimplePatch (temp / "Good"));

    // "patch.json" and only an MP3
    ASSERT_TRUE ((temp / "Mp3").createDirectory());
    // The folder has a valid "patch.json", so only the lack of a usable audio file can keep it
    // out.
    ASSERT_TRUE ((temp / "Mp3" / "patch.json").replaceWithText ("{}"));
    ASSERT_TRUE ((temp / "Mp3" / "sound.mp3").replaceWithText ("ID3"));

    // "patch.json" is a folder
    ASSERT_TRUE (writeSimplePatch (temp / "JsonFolder", "a.wav"));
    // Written as a complete patch first, so that "a.wav" stays in place and the swapped
    // "patch.json" is the only thing wrong.
    ASSERT_TRUE ((temp / "JsonFolder" / "patch.json").deleteFile());
    ASSERT_TRUE ((temp / "JsonFolder" / "patch.json").createDirectory());

    // no "patch.json" at all; only a hidden audio file; a hidden patch folder; a loose file
    ASSERT_TRUE (writeSimplePatch (temp / "NoJson"));
    ASSERT_TRUE ((temp / "NoJson" / "patch.json").deleteFile());
    ASSERT_TRUE (writeSimplePatch (temp / "HiddenAudio", ".audio.wav"));
    ASSERT_TRUE (writeSimplePatch (temp / ".Hidden"));
    ASSERT_TRUE (writeSimplePatch (temp / "AudioIsAFolder", "x.wav"));
    // The name still ends in ".wav" after the swap, so a scan that went by names alone would list
    // this folder.
    ASSERT_TRUE ((temp / "AudioIsAFolder" / "x.wav").deleteFile());
    ASSERT_TRUE ((temp / "AudioIsAFolder" / "x.wav").createDirectory());
    ASSERT_TRUE ((temp / "loose.wav").replaceWithText ("RIFF"));

    EXPECT_EQ (namesOf (scanned (temp.get())), juce::StringArray ({ "Good" }));
}

TEST (PatchLibrary, ChoosesTheFirstAudioFileByPathIgnoringCase)
{
    const struct
    {
        // Written in this order into one folder. In the third case "notes.txt" sorts first but
        // isn't audio, and "take.AIFC" beats "take.aiff" because c comes before f once case is
        // ignored.
        std::vector<const char*> files;
        const char* chosen;
    } cases[] = {
        { { "b.wav", "A.aif" }, "A.aif" },
        { { "a.wav", "B.aif" }, "a.wav" },
        { { ".0.wav", "z.WAVE" }, "z.WAVE" },
        { { "notes.txt", "take.AIFC", "take.aiff" }, "take.AIFC" },
        { { "10.wav", "9.wav" }, "10.wav" }, // plain path order, not natural
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        // Each call adds one more audio file to the same folder, which therefore still counts as a
        // single patch.
        for (auto* name : c.files)
            ASSERT_TRUE (writeSimplePatch (temp / "P", name));

        const auto library = scanned (temp.get());
        ASSERT_EQ (library.entries.size(), 1u);
        EXPECT_EQ (library.entries[0].audio, temp / "P" / c.chosen);
        EXPECT_EQ (library.entries[0].json, temp / "P" / "patch.json");
    }
}

TEST (PatchLibrary, ThreeHundredPatchesFillAllSlots)
{
    TempFolder temp;
    juce::StringArray expected;
    // Created from the highest number down, so a library that kept the order of creation would
    // fail the comparison.
    for (int i = 300; i >= 1; --i)
        ASSERT_TRUE (writeSimplePatch (temp / ("Patch " + juce::String (i))));
    for (int i = 1; i <= 300; ++i)
        expected.add ("Patch " + juce::String (i));

    const auto library = scanned (temp.get());
    EXPECT_EQ (namesOf (library), expected);

    juce::String error;
    // Slots count from 0 and the names from 1, so slot 255, the last that loads, holds "Patch
    // 256". The scan lists all 300 entries; it is the load that refuses slot 256, although an
    // entry exists there.
    const auto last = library.loadSource (255, &error);
    ASSERT_NE (last, nullptr) << error;
    EXPECT_EQ (last->name, "Patch 256");
    EXPECT_EQ (loadError (library, 256), "no patch in that slot"); // over the limit
    EXPECT_EQ (loadError (library, -1), "no patch in that slot");
}

TEST (PatchLibrary, LoadsAPatchThroughSymbolicLinks)
{
    // Users link patch folders and audio files from other disks.
    TempFolder temp, elsewhere;
    ASSERT_TRUE (writeSimplePatch (elsewhere / "Linked folder"));
    ASSERT_TRUE (writeSimplePatch (elsewhere / "Source", "real.wav"));
    ASSERT_TRUE ((temp / "Patches").createDirectory());
    ASSERT_TRUE (makeLink (elsewhere / "Linked folder", temp / "Patches" / "Linked folder"));
    ASSERT_TRUE ((temp / "Patches" / "Linked audio").createDirectory());
    ASSERT_TRUE (makeLink (elsewhere / "Source" / "real.wav", temp / "Patches" / "Linked audio" / "a.wav"));
    ASSERT_TRUE (makeLink (elsewhere / "Source" / "patch.json", temp / "Patches" / "Linked audio" / "patch.json"));
    // The scanned folder is itself reached through a link, so links are followed at three levels:
    // the root, a patch folder and the files in a patch.
    ASSERT_TRUE (makeLink (temp / "Patches", temp / "Link to patches"));

    const auto library = scanned (temp / "Link to patches");
    ASSERT_EQ (namesOf (library), juce::StringArray ({ "Linked audio", "Linked folder" }));

    for (int slot : { 0, 1 })
    {
        juce::String error;
        const auto source = library.loadSource (slot, &error);
        ASSERT_NE (source, nullptr) << error;
        // 64 is the length of the tone that writeSimplePatch() writes, so the audio behind the
        // link was really decoded.
        EXPECT_EQ (source->audio.buffer.getNumSamples(), 64);
    }
}

TEST (PatchLibrary, NeverOpensPipesOrDevices)
{
    TempFolder temp;

    // The scan: a pipe or device named like a patch file does not make a patch.
    ASSERT_TRUE (writeSimplePatch (temp / "Pipe json"));
    // Opening a pipe for reading blocks until something opens it for writing, so a scan that
    // opened this one would hang.
    ASSERT_TRUE ((temp / "Pipe json" / "patch.json").deleteFile());
    ASSERT_TRUE (makeFifo (temp / "Pipe json" / "patch.json"));
    ASSERT_TRUE (writeSimplePatch (temp / "Pipe audio", "b.wav"));
    ASSERT_TRUE (makeFifo (temp / "Pipe audio" / "a.wav")); // sorts first, passed over for b.wav
    ASSERT_TRUE ((temp / "Device audio").createDirectory());
    ASSERT_TRUE ((temp / "Device audio" / "patch.json").replaceWithText ("{}"));
    // Reading /dev/zero never reaches an end, so a loader that read until the end of the file
    // would not return.
    ASSERT_TRUE (makeLink (juce::File ("/dev/zero"), temp / "Device audio" / "a.wav"));

    auto library = scanned (temp.get());
    ASSERT_EQ (namesOf (library), juce::StringArray ({ "Pipe audio" }));
    EXPECT_EQ (library.entries[0].audio, temp / "Pipe audio" / "b.wav");

    // The load: the files are checked again, as they may have been replaced since the scan.
    const auto audio = temp / "Pipe audio" / "b.wav";
    ASSERT_TRUE (audio.deleteFile());
    ASSERT_TRUE (makeFifo (audio));
    // The library isn't scanned again: its entry still names "b.wav", which is a pipe by now. The
    // load has to notice that before it opens the file.
    EXPECT_EQ (runBesideFifo ([&] { return loadError (library, 0); }, audio), "the audio file is missing or too big");

    ASSERT_TRUE (audio.deleteFile());
    ASSERT_TRUE (makeLink (juce::File ("/dev/zero"), audio));
    EXPECT_EQ (loadError (library, 0), "the audio file is missing or too big");

    // The audio is still the link to /dev/zero here, yet the reason names "patch.json", which
    // shows that it is checked first.
    const auto json = temp / "Pipe audio" / "patch.json";
    ASSERT_TRUE (json.deleteFile());
    ASSERT_TRUE (makeFifo (json));
    EXPECT_EQ (runBesideFifo ([&] { return loadError (library, 0); }, json), "patch.json is missing or too big");
}

TEST (PatchLibrary, FileChecksComeBeforeReading)
{
    // Two bytes of "{}" and 1,048,575 spaces make 1,048,577 bytes, one over the limit of 1 MiB.
    // Dropping the last space gives the largest file that still loads, and the padding keeps the
    // JSON valid.
    const juce::String bigJson = "{}" + juce::String::repeatedString (" ", 1048575);
    const auto sysfsFile = juce::File ("/sys/devices/system/cpu/online"); // claims 4096 bytes, holds a few

    const struct
    {
        const char* what;
        // Turns a good patch into the case's one and answers whether that worked, so a failed
        // setup isn't taken for a result of the load.
        std::function<bool (const juce::File& patch)> change;
        juce::String reason; // empty: loads
    } cases[] = {
        { "patch.json of 1,048,576 bytes", [&] (const juce::File& p) { return (p / "patch.json").replaceWithText (bigJson.dropLastCharacters (1)); }, {} },
        { "patch.json of 1,048,577 bytes", [&] (const juce::File& p) { return (p / "patch.json").replaceWithText (bigJson); }, "patch.json is missing or too big" },
        { "patch.json gone", [] (const juce::File& p) { return (p / "patch.json").deleteFile(); }, "patch.json is missing or too big" },
        { "patch.json now a folder", [] (const juce::File& p) { return (p / "patch.json").deleteFile() && (p / "patch.json").createDirectory(); }, "patch.json is missing or too big" },
        { "patch.json too big and audio gone: patch.json first", [&] (const juce::File& p) { return (p / "patch.json").replaceWithText (bigJson) && (p / "audio.wav").deleteFile(); }, "patch.json is missing or too big" },
        { "audio gone", [] (const juce::File& p) { return (p / "audio.wav").deleteFile(); }, "the audio file is missing or too big" },
        { "audio of 2 GiB + 1 bytes", [] (const juce::File& p) { return makeSparse (p / "audio.wav", 2147483649LL); }, "the audio file is missing or too big" },
        { "audio gives fewer bytes than its size", [&] (const juce::File& p) { return (p / "audio.wav").deleteFile() && makeLink (sysfsFile, p / "audio.wav"); }, "the audio file couldn't be read" },
        { "audio file empty", [] (const juce::File& p) { return (p / "audio.wav").deleteFile() && (p / "audio.wav").create(); }, "the audio file is empty" },
        { "nested too deeply, a megabyte of [", [] (const juce::File& p) { return (p / "patch.json").replaceWithText (juce::String::repeatedString ("[", 1048576)); }, "patch.json nests too deeply" },
        { "reasons of the contents pass through", [] (const juce::File& p) { return (p / "patch.json").replaceWithText (R"({"rootNote": 128})"); }, "rootNote must be 0 to 127" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Picks out the one case that needs sysfs by its reason, so rewording that reason means
        // changing this text too.
        if (c.reason.contains ("couldn't be read") && ! sysfsFile.existsAsFile())
            continue; // no sysfs here

        TempFolder temp;
        ASSERT_TRUE (writeSimplePatch (temp / "P"));
        // Scanned while the patch is still whole. After the change some of these folders would no
        // longer be listed, and the load under test would have no slot to refuse.
        const auto library = scanned (temp.get());
        ASSERT_EQ (library.entries.size(), 1u);
        ASSERT_TRUE (c.change (temp / "P"));

        juce::String error;
        const auto source = library.loadSource (0, &error);
        EXPECT_EQ (error, c.reason);
        // A load gives either a source or a reason: the source is null exactly when the case
        // expects a reason.
        EXPECT_EQ (source == nullptr, c.reason.isNotEmpty());
    }
}

TEST (PatchLibrary, LoadsTheSlotsPatch)
{
    TempFolder temp;
    auto audio = fixtures::tone (2, 1000, 44100.0, 16, "x.aif");
    // Written first but sorted second, so "B" is slot 1. Its root note, tuning and trim are
    // distinctive values that show the right patch was read.
    ASSERT_TRUE (velmo::tools::writePatch (temp / "B", audio, velmo::PatchInfo { 50, 7.5, -3.0 }));
    ASSERT_TRUE (writeSimplePatch (temp / "A"));

    const auto library = scanned (temp.get());
    juce::String error;
    const auto source = library.loadSource (1, &error);
    ASSERT_NE (source, nullptr) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (source->name, "B");
    EXPECT_EQ (source->info.rootNote, 50);
    EXPECT_DOUBLE_EQ (source->info.fineTuneCents, 7.5);
    EXPECT_DOUBLE_EQ (source->info.levelTrimDb, -3.0);
    EXPECT_EQ (source->audio.sampleRate, 44100.0);
    EXPECT_EQ (source->audio.buffer.getNumChannels(), 2);
    EXPECT_EQ (source->audio.buffer.getNumSamples(), 1000);
    // The reason is optional: a failing load with a null pointer must not write through it.
    EXPECT_EQ (library.loadSource (5, nullptr), nullptr);
}
} // namespace

TEST (PatchLibrary, AStopRequestEndsTheReadOrTheDecodingAtOnce)
{
    // 1.5 Mi frames of 16-bit mono: three pieces of reading and 24 of decoding.
    TempFolder folder;
    // The samples take 1,572,864 × 2 bytes = 3 MiB, and 24 pieces of decoding come to 65,536
    // frames each. A much shorter file would leave too few asks to stop at.
    ASSERT_TRUE (velmo::tools::writePatch (folder / "long", fixtures::tone (1, 1572864, 48000.0, 16), juce::String ("{}")));
    const auto library = scanned (folder.get());

    int asks = 0;
    juce::String error;
    // The comma counts the ask and then answers false, so this run never stops and gives the total
    // for the loop below.
    ASSERT_NE (library.loadSource (0, &error, [&] { return ++asks, false; }), nullptr);
    // A lower bound well under the 27 pieces, so the test doesn't depend on the exact piece sizes.
    ASSERT_GE (asks, 5);

    // A stop at any one of those asks: nothing comes back, the reason is "stopped", and nothing
    // more is read or decoded after it.
    for (int stopAt = 1; stopAt <= asks; ++stopAt)
    {
        SCOPED_TRACE (stopAt);
        int asked = 0;
        // Stays true from the chosen ask onwards. Any further ask would still raise the count, so
        // its equality with stopAt below shows that the load gave up at the first true answer.
        EXPECT_EQ (library.loadSource (0, &error, [&] { return ++asked >= stopAt; }), nullptr);
        EXPECT_EQ (error, "stopped");
        EXPECT_EQ (asked, stopAt);
    }
}

TEST (PatchLibrary, AStopRequestEndsTheScanAtOnce)
{
    TempFolder folder;
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE (writeSimplePatch (folder / name));

    velmo::PatchLibrary library (folder.get());
    int asks = 0;
    ASSERT_TRUE (library.scan ([&] { return ++asks, false; }));
    ASSERT_EQ (library.entries.size(), 3u);
    // Three folders with two files each make nine items, so six leaves some slack while still
    // requiring more than one ask per folder.
    ASSERT_GE (asks, 6); // each patch folder, and each file in it

    // A stop at any one of those asks: no entries, and nothing more is listed after it.
    for (int stopAt = 1; stopAt <= asks; ++stopAt)
    {
        SCOPED_TRACE (stopAt);
        int asked = 0;
        // The same library is scanned again and the full scan left three entries in it, so the
        // first stopped scan must also drop the old entries, not just add none.
        EXPECT_FALSE (library.scan ([&] { return ++asked >= stopAt; }));
        EXPECT_TRUE (library.entries.empty());
        EXPECT_EQ (asked, stopAt);
    }
}
