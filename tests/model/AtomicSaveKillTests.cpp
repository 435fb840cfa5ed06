#include "app/foundation/SettingsFile.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    // A song of about 2 MB. The two variants differ in the tempo, in every note, in their clips'
    // names and places and in their number of tracks.
    juce::String largeSongText (int variant)
    {
        MusicProject song;
        song.tempoBpm = variant == 0 ? 100.0f : 140.0f;
        for (int copy = 0; copy < 5 + variant; ++copy)
            for (int t = 0; t < 3; ++t)
            {
                auto track = song.tracks[(size_t) t];
                track.name << " copy " << copy;
                for (auto& clip : track.clips)
                {
                    clip.name << (variant == 0 ? " first" : " second");
                    clip.startTick += variant * 480;
                    for (int n = 0; n < 8; ++n)
                        clip.notes.insert (clip.notes.end(), clip.notes.begin(), clip.notes.begin() + 32);
                    for (auto& note : clip.notes)
                    {
                        note.pitch = juce::jlimit (0, 127, note.pitch + 5 * variant);
                        note.velocity = 30 + 60 * variant + note.pitch % 30;
                    }
                }
                song.tracks.push_back (std::move (track));
            }
        return song.toJson();
    }

    ino_t inodeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    // The whole number an environment variable holds, or `fallback` when it is unset or empty;
    // false when it holds anything else.
    bool numberFromEnvironment (const char* name, juce::int64 fallback, juce::int64& value)
    {
        const char* text = std::getenv (name);
        if (text == nullptr || *text == 0)
        {
            value = fallback;
            return true;
        }
        char* end = nullptr;
        value = std::strtoll (text, &end, 10);
        return *end == 0;
    }
}

// Savers write two large songs in turn over their files and are killed with SIGKILL at random
// moments; after every kill the file must hold one of the two complete texts and load.
// BRINDLESTAVE_KILL_TEST_KILLS sets the number of kills (150 by default; the test runs until it
// has killed that many, however long that takes) for long runs; BRINDLESTAVE_KILL_TEST_SEED replays the kill moments of a run that
// printed that seed (each run takes a fresh one otherwise).
TEST (AtomicSaveKill, AKilledSaverLeavesTheOldOrTheNewCompleteFile)
{
    constexpr int kSavers = 3;   // killed side by side, for more kills in less time
    juce::int64 killsSetting = 0, seed = 0;
    ASSERT_TRUE (numberFromEnvironment ("BRINDLESTAVE_KILL_TEST_KILLS", 150, killsSetting)) << "BRINDLESTAVE_KILL_TEST_KILLS is not a number";
    ASSERT_TRUE (numberFromEnvironment ("BRINDLESTAVE_KILL_TEST_SEED", (juce::int64) std::random_device {}(), seed)) << "BRINDLESTAVE_KILL_TEST_SEED is not a number";
    const auto wantedKills = (int) juce::jlimit<juce::int64> (1, 1000000, killsSetting);
    std::cout << "kill test seed: " << seed << " (BRINDLESTAVE_KILL_TEST_SEED=" << seed << " replays it)" << std::endl;
    RecordProperty ("seed", std::to_string (seed));

    const auto folder = TestSupport::freshFolder ("kill-test");
    const juce::String texts[] = { largeSongText (0), largeSongText (1) };
    ASSERT_GT (texts[0].length(), 1000000);
    MusicProject songs[2];
    ASSERT_TRUE (songs[0].fromJson (texts[0]) && songs[1].fromJson (texts[1]));
    ASSERT_NE (songs[0].tracks.size(), songs[1].tracks.size());
    const auto textA = folder.getChildFile ("a.json"), textB = folder.getChildFile ("b.json");
    ASSERT_TRUE (textA.replaceWithText (texts[0]) && textB.replaceWithText (texts[1]));

    std::vector<juce::File> targets;
    for (int i = 0; i < kSavers; ++i)
    {
        targets.push_back (folder.getChildFile ("Song " + juce::String (i) + ".tesk"));
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (targets.back(), texts[0]));
    }

    juce::Random random (seed);
    int kills = 0;
    int seen[2] = {};

    while (kills < wantedKills)
    {
        std::vector<ino_t> before;
        std::vector<std::unique_ptr<TestSupport::BackgroundProcess>> savers;
        for (const auto& target : targets)
        {
            before.push_back (inodeOf (target));
            savers.push_back (std::make_unique<TestSupport::BackgroundProcess> (
                juce::StringArray { BRINDLESTAVE_SAVE_LOOP_BINARY, target.getFullPathName(),
                                    textA.getFullPathName(), textB.getFullPathName() },
                std::map<std::string, std::string> {}));
        }

        // Kill once each saver has replaced its file, at random moments of its later writes, so
        // that a busy machine cannot make every kill land before any write.
        const auto started = Clock::now();
        for (size_t i = 0; i < targets.size(); ++i)
            while (inodeOf (targets[i]) == before[i] && Clock::now() - started < std::chrono::seconds (5))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (auto& saver : savers)
        {
            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (15000)));
            saver.reset();   // SIGKILL, wherever the saver happens to be
        }

        for (const auto& target : targets)
        {
            ++kills;
            const auto text = target.loadFileAsString();
            const int which = text == texts[0] ? 0 : text == texts[1] ? 1 : -1;
            ASSERT_GE (which, 0) << "after kill " << kills << " (seed " << seed << ") the file holds " << text.length() << " characters";
            ++seen[which];
            if (kills % 60 == 0)
            {
                // It loads as the whole song it was: its tempo, tracks and notes.
                MusicProject loaded;
                ASSERT_TRUE (loaded.fromJson (text));
                EXPECT_EQ (loaded.toJson(), songs[which].toJson());
            }
        }
    }

    // A saver killed while writing leaves no temporary file behind (its file has no name until
    // the text is on disk); only a kill in the instant between naming and renaming leaves one,
    // and the next save of that song removes it.
    const auto leftovers = folder.getNumberOfChildFiles (juce::File::findFiles, "*.tmp");
    for (const auto& target : targets)
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (target, texts[0]));
    RecordProperty ("kills", kills);
    std::cout << "kills: " << kills << " of " << wantedKills << " asked (first text " << seen[0] << ", second text "
              << seen[1] << "), temporary files left: " << leftovers << std::endl;
    EXPECT_GE (kills, wantedKills);
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0) << "after the next save of each song";
}

// A settings save killed at a random moment leaves the whole file (the old or the new value) and
// beside it at most a hidden temporary file (a kill in the instant between naming the finished file
// and renaming it), which the next start removes.
TEST (AtomicSaveKill, AKilledSettingsSaveLeavesTheWholeFileAndNothingBesideIt)
{
    const auto folder = TestSupport::freshFolder ("settings-kill");
    const auto settings = folder.getChildFile ("config/Brindlestave.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    const juce::String values[] = { juce::String::repeatedString ("first ", 50000), juce::String::repeatedString ("second ", 50000) };
    const auto valueA = folder.getChildFile ("a.txt"), valueB = folder.getChildFile ("b.txt");
    ASSERT_TRUE (valueA.replaceWithText (values[0]) && valueB.replaceWithText (values[1]));

    juce::Random random;
    int seen[2] = {};
    for (int kill = 1; kill <= 40; ++kill)
    {
        const auto before = inodeOf (settings);
        {
            TestSupport::BackgroundProcess saver ({ BRINDLESTAVE_SAVE_LOOP_BINARY, "--settings", settings.getFullPathName(),
                                                    valueA.getFullPathName(), valueB.getFullPathName() },
                                                  {});
            // Killed once it has replaced the file, at a random moment of its later saves.
            ASSERT_TRUE (TestSupport::waitUntil ([&] { return inodeOf (settings) != before; }, 10000));
            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (15000)));
        }   // SIGKILL, wherever the saver happens to be

        SCOPED_TRACE ("kill " + juce::String (kill));
        const auto beside = [&]
        {
            juce::StringArray names;
            for (const auto& file : settings.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false))
                if (file != settings)
                    names.add (file.getFileName());
            return names;
        };
        const auto left = beside();
        EXPECT_LE (left.size(), 1) << left.joinIntoString (", ");
        for (const auto& name : left)
            EXPECT_TRUE (name.startsWith (".Brindlestave.settings.") && name.endsWith (".tmp")) << name;
        SettingsFile::removeLeftOverTemporaryFiles (settings);   // as the program's start does
        EXPECT_TRUE (beside().isEmpty()) << beside().joinIntoString (", ");
        SettingsFile reader (settings, 0);
        ASSERT_TRUE (reader.isValidFile());
        const auto value = reader.getValue ("text");
        const int which = value == values[0] ? 0 : value == values[1] ? 1 : -1;
        ASSERT_GE (which, 0) << "the value holds " << value.length() << " characters";
        ++seen[which];
    }
    EXPECT_GT (seen[0] + seen[1], 0);
}
