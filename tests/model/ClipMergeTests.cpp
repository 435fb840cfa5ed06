#include "model/ClipMerge.h"

#include <gtest/gtest.h>

namespace
{
    MusicClip clip (const char* id, int start, int length, const char* noteId, int noteStart, int noteLength)
    {
        MusicClip c;
        c.id = id;
        c.startTick = start;
        c.lengthTick = length;
        MusicNote n;
        n.id = noteId;
        n.startTick = noteStart;
        n.durationTick = noteLength;
        c.notes.push_back (n);
        return c;
    }

    /** Three clips one after another and a short one lying inside the first. */
    MusicTrack fourClips()
    {
        MusicTrack track;
        track.clips = { clip ("x", 0, 1920, "p", 100, 50), clip ("y", 1920, 1920, "q", 0, 100),
                        clip ("z", 3840, 1920, "r", 10, 20), clip ("w", 500, 100, "s", 0, 10) };
        return track;
    }

    /** "id:start+length[note ...]" per clip; a note id the fixture did not give reads "new". */
    std::string describe (const MusicTrack& track)
    {
        std::string text;
        for (const auto& c : track.clips)
        {
            text += (text.empty() ? "" : " ") + c.id.toStdString() + ":" + std::to_string (c.startTick) + "+"
                  + std::to_string (c.lengthTick) + "[";
            for (size_t i = 0; i < c.notes.size(); ++i)
            {
                const auto& n = c.notes[i];
                const auto known = juce::StringArray { "p", "q", "r", "s" }.contains (n.id);
                text += (i == 0 ? "" : " ") + (known ? n.id.toStdString() : "new") + "@" + std::to_string (n.startTick);
            }
            text += "]";
        }
        return text;
    }
}

TEST (ClipMerge, MovesTheNotesIntoTheTargetAndRemovesTheOthers)
{
    using Ids = ClipMerge::NoteIds;
    struct Case { const char* name; int target; std::vector<int> others; Ids ids; bool merges; const char* after; };
    const char* untouched = "x:0+1920[p@100] y:1920+1920[q@0] z:3840+1920[r@10] w:500+100[s@0]";
    const Case cases[] = {
        { "gluing the next clip keeps its notes' ids", 0, { 1 }, Ids::keep, true,
          "x:0+3840[p@100 q@1920] z:3840+1920[r@10] w:500+100[s@0]" },
        { "merging three gives the moved notes new ids", 0, { 1, 2 }, Ids::fresh, true,
          "x:0+5760[p@100 new@1920 new@3850] w:500+100[s@0]" },
        { "a clip inside the target does not shorten it", 0, { 3 }, Ids::keep, true,
          "x:0+1920[p@100 s@500] y:1920+1920[q@0] z:3840+1920[r@10]" },
        { "a clip starting before the target is refused", 1, { 0 }, Ids::keep, false, untouched },
        { "nothing to merge is refused", 0, {}, Ids::keep, false, untouched },
        { "a repeated clip is refused", 0, { 1, 1 }, Ids::keep, false, untouched },
        { "the target among the others is refused", 0, { 0 }, Ids::keep, false, untouched },
        { "a target that does not exist is refused", 7, { 1 }, Ids::keep, false, untouched },
        { "another clip that does not exist is refused", 0, { 4 }, Ids::fresh, false, untouched },
    };
    for (const auto& c : cases)
    {
        auto track = fourClips();
        juce::String message;
        EXPECT_EQ (ClipMerge::mergeInto (track, c.target, c.others, c.ids, message), c.merges) << c.name;
        EXPECT_EQ (describe (track), c.after) << c.name;
        EXPECT_EQ (message.isNotEmpty(), ! c.merges) << c.name;
    }
}
