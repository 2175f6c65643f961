/*
 * Checks deletion of presets through the desktop trash, and the fallback for when trashing fails.
 * The first test saves a preset, deletes it through the manager and looks for its bytes and its
 * old path in the trash folder. The second drives the trash directly with stand-alone functions
 * for its two steps.
 */
#include "kit/PresetManager.h"
#include "plugin/PluginProcessor.h"
#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using fixtures::operator/;

// The test main points XDG_DATA_HOME into a fresh folder, so the trash is the test's own and does
// not exist yet.
juce::File trashFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("Trash");
}

TEST (Trash, ADeletedPresetLandsInTheTrashWithItsOldPath)
{
    // Probes for GIO at run time and closes the handle at once; where it is missing the test is
    // skipped, not failed.
    if (auto* gio = dlopen ("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL))
        dlclose (gio);
    else
        GTEST_SKIP() << "GIO is not installed";

    fixtures::TempFolder patches, users;
    PluginProcessor processor { patches.get() };
    quv::PresetManager manager { processor, "morvask", "velmo24", "com.morvask.velmo24", users.get() };
    ASSERT_TRUE (manager.save ("Trashed Pad").wasOk());
    const auto file = users / "Trashed Pad.quvpreset";
    juce::MemoryBlock bytes;
    // The bytes must be read before the deletion, as they are compared with the trashed copy
    // afterwards.
    ASSERT_TRUE (file.loadFileAsData (bytes));

    ASSERT_TRUE (manager.deleteUserPreset ("Trashed Pad").wasOk());
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager.currentName, "");

    juce::MemoryBlock trashed;
    EXPECT_TRUE ((trashFolder() / "files" / "Trashed Pad.quvpreset").loadFileAsData (trashed));
    EXPECT_EQ (trashed, bytes);
    // The info file records the path in percent-encoded form, so "Trashed Pad" appears as
    // "Trashed%20Pad".
    const auto info = (trashFolder() / "info" / "Trashed Pad.quvpreset.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.contains ("Path=" + file.getFullPathName().replace (" ", "%20") + "\n")) << info;
}

TEST (Trash, RemoveDeletesWhenThereIsNoTrash)
{
    fixtures::TempFolder folder;
    const auto file = folder / "x";
    const auto refuse = [] (const juce::File&) { return false; };

    ASSERT_TRUE (file.replaceWithText ("x"));
    // With both steps refusing, remove reports failure and the file stays. The second call then
    // needs the same file to show that the fallback deletes it.
    EXPECT_FALSE ((quv::Trash { refuse, refuse }.remove (file)));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE ((quv::Trash { refuse, quv::Trash::deleteFile }.remove (file)));
    EXPECT_FALSE (file.exists());
}
} // namespace
