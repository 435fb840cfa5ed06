#include "model/ClipSplit.h"

#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    /** A track whose first clip "Verse" (muted, 1000..2920) holds a note at 0, one across tick 480,
        one starting at 480 and one ending at 480; a second clip follows at 4000. */
    MusicTrack verseTrack()
    {
        auto track = SongBuilders::track ({ { 60, 0, 100, 100, "a" }, { 62, 400, 200, 100, "b" },
                                            { 64, 480, 100, 100, "c" }, { 65, 300, 180, 100, "d" } },
                                          1000);
        auto& verse = track.clips[0];
        verse.id = "verse";
        verse.name = "Verse";
        verse.lengthTick = 1920;
        verse.clipMuted = true;
        MusicClip chorus;
        chorus.id = "chorus";
        chorus.name = "Chorus";
        chorus.startTick = 4000;
        track.clips.push_back (chorus);
        return track;
    }

    /** "id@start+length" for each note; an id the fixture did not give reads "new". */
    std::string describe (const std::vector<MusicNote>& notes)
    {
        std::string text;
        for (const auto& n : notes)
        {
            const auto known = juce::StringArray { "a", "b", "c", "d" }.contains (n.id);
            text += (text.empty() ? "" : " ") + (known ? n.id.toStdString() : "new") + "@" + std::to_string (n.startTick)
                  + "+" + std::to_string (n.durationTick);
        }
        return text;
    }
}

TEST (ClipSplit, SplitsAClipByEachRule)
{
    struct Case
    {
        const char* name;
        ClipSplit::Rule rule;
        int clipIndex, split;
        bool splits;
        const char* firstNotes;
        const char* secondNotes;
        size_t secondIndex;
        const char* secondName;
        bool secondMuted;
    };
    const Case cases[] = {
        { "cut tool: a note across the split sounds in both halves", ClipSplit::kCutTool, 0, 480, true,
          "a@0+100 b@400+80 d@300+180", "new@0+120 c@0+100", 1, "Verse (R)", true },
        { "assistant: a note across the split stays whole", ClipSplit::kAssistant, 0, 480, true,
          "a@0+100 b@400+200 d@300+180", "c@0+100", 2, "Verse (2)", false },
        { "cut tool: a split on the first tick after 0 cuts the note at 0", ClipSplit::kCutTool, 0, 1, true,
          "a@0+1", "new@0+99 b@399+200 c@479+100 d@299+180", 1, "Verse (R)", true },
        { "a split on the clip's start is refused", ClipSplit::kCutTool, 0, 0, false, "", "", 0, "", false },
        { "a split on the clip's end is refused", ClipSplit::kAssistant, 0, 1920, false, "", "", 0, "", false },
        { "a split before the clip is refused", ClipSplit::kCutTool, 0, -5, false, "", "", 0, "", false },
        { "a split past the clip is refused", ClipSplit::kAssistant, 0, 5000, false, "", "", 0, "", false },
        { "a clip that does not exist is refused", ClipSplit::kCutTool, 2, 480, false, "", "", 0, "", false },
    };
    for (const auto& c : cases)
    {
        auto track = verseTrack();
        const auto before = track.clips;
        juce::String message;
        ASSERT_EQ (ClipSplit::splitClip (track, c.clipIndex, c.split, c.rule, message), c.splits) << c.name;
        if (! c.splits)
        {
            EXPECT_TRUE (message.isNotEmpty()) << c.name;
            ASSERT_EQ (track.clips.size(), before.size()) << c.name;
            EXPECT_EQ (describe (track.clips[0].notes), describe (before[0].notes)) << c.name;
            EXPECT_EQ (track.clips[0].lengthTick, before[0].lengthTick) << c.name;
            continue;
        }

        ASSERT_EQ (track.clips.size(), 3u) << c.name;
        const auto& first = track.clips[0];
        const auto& second = track.clips[c.secondIndex];
        EXPECT_EQ (first.id, "verse") << c.name;
        EXPECT_EQ (first.name, "Verse") << c.name;
        EXPECT_EQ (first.startTick, 1000) << c.name;
        EXPECT_EQ (first.lengthTick, c.split) << c.name;
        EXPECT_EQ (describe (first.notes), c.firstNotes) << c.name;
        EXPECT_EQ (describe (second.notes), c.secondNotes) << c.name;
        EXPECT_EQ (second.name, c.secondName) << c.name;
        EXPECT_EQ (second.clipMuted, c.secondMuted) << c.name;
        EXPECT_EQ (second.startTick, 1000 + c.split) << c.name;
        EXPECT_EQ (second.lengthTick, 1920 - c.split) << c.name;
        EXPECT_TRUE (second.id.isNotEmpty() && second.id != "verse" && second.id != "chorus") << c.name;
        EXPECT_EQ (track.clips[3 - c.secondIndex].id, "chorus") << c.name;

        // Every note id names one note in the track.
        juce::StringArray ids;
        for (const auto& clip : track.clips)
            for (const auto& n : clip.notes)
                EXPECT_TRUE (ids.addIfNotAlreadyThere (n.id)) << c.name << ": " << n.id;
    }
}
