#include "model/MusicProject.h"
#include "model/ProjectManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
    // A song of about 2 MB whose text differs with `tempo`.
    juce::String largeSongText (float tempo)
    {
        MusicProject song;
        song.tempoBpm = tempo;
        for (int copy = 0; copy < 5; ++copy)
            for (int t = 0; t < 3; ++t)
            {
                auto track = song.tracks[(size_t) t];
                track.name << " copy " << copy;
                for (auto& clip : track.clips)
                    for (int n = 0; n < 8; ++n)
                        clip.notes.insert (clip.notes.end(), clip.notes.begin(), clip.notes.begin() + 32);
                song.tracks.push_back (std::move (track));
            }
        return song.toJson();
    }
}

// A child saves two large songs in turn over one file and is killed with SIGKILL at random
// moments; after every kill the file must hold one of the two complete texts and load.
TEST (AtomicSaveKill, AKilledSaverLeavesTheOldOrTheNewCompleteFile)
{
    const auto folder = TestSupport::freshFolder ("kill-test");
    const auto target = folder.getChildFile ("Song.tesk");
    const juce::String texts[] = { largeSongText (100.0f), largeSongText (140.0f) };
    ASSERT_GT (texts[0].length(), 1000000);
    ASSERT_TRUE (folder.getChildFile ("a.json").replaceWithText (texts[0]));
    ASSERT_TRUE (folder.getChildFile ("b.json").replaceWithText (texts[1]));
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (target, texts[0]));

    const juce::StringArray arguments { BRINDLESTAVE_SAVE_LOOP_BINARY, target.getFullPathName(),
                                        folder.getChildFile ("a.json").getFullPathName(),
                                        folder.getChildFile ("b.json").getFullPathName() };
    juce::Random random (20240611);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (45);
    int kills = 0;
    int seen[2] = {};

    while (kills < 300 && std::chrono::steady_clock::now() < deadline)
    {
        {
            TestSupport::BackgroundProcess saver (arguments, {});
            std::this_thread::sleep_for (std::chrono::milliseconds (5 + random.nextInt (60)));
        }   // SIGKILL, wherever the saver happens to be
        ++kills;

        const auto text = target.loadFileAsString();
        const int which = text == texts[0] ? 0 : text == texts[1] ? 1 : -1;
        ASSERT_GE (which, 0) << "after kill " << kills << " the file holds " << text.length() << " characters";
        ++seen[which];
        if (kills % 50 == 0)
        {
            MusicProject loaded;
            ASSERT_TRUE (loaded.fromJson (text));
        }
    }

    // A saver killed while writing leaves no temporary file behind (its file had no name yet).
    const auto leftovers = folder.getNumberOfChildFiles (juce::File::findFiles, "*.tmp");
    RecordProperty ("kills", kills);
    std::cout << "kills: " << kills << " (old text " << seen[0] << ", new text " << seen[1]
              << "), temporary files left: " << leftovers << std::endl;
    EXPECT_LE (leftovers, kills / 20);
    EXPECT_GE (kills, 100);
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);   // the saver really did replace the file between kills
}
