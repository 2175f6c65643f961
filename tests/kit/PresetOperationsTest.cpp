/*
 * Exercises the operations of quv::PresetManager that change something: save, load, delete, list
 * and matching the sound to a factory preset. Each test sets parameters on an ExtrasProcessor,
 * calls the manager and then compares three things: the files below the user folder, the current
 * name with its baseline snapshot, and what the processor was told. The failure tests take these
 * before the call and expect them unchanged after it. A save cut short by the system is tried in a
 * child process, because its file size limit holds for the whole process.
 */
#include "ExtrasProcessor.h"
#include "SoundFixtures.h"
#include "kit/PresetManager.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>
#include <sys/resource.h>

namespace
{
using fixtures::operator/;
using fixtures::TempFolder;

const juce::String pluginId = "com.morvask.velmo24";

// Every file below a folder, hidden ones included, with its bytes (folders with none). Held as
// std::string: JUCE compares two empty memory blocks by handing memcmp a null pointer.
std::map<juce::String, std::string> filesBelow (const juce::File& folder)
{
    // Keys are paths relative to the folder, so two of these maps compare equal when the same
    // names hold the same bytes.
    std::map<juce::String, std::string> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        if (file.isDirectory())
        {
            // Naming the key is enough to add it with an empty string. The slash tells a folder
            // from an empty file of the same name.
            files[file.getRelativePathFrom (folder) + "/"];
            continue;
        }
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        const auto* bytes = static_cast<const char*> (data.getData());
        // Built from two pointers, since an empty file gives a null pointer for both ends, which
        // is a valid empty range.
        files[file.getRelativePathFrom (folder)] = std::string (bytes, bytes + data.getSize());
    }
    return files;
}

// Keeps the order of the list, so a test can check the sorting as well as the names.
juce::StringArray namesOf (const std::vector<quv::PresetManager::Info>& infos, bool factory)
{
    juce::StringArray names;
    for (const auto& info : infos)
        if (info.factory == factory)
            names.add (info.name);
    return names;
}

// A processor with extras and no patches, and a manager whose user folder does not exist yet.
class PresetOperations : public ::testing::Test
{
protected:
    // The processor is constructed before the manager, so its pointer back can be set only here,
    // when both exist.
    void SetUp() override { processor.manager = &manager; }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }
    // Parameters hold a value from 0 to 1; this converts it to the parameter's own range, and set
    // goes the other way. Since set notifies the host, a test that counts notifications must
    // create its counter afterwards or reset it.
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }
    void set (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    // The name is copied while the lock is held, so the caller gets a string that later changes
    // don't touch; baseline does the same for the snapshot.
    juce::String current()
    {
        const juce::ScopedLock scope (manager.lock);
        return manager.currentName;
    }

    std::optional<quv::Snapshot> baseline()
    {
        const juce::ScopedLock scope (manager.lock);
        return manager.loadedSnapshot;
    }

    // The current preset's baseline still matches the sound.
    bool unmodified() { return baseline() && quv::snapshotsMatch (*baseline(), quv::captureSnapshot (processor)); }

    // Writes the document directly instead of through save, so a test can have files that save
    // wouldn't produce, such as one with a few values or an unknown id. The plugin and
    // formatVersion attributes are left out, and the name goes in unescaped.
    void writeUserFile (const juce::String& name, const juce::String& children, const juce::String& extras = {})
    {
        ASSERT_TRUE (users.createDirectory().wasOk());
        auto text = "<QuvPreset name=\"" + name + "\">" + children;
        if (extras.isNotEmpty())
            text << "<QuvExtras owner=\"" << pluginId << "\">" << extras << "</QuvExtras>";
        ASSERT_TRUE ((users / (name + ".quvpreset")).replaceWithText (text + "</QuvPreset>"));
    }

    static juce::String param (const juce::String& id, float value)
    {
        return "<Param id=\"" + id + "\" value=\"" + juce::String (value) + "\"/>";
    }

    TempFolder patches, temp;
    // Built from temp, which must therefore be declared before it. It lies two folders down and
    // neither is created here, so a first save has to make both.
    const juce::File users = temp / "morvask" / "velmo24";
    kittest::ExtrasProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", pluginId, users };
};

TEST_F (PresetOperations, SaveWritesTheCleanedNameAndMakesItCurrent)
{
    // With no user folder yet, the list holds just the 16 factory presets.
    EXPECT_EQ (manager.list().size(), 16u);
    EXPECT_FALSE (users.exists()); // listing creates no folder

    set ("cutoff", 1234.0f);
    // Created after the cutoff was set, so it counts only what happens from the save on.
    kittest::HostNotifications notifications { processor };
    ASSERT_TRUE (manager.save ("  Warm Pad  ").wasOk());
    EXPECT_EQ (notifications.count, 0);
    EXPECT_EQ (current(), "Warm Pad");
    EXPECT_TRUE (unmodified());

    const auto file = users / "Warm Pad.quvpreset";
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QuvPreset name=\"Warm Pad\" plugin=\"" + pluginId
                                  + "\" formatVersion=\"1\">\r\n"))
        << text;
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (const auto* child : xml->getChildIterator())
        ids.add (child->getStringAttribute ("id"));
    // One element for each of the 40 parameters, and no extras element, as this processor has none
    // to save yet.
    ASSERT_EQ (ids.size(), 40);
    // The ids are sorted by character code: the underscore (0x5F) comes before "a" (0x61), which
    // puts "b_pitch" ahead of "balance".
    EXPECT_EQ (ids[0], "attack");
    EXPECT_EQ (ids[1], "b_pitch");
    EXPECT_EQ (ids[2], "balance");
    EXPECT_EQ (manager.readPreset ("Warm Pad")->values, quv::captureSnapshot (processor));

    // A second save of the name replaces the file; the list still shows it once.
    set ("cutoff", 2000.0f);
    ASSERT_TRUE (manager.save ("Warm Pad").wasOk());
    EXPECT_FLOAT_EQ (manager.readPreset ("Warm Pad")->values.at ("cutoff"), 2000.0f);
    EXPECT_EQ (namesOf (manager.list(), false), juce::StringArray ("Warm Pad"));
    EXPECT_EQ (filesBelow (users).size(), 1u); // no temporary file left beside it
}

TEST_F (PresetOperations, SaveStoresTheExtrasLastAndALoadHandsThemBack)
{
    // The blanks and the two-byte letter would show any change to the text on its way through the
    // file.
    processor.extrasToSave = "{\"cutoff\": 700, \"note\": \"\xc3\xa9\"}";
    set ("cutoff", 500.0f);
    ASSERT_TRUE (manager.save ("Noted").wasOk());
    EXPECT_TRUE (processor.loaded.empty()); // a save is no load

    const auto xml = juce::parseXML (users / "Noted.quvpreset");
    ASSERT_NE (xml, nullptr);
    const auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    EXPECT_EQ (last->getTagName(), "QuvExtras");
    EXPECT_EQ (last->getStringAttribute ("owner"), pluginId);
    EXPECT_EQ (last->getAllSubText(), processor.extrasToSave);

    // The load applies the values as the extras adjust them: 700, not the stored 500.
    set ("cutoff", 3000.0f);
    // Reset so that just the calls made by the load are counted.
    processor.adjustCalls = 0;
    ASSERT_TRUE (manager.load ("Noted"));
    EXPECT_EQ (processor.adjustCalls, 1);
    EXPECT_FLOAT_EQ (plain ("cutoff"), 700.0f);
    // The baseline must be taken from the adjusted values. With the stored 500 as the baseline and
    // 700 in the parameter, a preset just loaded would count as modified.
    EXPECT_TRUE (unmodified());
    ASSERT_EQ (processor.loaded.size(), 1u);
    EXPECT_EQ (processor.loaded[0].extras, processor.extrasToSave);
    EXPECT_EQ (processor.loaded[0].currentName, "Noted"); // told after the preset became current
    EXPECT_FLOAT_EQ (processor.loaded[0].cutoff, 700.0f); // and after the values were applied
    EXPECT_TRUE (processor.loaded[0].lockFree);

    manager.matchFactoryPreset();
    EXPECT_EQ (processor.loaded.size(), 1u); // only a load tells the extras
}

// File names may hold 255 bytes; a name that fills them with letters of two, three or four bytes
// saves as well as a short one, with nothing left beside it.
TEST_F (PresetOperations, NamesUpToTheLongestFileNameSave)
{
    // The extension takes 10 bytes, so 245 are left for the name: 122 * 2 + 1, 81 * 3 + 2 and 61 *
    // 4 + 1 each fill them. The last case is 69 * 3 + 10 = 217 bytes long.
    const auto letters = [] (const char* letter, int count, const char* rest) {
        return juce::String::repeatedString (juce::String::fromUTF8 (letter), count) + rest;
    };
    struct Case { juce::String name; size_t fileNameBytes; };
    for (const auto& c : { Case { letters ("\xc3\xa9", 122, "a"), 255 },         // 2-byte letters
                           Case { letters ("\xe4\xb8\xad", 81, "ab"), 255 },     // 3-byte letters
                           Case { letters ("\xf0\x9f\x8e\xb9", 61, "a"), 255 }, // 4-byte letters
                           Case { letters ("\xe4\xb8\xad", 69, ""), 217 } })
    {
        SCOPED_TRACE (c.name);
        const auto file = users / (c.name + ".quvpreset");
        ASSERT_EQ (file.getFileName().getNumBytesAsUTF8(), c.fileNameBytes);

        set ("cutoff", 1000.0f + (float) c.fileNameBytes);
        ASSERT_TRUE (manager.save (c.name).wasOk());
        EXPECT_EQ (current(), c.name);
        EXPECT_FLOAT_EQ (manager.readPreset (c.name)->values.at ("cutoff"), 1000.0f + (float) c.fileNameBytes);
        // Looks for the file under its full name, because a name shortened in the same way by save
        // and readPreset would pass the check above.
        EXPECT_EQ (filesBelow (users).count (file.getFileName()), 1u);
        // Removed so that anything still in the folder is a leftover of the save, and the next
        // case starts with an empty folder.
        ASSERT_TRUE (file.deleteFile());
        EXPECT_TRUE (filesBelow (users).empty()); // no temporary file left beside it
    }
}

TEST_F (PresetOperations, FailedSavesGiveTheirTextAndChangeNothing)
{
    ASSERT_TRUE (manager.save ("Before").wasOk());
    set ("cutoff", 900.0f); // modified since, so a wrongly taken baseline would show
    const auto baselineBefore = baseline();
    // Taken from temp rather than users, so a file written beside the preset folder would show as
    // well.
    const auto filesBefore = filesBelow (temp.get());

    const auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };
    const juce::String noteText = "The plugin's preset note isn't a JSON object of 16 KB or less, so \"Pad\" wasn't saved.";
    const juce::String nameRule = "Preset names can't start with a dot or contain control characters.";

    // The rules apply to the cleaned name, which is also the one the messages quote: "?*|" has
    // nothing left, "Slow: Tide" becomes a factory name and "?.also hidden" starts with a dot.
    // Factory names are reserved in any letter case, although readPreset finds them by exact
    // match. The nested extras have 32 arrays within an object, which makes 33 levels.
    const struct
    {
        juce::String name, extras, message;
    } cases[] = {
        { "", {}, "Give the preset a name first." },
        { " \t ", {}, "Give the preset a name first." },
        { "?*|", {}, "Give the preset a name first." },
        { "init", {}, "\"init\" is a factory preset name. Pick another." },
        { " INIT ", {}, "\"INIT\" is a factory preset name. Pick another." },
        { "Silk & Frost", {}, "\"Silk & Frost\" is a factory preset name. Pick another." },
        { "Slow: Tide", {}, "\"Slow Tide\" is a factory preset name. Pick another." },
        { ".hidden", {}, nameRule },
        { "?.also hidden", {}, nameRule },
        { "line\nbreak", {}, nameRule },
        { juce::String ("bell") + juce::String::charToString (0x07), {}, nameRule },
        { "Pad", "{\"a\":\"" + juce::String::repeatedString ("x", 16377) + "\"}", noteText }, // 16385 bytes
        { "Pad", "{\"a\":" + nested (32) + "}", noteText },                                  // 33 levels
        { "Pad", "[1]", noteText },
        { "Pad", "{\"a\":", noteText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " / " + c.extras.substring (0, 40));
        processor.extrasToSave = c.extras;
        EXPECT_EQ (manager.save (c.name).getErrorMessage(), c.message);
        EXPECT_EQ (current(), "Before");
        EXPECT_EQ (baseline(), baselineBefore);
        EXPECT_EQ (filesBelow (temp.get()), filesBefore);
    }

    // The wrapper {"a":""} takes 8 bytes, so 16376 letters reach the limit exactly, which is still
    // allowed. "Init 2" also shows that a name may begin with a factory preset's name.
    processor.extrasToSave = "{\"a\":\"" + juce::String::repeatedString ("x", 16376) + "\"}"; // 16384 bytes
    EXPECT_TRUE (manager.save ("Init 2").wasOk());
}

TEST_F (PresetOperations, AFolderThatCannotBeMadeIsNamedInTheFailure)
{
    // A plain file stands where the parent folder should be, so the folder below it can't be
    // created.
    ASSERT_TRUE ((temp / "morvask").replaceWithText ("a file where the folder should be"));
    const auto result = manager.save ("Pad");
    EXPECT_EQ (result.getErrorMessage(), "Couldn't create the preset folder " + users.getFullPathName());
    EXPECT_EQ (current(), "");
}

TEST_F (PresetOperations, AWriteThatCannotReplaceTheTargetKeepsEverything)
{
    ASSERT_TRUE (manager.save ("Before").wasOk());
    ASSERT_TRUE ((users / "Pad.quvpreset").createDirectory().wasOk());
    // The file inside matters: an empty folder could be removed to make way for the preset, one
    // with content can't be by a plain remove or rename.
    ASSERT_TRUE ((users / "Pad.quvpreset" / "inside").replaceWithText ("kept"));
    const auto baselineBefore = baseline();
    const auto filesBefore = filesBelow (users);

    set ("cutoff", 900.0f);
    EXPECT_EQ (manager.save ("Pad").getErrorMessage(), "Couldn't write " + (users / "Pad.quvpreset").getFullPathName());
    EXPECT_EQ (filesBelow (users), filesBefore); // no temporary file either
    EXPECT_EQ (current(), "Before");
    EXPECT_EQ (baseline(), baselineBefore);
}

// In a child process: saves "Pad", then saves it again with the file size limited below the
// document's size. Answers 0 when the second save failed with its text and changed nothing.
int saveWithAFileSizeLimit()
{
    constexpr rlim_t fileSizeLimit = 1000; // bytes; a document of 40 values is about 1.8 KB
    TempFolder patches, users;
    PluginProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", pluginId, users.get() };
    const auto file = users / "Pad.quvpreset";

    // The reason goes to stderr and the 1 becomes the exit code of the child, which the test
    // expects to be 0.
    const auto fail = [] (const char* why) { std::cerr << why << std::endl; return 1; };
    if (! manager.save ("Pad").wasOk())
        return fail ("the first save failed");

    juce::MemoryBlock before;
    file.loadFileAsData (before);
    const auto baselineBefore = manager.loadedSnapshot;
    // If the document fitted within the limit, the second save would succeed and the test would
    // say nothing about short writes.
    if (before.getSize() <= fileSizeLimit)
        return fail ("the document is too small for the limit");

    auto* cutoff = processor.parameters.getParameter ("cutoff");
    // Changes the sound, so that a second document reaching the file, or a baseline taken in spite
    // of the failure, would differ from the first.
    cutoff->setValueNotifyingHost (cutoff->getValue() * 0.5f);

    // A write past the limit then comes back short instead of raising the signal.
    std::signal (SIGXFSZ, SIG_IGN);
    // Sets the soft and the hard limit alike. It stays in force until the process ends, but
    // reading isn't bound by it, so the file can still be compared below.
    const rlimit limit { fileSizeLimit, fileSizeLimit };
    setrlimit (RLIMIT_FSIZE, &limit);
    const auto result = manager.save ("Pad");

    juce::MemoryBlock after;
    file.loadFileAsData (after);

    if (result.getErrorMessage() != "Couldn't write " + file.getFullPathName())
        return fail (("the save gave: " + result.getErrorMessage()).toRawUTF8());
    if (after != before)
        return fail ("the earlier file changed");
    // Exactly one entry may remain, Pad.quvpreset itself.
    if (users.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 1)
        return fail ("a temporary file was left");
    if (manager.currentName != "Pad" || manager.loadedSnapshot != baselineBefore)
        return fail ("the current preset changed");
    return 0;
}

TEST_F (PresetOperations, AWriteCutShortKeepsTheEarlierFile)
{
    // A fresh process, so that the limit binds nothing else.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The function has returned before _Exit runs, so its folders, processor and manager are
    // already destroyed; _Exit then ends the child without running exit handlers or static
    // destructors.
    EXPECT_EXIT (std::_Exit (saveWithAFileSizeLimit()), ::testing::ExitedWithCode (0), "");
}

TEST_F (PresetOperations, LoadSetsWhatDiffersAndDefaultsWhatIsMissing)
{
    // At defaults but for the release; the preset holds the cutoff as it stands and a new attack.
    set ("release", 100.0f);
    // Written to the file as it stands, so the load finds no difference and must not notify the
    // host of the cutoff.
    const auto cutoffNow = plain ("cutoff");
    writeUserFile ("Partial", param ("cutoff", cutoffNow) + param ("attack", 200.0f) + param ("no_such", 3.0f));

    kittest::HostNotifications notifications { processor };
    ASSERT_TRUE (manager.load ("Partial"));
    EXPECT_EQ (notifications.count, 2); // the attack, and the release back to its default
    // A load sets the values without begin or end gestures, so the host doesn't take it for a user
    // moving controls.
    EXPECT_EQ (notifications.gestures, 0);
    EXPECT_FLOAT_EQ (plain ("attack"), 200.0f);
    EXPECT_EQ (parameter ("release").getValue(), parameter ("release").getDefaultValue());
    EXPECT_EQ (current(), "Partial");
    EXPECT_TRUE (unmodified());
    ASSERT_EQ (processor.loaded.size(), 1u);
    EXPECT_EQ (processor.loaded[0].extras, "");

    // A name that is no preset changes nothing.
    set ("attack", 300.0f);
    // Setting the attack notified the host too, so the count starts again for the loads that must
    // do nothing.
    notifications.count = 0;
    EXPECT_FALSE (manager.load ("Nothing"));
    EXPECT_FALSE (manager.load (""));
    EXPECT_EQ (current(), "Partial");
    EXPECT_EQ (notifications.count, 0);
    EXPECT_EQ (processor.loaded.size(), 1u);
}

TEST_F (PresetOperations, AUserFileNamedLikeAFactoryPresetIsListedAndLoadedInItsPlace)
{
    writeUserFile ("Init", param ("cutoff", 1234.0f));
    const auto list = manager.list();
    // The 16 factory presets come first and the user's file is added after them, so "Init" appears
    // twice, told apart by the factory flag. Loading by that name takes the user's file.
    ASSERT_EQ (list.size(), 17u);
    EXPECT_EQ (list.front().name, "Init");
    EXPECT_TRUE (list.front().factory);
    EXPECT_EQ (list.back().name, "Init");
    EXPECT_FALSE (list.back().factory);

    ASSERT_TRUE (manager.load ("Init"));
    EXPECT_FLOAT_EQ (plain ("cutoff"), 1234.0f);
}

TEST_F (PresetOperations, ListShowsVisibleRegularPresetFilesOnly)
{
    TempFolder elsewhere;
    ASSERT_TRUE ((users / "sub").createDirectory().wasOk());
    // The extension must match in letter case, and only the last one is removed, so
    // "a.b.quvpreset" is listed as "a.b". Subfolders aren't searched, and names with a leading dot
    // are skipped.
    for (const auto* name : { "b 10.quvpreset", "b 9.quvpreset", "A.quvpreset", ".hidden.quvpreset", "notes.txt",
                              "x.QUVPRESET", ".Pad.quvpreset.0a1b.part", "sub/inner.quvpreset", "a.b.quvpreset" })
        ASSERT_TRUE ((users / name).replaceWithText ("<QuvPreset/>"));
    ASSERT_TRUE ((users / "folder.quvpreset").createDirectory().wasOk());
    ASSERT_TRUE (fixtures::makeFifo (users / "pipe.quvpreset"));
    ASSERT_TRUE ((elsewhere / "target").replaceWithText ("<QuvPreset/>"));
    // Links count as what they lead to: the one to a regular file is listed, those to a folder or
    // to nothing aren't.
    ASSERT_TRUE (fixtures::makeLink (elsewhere / "target", users / "link.quvpreset"));
    ASSERT_TRUE (fixtures::makeLink (elsewhere / "gone", users / "dangling.quvpreset"));
    ASSERT_TRUE (fixtures::makeLink (users / "folder.quvpreset", users / "to folder.quvpreset"));

    const auto list = manager.list();
    EXPECT_EQ (namesOf (list, true).size(), 16);
    // Numbers within names sort by value; compared character by character, "b 10" would come
    // before "b 9".
    EXPECT_EQ (namesOf (list, false), juce::StringArray ({ "A", "a.b", "b 9", "b 10", "link" }));
}

TEST_F (PresetOperations, DeleteTakesOnlyUserPresetFiles)
{
    ASSERT_TRUE (manager.save ("Keep").wasOk());
    // Hidden files that read as presets, yet name no user preset.
    for (const auto* hidden : { ".quvpreset", ".dot.quvpreset" })
        ASSERT_TRUE ((users / hidden).replaceWithText ("<QuvPreset>" + param ("cutoff", 500.0f) + "</QuvPreset>"));
    ASSERT_TRUE ((users / "Folder.quvpreset").createDirectory().wasOk());
    const auto filesBefore = filesBelow (users);

    // An empty name, blanks and "?" all clean to nothing and would lead to ".quvpreset", and
    // ".dot" to ".dot.quvpreset". Both files exist, so the refusal has to come from the name and
    // not from a missing file. "Init" has no user file here, and "Folder" is a directory.
    for (const auto* name : { "Init", "Missing", "Folder", "", "  ", "?", ".dot" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (manager.deleteUserPreset (name).getErrorMessage(), "Only user presets can be deleted.");
    }

    EXPECT_EQ (filesBelow (users), filesBefore);
    EXPECT_EQ (current(), "Keep");
    EXPECT_FALSE (manager.readPreset ("").has_value());
    EXPECT_FALSE (manager.readPreset (".dot").has_value());
}

TEST_F (PresetOperations, DeleteFallsBackToDeletingAndClearsTheCurrentPreset)
{
    // Takes the place of a step that fails. The manager tries the first function, the trash, and
    // falls back to the second, so trashless still deletes the file while stuck has no way left.
    const auto noTrash = [] (const juce::File&) { return false; };
    quv::PresetManager trashless { processor, "morvask", "velmo24", pluginId, users, { noTrash, quv::Trash::deleteFile } };
    quv::PresetManager stuck { processor, "morvask", "velmo24", pluginId, users, { noTrash, noTrash } };

    // Both managers work on the same folder, but each keeps its own current name and baseline.
    ASSERT_TRUE (stuck.save ("Pad").wasOk());
    const auto file = users / "Pad.quvpreset";
    EXPECT_EQ (stuck.deleteUserPreset ("Pad").getErrorMessage(), "Couldn't delete " + file.getFullPathName());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (stuck.currentName, "Pad");
    EXPECT_TRUE (stuck.loadedSnapshot.has_value());

    // Deleted under another spelling of the name: the current preset stays current.
    ASSERT_TRUE (trashless.save ("Pad").wasOk());
    // The file is found by the cleaned name, but the current name is compared with the text as
    // given: " Pad " isn't "Pad", so nothing is cleared.
    ASSERT_TRUE (trashless.deleteUserPreset (" Pad ").wasOk());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trashless.currentName, "Pad");

    // Saved again because the file is gone, and a delete needs one. This time the name matches
    // exactly, so the name and the baseline are cleared together.
    ASSERT_TRUE (trashless.save ("Pad").wasOk());
    ASSERT_TRUE (trashless.deleteUserPreset ("Pad").wasOk());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trashless.currentName, "");
    EXPECT_FALSE (trashless.loadedSnapshot.has_value());
}

TEST_F (PresetOperations, MatchFactoryPresetFindsTheLoadedOneAgain)
{
    manager.matchFactoryPreset();
    EXPECT_EQ (current(), "Init"); // a fresh instance stands on "Init"

    ASSERT_TRUE (manager.load ("Slow Tide"));
    // Makes "Mine" current while the sound is still that of "Slow Tide", so the match below has to
    // change the name back.
    ASSERT_TRUE (manager.save ("Mine").wasOk());
    processor.adjustCalls = 0;
    manager.matchFactoryPreset();
    EXPECT_EQ (current(), "Slow Tide");
    EXPECT_GE (processor.adjustCalls, 3); // each factory preset compared as adjusted
    EXPECT_TRUE (unmodified());

    // No factory preset matches: the current preset stays.
    set ("cutoff", 801.0f);
    // Makes "Mine" current again. Without this the name would still be "Slow Tide" from the match
    // above, and a wrong match with that preset couldn't be told from none.
    ASSERT_TRUE (manager.save ("Mine").wasOk());
    manager.matchFactoryPreset();
    EXPECT_EQ (current(), "Mine");
}

TEST_F (PresetOperations, AsLoadedSnapsValuesAndFillsDefaults)
{
    // Shows the values the parameters would hold after loading this snapshot. Of the three entries
    // the unknown one is dropped, and 38 defaults join the other two to make 40.
    const auto loaded = manager.asLoaded ({ { "cutoff", 1234.5678f }, { "patch_a", 2.4f }, { "no_such", 1.0f } });
    EXPECT_EQ (loaded.size(), 40u);
    EXPECT_EQ (loaded.count ("no_such"), 0u);
    EXPECT_FLOAT_EQ (loaded.at ("patch_a"), 2.0f);
    // The expected value takes the same way through the 0 to 1 form and back, since the range may
    // round 1234.5678. The stepped patch_a goes from 2.4 to 2.
    EXPECT_FLOAT_EQ (loaded.at ("cutoff"), parameter ("cutoff").convertFrom0to1 (parameter ("cutoff").convertTo0to1 (1234.5678f)));
    EXPECT_FLOAT_EQ (loaded.at ("release"), parameter ("release").convertFrom0to1 (parameter ("release").getDefaultValue()));
}
} // namespace
