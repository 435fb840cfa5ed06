// Up and Down move the clips drawn selected to the next row through the real window: a move that
// would run a clip into one of the other row (notes ringing past a clip's end included) is refused
// whole and the status bar says why, in English and Japanese, as the other refused edits do.
#include "editors/ArrangementComponent.h"
#include "main/EditFrameWalk.h"
#include "model/ProjectUndoManager.h"
#include "support/FixtureSong.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace
{
    // The fixture song's rows: Drums (Beat 0-7680, the muted Fill 7680-9600), Bass (Clip 2
    // 0-7680, its last note ringing to 8160), Lead (Melody 1920-7680), then the audio track.
    constexpr int kDrums = 0, kBass = 1, kLead = 2;

    /** Bass's last note ends with its clip: nothing rings into Fill's place on the Bass row. */
    void shortenTheRingingNote (MusicProject& song)
    {
        song.tracks[(size_t) kBass].clips[0].notes.back().durationTick = 480;
    }

    juce::String rowsOf (const MusicProject& song)
    {
        juce::StringArray rows;
        for (const auto& track : song.tracks)
        {
            juce::StringArray names;
            for (const auto& clip : track.clips)
                names.add (clip.name);
            rows.add (track.name + ": " + names.joinIntoString (", "));
        }
        return rows.joinIntoString (" | ");
    }
}

TEST (ClipRowKeys, AMoveIntoAClipOfTheOtherRowIsRefusedAndSaysWhy)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        const char* name;
        int track, clip;
        int key;
        void (*tweak) (MusicProject&);
        bool moves, says;
    };
    const Case cases[] = {
        { "the muted Fill, Down: Bass's last note rings into its place", kDrums, 1, juce::KeyPress::downKey, nullptr, false, true },
        { "the muted Fill, Down, nothing ringing there", kDrums, 1, juce::KeyPress::downKey, shortenTheRingingNote, true, false },
        { "Beat, Down onto Clip 2", kDrums, 0, juce::KeyPress::downKey, shortenTheRingingNote, false, true },
        { "Melody, Up onto Clip 2", kLead, 0, juce::KeyPress::upKey, nullptr, false, true },
        { "Fill, Up from the first row", kDrums, 1, juce::KeyPress::upKey, nullptr, false, false },
    };

    EditFrameWalk walk ({});
    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (japanese ? " (Japanese)" : ""));
            auto song = FixtureSong::build (FixtureSong::committedFolder());
            if (c.tweak != nullptr)
                c.tweak (song);
            UiTestSupport::openSong (walk.main(), std::move (song));
            walk.lanes().clearClipSelection();
            walk.useTool (EditTool::Select);
            walk.main().setStatusMessage ({});
            const auto clipId = walk.song().tracks[(size_t) c.track].clips[(size_t) c.clip].id;
            UiInput::click (walk.lanes(), walk.clipPoint (c.track, c.clip));
            const auto before = walk.song().toJson();

            EXPECT_TRUE (UiInput::pressKey (walk.lanes(), juce::KeyPress (c.key)));
            walk.settle();

            const auto& tracks = walk.song().tracks;
            const auto target = c.track + (c.key == juce::KeyPress::downKey ? 1 : -1);
            if (c.moves)
            {
                ASSERT_TRUE (juce::isPositiveAndBelow (target, (int) tracks.size()));
                EXPECT_TRUE (std::any_of (tracks[(size_t) target].clips.begin(), tracks[(size_t) target].clips.end(),
                                          [&clipId] (const MusicClip& clip) { return clip.id == clipId; })) << rowsOf (walk.song());
                EXPECT_EQ (walk.song().getUndoManager()->getHistory().getUndoDescriptions().size(), 1);
            }
            else
            {
                EXPECT_EQ (walk.song().toJson(), before) << "the song as it was: " << rowsOf (walk.song());
                EXPECT_FALSE (walk.song().canUndo()) << "no undo step";
            }
            EXPECT_EQ (walk.main().getStatusMessage(),
                       ! c.says ? juce::String()
                       : japanese ? juce::String::fromUTF8 ("ノートが同じトラックの次のクリップに重なるため、変更しませんでした。")
                                  : juce::String ("The notes would run into the next clip of their track: nothing was changed."));

            // The clip stays drawn selected where it now is: the next key takes it again.
            const auto& after = walk.song().tracks;
            for (int t = 0; t < (int) after.size(); ++t)
                for (int i = 0; i < (int) after[(size_t) t].clips.size(); ++i)
                    EXPECT_EQ (walk.lanes().isClipSelected (t, i), after[(size_t) t].clips[(size_t) i].id == clipId)
                        << after[(size_t) t].clips[(size_t) i].name;
        }
    }
}
