/*
 * Takes one lane score text the whole way into a song: the parser turns it into actions using the
 * song's ticks per beat, and the applier runs them on the default project. The checks then follow
 * the header, the drum lane and the bass lane to the tempo, tracks, clips and notes they end up
 * as.
 */
#include "ai/AISuggestionEngine.h"
#include "ai/ApplierTestSupport.h"

using namespace ApplierTestSupport;

namespace
{
    // "pitch@start/duration" of a clip's notes.
    juce::String notesText (const MusicClip& c)
    {
        juce::StringArray list;
        for (const auto& n : c.notes)
            list.add (juce::String (n.pitch) + "@" + juce::String (n.startTick) + "/" + juce::String (n.durationTick));
        return list.joinIntoString (" ");
    }
}

TEST (ReplyToSong, ALaneScoreReplyAppliedToTheDefaultSong)
{
    const auto reply = "TESK_LANES\n"
                       "@ bpm100 ts3/4 key A:minor g12\n"
                       "T D role=drums\n"
                       "P beat len1\n"
                       "r 0 3 6 9\n"
                       "p k s k s\n"
                       "U beat b1 x2\n"
                       "T B role=bass name=Sub_Line\n"
                       "P line len2\n"
                       "r 0 12\n"
                       "p A1 E2\n"
                       "d 12 12\n"
                       "v 90 -10\n"
                       "U line\n";

    MusicProject project;   // the default three-track song: a melody, chords and drums, each with clips
    // Count and end are read before applying, because the drum lane appends its clips to this same
    // track.
    const auto defaultDrumClips = project.tracks[2].clips.size();
    const auto songEnd = project.tracks[2].getEndTick();

    const auto actions = AISuggestionEngine::parseAssistantContent (reply, AISuggestionEngine::SuggestionFormat::laneScore, project.ppq);
    const auto result = apply (project, actions);
    EXPECT_EQ (result.applied, (int) actions.size());
    EXPECT_EQ (result.skipped, 0);

    EXPECT_EQ (project.tempoBpm, 100.0f);
    EXPECT_EQ (project.timeSigNumerator, 3);
    EXPECT_EQ (project.keyRootNote, 9);
    EXPECT_EQ (project.scale, "minor");

    // The drums go to the song's own drum track (reused by role), after its clips.
    ASSERT_EQ (project.tracks.size(), 4u);
    const auto& drums = project.tracks[2];
    // "x2" places the one-bar pattern twice, as two clips in a row.
    ASSERT_EQ (drums.clips.size(), defaultDrumClips + 2);
    const auto& firstBeat = drums.clips[defaultDrumClips];
    EXPECT_EQ (firstBeat.name, "beat");
    EXPECT_EQ (firstBeat.startTick, songEnd);
    // One bar of 3/4 is three beats of 480 ticks. With 12 grid steps to the bar a step is 120
    // ticks, so step 3 starts at 360.
    EXPECT_EQ (firstBeat.lengthTick, 1440);
    EXPECT_EQ (notesText (firstBeat), "36@0/120 38@360/120 36@720/120 38@1080/120");
    EXPECT_EQ (drums.clips.back().startTick, songEnd + 1440);

    // The bass is a new track with the lane's name and the bass sound.
    const auto& bass = project.tracks[3];
    EXPECT_EQ (bass.name, "Sub Line");
    EXPECT_EQ (bass.role, "bass");
    EXPECT_EQ (bass.instrument.preset, "Bass");
    EXPECT_EQ (bass.instrument.gmProgram, 33);
    ASSERT_EQ (bass.clips.size(), 1u);
    // A new track starts at the song's beginning, while the drums went after existing clips.
    EXPECT_EQ (bass.clips[0].startTick, 0);
    EXPECT_EQ (bass.clips[0].lengthTick, 2880);
    // A1 is pitch 33 and E2 is 40. Each lasts 12 steps of 120 ticks, which is 1440.
    EXPECT_EQ (notesText (bass.clips[0]), "33@0/1440 40@1440/1440");
    EXPECT_EQ (bass.clips[0].notes[1].velocity, 90);

    expectValidSong (project);
}
