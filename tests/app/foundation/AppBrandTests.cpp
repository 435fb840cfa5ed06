/*
 * Checks how AppBrand finds its data folder and settings file, takes over files from folders with
 * older names, shortens paths and creates private files. The first three tests steer it through
 * environment variables that last only as long as their scoped objects, and point them into fresh
 * folders. The migration test lays out a whole tree of old and current files, migrates once,
 * checks which source won for each file, then migrates again to show that nothing changes.
 */
#include "app/foundation/AppBrand.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using TestSupport::ScopedEnvironmentVariable;

TEST (AppBrand, DataFolderFollowsTheVariableElseXdgDataHome)
{
    auto root = TestSupport::freshFolder ("datafolder");
    // This stays set for the whole test, so the first block shows that the application's own
    // variable wins when both are there.
    ScopedEnvironmentVariable data ("XDG_DATA_HOME", root.getChildFile ("share").getFullPathName());

    {
        ScopedEnvironmentVariable appData ("BRINDLESTAVE_APPDATA", root.getChildFile ("custom").getFullPathName());
        EXPECT_EQ (AppBrand::appDataRoot(), root.getChildFile ("custom"));
    }
    {
        // An empty variable counts as none: the root falls back to XDG_DATA_HOME with the
        // application's name added.
        ScopedEnvironmentVariable appData ("BRINDLESTAVE_APPDATA", "");
        EXPECT_EQ (AppBrand::appDataRoot(), root.getChildFile ("share/Brindlestave"));
    }
    {
        ScopedEnvironmentVariable appData ("BRINDLESTAVE_APPDATA", {}, true);
        // Covers the outer value for this block only. With neither variable giving a folder, the
        // root comes from the home folder.
        ScopedEnvironmentVariable noXdg ("XDG_DATA_HOME", {}, true);
        auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        EXPECT_EQ (AppBrand::appDataRoot(), home.getChildFile (".local/share/Brindlestave"));
    }
}

TEST (AppBrand, SettingsFileLivesInXdgConfigHome)
{
    auto root = TestSupport::freshFolder ("config");
    ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", root.getFullPathName());
    EXPECT_EQ (AppBrand::settingsFile(), root.getChildFile ("Brindlestave/Brindlestave.settings"));

    // The XDG rules accept absolute paths only, so a relative value is ignored and the default
    // under the home folder is used.
    ScopedEnvironmentVariable relative ("XDG_CONFIG_HOME", "not/absolute");
    auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (AppBrand::settingsFile(), home.getChildFile (".config/Brindlestave/Brindlestave.settings"));
}

TEST (AppBrand, MigrationTakesTheFirstSourceAndNeverOverwrites)
{
    auto root = TestSupport::freshFolder ("migration");
    auto home = root.getChildFile ("home");
    auto library = home.getChildFile (".local/share");
    auto data = root.getChildFile ("data");
    // Old files are looked for both in the library folder and in a hidden folder of the home
    // folder, so all three variables must point into the test tree before the migration runs.
    ScopedEnvironmentVariable homeVar ("HOME", home.getFullPathName());
    ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", library.getFullPathName());
    ScopedEnvironmentVariable appData ("BRINDLESTAVE_APPDATA", data.getFullPathName());

    auto write = [] (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        // A failed assertion here leaves only the lambda, not the test.
        ASSERT_TRUE (file.replaceWithText (text));
    };

    // Library files: Calvorine is searched before Pelund; an existing target is kept.
    write (library.getChildFile ("Calvorine/recent-files.json"), "calvorine");
    write (library.getChildFile ("Pelund/recent-files.json"), "pelund");
    // Calvorine has no such file, so this one comes from Pelund: the search runs for each file by
    // itself, not once for a whole source folder.
    write (library.getChildFile ("Pelund/vst-collections.json"), "pelund-collections");
    write (data.getChildFile ("instrument-templates.json"), "current");
    write (library.getChildFile ("Calvorine/instrument-templates.json"), "legacy");

    // Settings: the Dovemarle file wins over the later names and lands in the data folder.
    write (library.getChildFile ("Dovemarle/Dovemarle.settings"), "dovemarle-settings");
    write (library.getChildFile ("Kestrelmoor/Kestrelmoor.settings"), "kestrelmoor-settings");
    // Searched apart from the settings, so the two files may come from different old names. It is
    // also renamed, to Brindlestave.auth.
    write (library.getChildFile ("Tobbernook/Tobbernook.auth"), "tobbernook-auth");

    // Backups: per-project folders are added whole, never merged.
    write (data.getChildFile ("backups/SongA/old.tesk"), "existing");
    write (library.getChildFile ("Calvorine/backups/SongA/legacy.tesk"), "legacy-a");
    // SongB exists in two sources. The first one supplies the whole folder, and other.tesk from
    // the second must not be mixed in.
    write (library.getChildFile ("Calvorine/backups/SongB/legacy.tesk"), "legacy-b");
    write (home.getChildFile (".kestrelmoor/backups/SongB/other.tesk"), "hidden-b");
    write (home.getChildFile (".kestrelmoor/backups/SongC/c.tesk"), "hidden-c");

    // Harrowfell hands over its whole folder, hidden entries included, but not into existing folders.
    write (library.getChildFile ("Harrowfell/.hidden-note"), "hidden");
    // The data folder already has "backups" because of SongA, so this folder is passed over whole,
    // though SongZ itself would be new. The hidden note has no counterpart there and is taken.
    write (library.getChildFile ("Harrowfell/backups/SongZ/z.tesk"), "z");

    AppBrand::migrateLegacySettingsIfNeeded();

    EXPECT_EQ (data.getChildFile ("recent-files.json").loadFileAsString(), "calvorine");
    EXPECT_EQ (data.getChildFile ("vst-collections.json").loadFileAsString(), "pelund-collections");
    EXPECT_EQ (data.getChildFile ("instrument-templates.json").loadFileAsString(), "current");
    EXPECT_EQ (data.getChildFile ("Brindlestave.settings").loadFileAsString(), "dovemarle-settings");
    EXPECT_EQ (data.getChildFile ("Brindlestave.auth").loadFileAsString(), "tobbernook-auth");
    EXPECT_EQ (data.getChildFile (".hidden-note").loadFileAsString(), "hidden");

    EXPECT_TRUE (data.getChildFile ("backups/SongA/old.tesk").existsAsFile());
    EXPECT_FALSE (data.getChildFile ("backups/SongA/legacy.tesk").exists());
    EXPECT_EQ (data.getChildFile ("backups/SongB/legacy.tesk").loadFileAsString(), "legacy-b");
    EXPECT_FALSE (data.getChildFile ("backups/SongB/other.tesk").exists());
    EXPECT_EQ (data.getChildFile ("backups/SongC/c.tesk").loadFileAsString(), "hidden-c");
    EXPECT_FALSE (data.getChildFile ("backups/SongZ").exists());

    // A second start changes nothing.
    write (library.getChildFile ("Calvorine/recent-files.json"), "newer");
    // The source now says "newer", but the target exists and is kept, so a later start cannot undo
    // the user's current files.
    AppBrand::migrateLegacySettingsIfNeeded();
    EXPECT_EQ (data.getChildFile ("recent-files.json").loadFileAsString(), "calvorine");
}

TEST (AppBrand, PathsForPromptsAndThumbnails)
{
    struct Case { const char* path; const char* expected; };
    // Only the last part of a path may remain, which keeps the "someone" of the home folder out of
    // a prompt. Blank input gives an empty text, and a trailing slash still gives the folder's
    // name.
    const Case cases[] = {
        { "/home/someone/Music/My Song.mid", "My Song.mid" },
        { "   ", "" },
        { "bare.tesk", "bare.tesk" },
        { "/home/someone/folder/", "folder" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (AppBrand::redactPathForPrompt (c.path), c.expected) << c.path;

    // The identifier contains ":" and "/". A slash left in place would add a folder level, which
    // the parent check below would catch.
    auto thumb = AppBrand::instrumentThumbnailFile ("vst3:Maker/Synth:1");
    EXPECT_EQ (thumb.getParentDirectory(), AppBrand::appDataRoot().getChildFile ("instrument-thumbnails"));
    EXPECT_TRUE (thumb.getFileName().endsWith (".png"));
    EXPECT_FALSE (thumb.getFileName().containsAnyOf ("/:"));
}

TEST (AppBrand, PrivateFilesAreCreatedExclusivelyAndReadableOnlyByTheUser)
{
    auto folder = AppBrand::privateTempFolder();
    ASSERT_TRUE (folder.isDirectory());
    struct stat info {};
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, here for the owner alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    auto file = folder.getChildFile ("secret-prompt.txt");
    // Creation is exclusive, so a file left by an earlier run would make the first write fail.
    file.deleteFile();
    ASSERT_TRUE (AppBrand::writePrivateFile (file, "song text"));
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (file.loadFileAsString(), "song text");
    // The second write is refused because the file exists, and the first text must survive it.
    EXPECT_FALSE (AppBrand::writePrivateFile (file, "replacement"));
    EXPECT_EQ (file.loadFileAsString(), "song text");
}
