/*
 * Exercises several SettingsFile objects over the one file that AppBrand::settingsFile() names.
 * Saves must merge by key, changes still pending must be written when their object is destroyed,
 * and a file that cannot be parsed must be kept under another name before a new one replaces it.
 * The tests share that path, so each first deletes the file or overwrites it with its own text.
 */
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (SettingsFile, ObjectsSideBySideKeepEachOthersKeys)
{
    AppBrand::settingsFile().deleteFile();

    // Both objects exist before either saves, so the second save must keep the key the first one
    // wrote.
    SettingsFile first;
    SettingsFile second;
    first.setValue ("ui.language", "Japanese");
    second.setValue ("midi.inputDevice", "Keyboard");
    second.setValue ("Case.Sensitive", 1);
    second.setValue ("case.sensitive", 2);
    ASSERT_TRUE (first.save());
    ASSERT_TRUE (second.save());

    SettingsFile reader;
    EXPECT_EQ (reader.getValue ("ui.language"), "Japanese");
    EXPECT_EQ (reader.getValue ("midi.inputDevice"), "Keyboard");
    EXPECT_EQ (reader.getIntValue ("Case.Sensitive"), 1);
    EXPECT_EQ (reader.getIntValue ("case.sensitive"), 2);

    // A stale object removing one key leaves keys written since it was opened.
    first.removeValue ("midi.inputDevice");
    {
        SettingsFile later (0);
        // There is no save() call, so the value has to be on disk by the end of this scope.
        later.setValue ("backup.maxPerProject", 40);
    }
    ASSERT_TRUE (first.save());

    reader.reload();
    EXPECT_FALSE (reader.containsKey ("midi.inputDevice"));
    EXPECT_EQ (reader.getIntValue ("backup.maxPerProject"), 40);
    EXPECT_EQ (reader.getValue ("ui.language"), "Japanese");
    EXPECT_TRUE (AppBrand::settingsFile().existsAsFile());
}

TEST (SettingsFile, PendingChangesReachTheDiskWhenTheObjectGoes)
{
    AppBrand::settingsFile().deleteFile();
    {
        SettingsFile writer;
        writer.setValue ("project.autosaveMinutes", 5);
        writer.setValue ("ai.offlineFallbackEnabled", true);
        // Opened while writer's changes are pending, so it must not see them. It is also destroyed
        // before writer, which was declared first.
        SettingsFile other;
        EXPECT_FALSE (other.containsKey ("project.autosaveMinutes"));
    }
    SettingsFile reader;
    EXPECT_EQ (reader.getIntValue ("project.autosaveMinutes"), 5);
    EXPECT_TRUE (reader.getBoolValue ("ai.offlineFallbackEnabled"));
    EXPECT_EQ (reader.getIntValue ("missing", 7), 7);
    EXPECT_TRUE (juce::XmlDocument::parse (AppBrand::settingsFile()) != nullptr);
}

TEST (SettingsFile, AnUnreadableFileIsKeptAsideBeforeAFreshOneIsWritten)
{
    const auto file = AppBrand::settingsFile();
    file.getParentDirectory().createDirectory();
    // The text stops before the tag is closed, so it cannot be parsed as XML.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"ui.language\" val=\"Japanese\""));

    SettingsFile writer (0);
    EXPECT_FALSE (writer.isValidFile());
    // The checks below run while writer is still alive and without a save(), so this call itself
    // has to set the old file aside and write the new one.
    writer.setValue ("midi.inputDeviceId", "keys");

    const auto keptAside = file.getSiblingFile ("Brindlestave.settings.corrupt");
    EXPECT_EQ (keptAside.loadFileAsString(), "<PROPERTIES><VALUE name=\"ui.language\" val=\"Japanese\"");
    SettingsFile reader;
    EXPECT_TRUE (reader.isValidFile());
    EXPECT_EQ (reader.getValue ("midi.inputDeviceId"), "keys");
}
