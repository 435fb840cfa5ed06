#include "ai/ApplierTestSupport.h"

using namespace ApplierTestSupport;

namespace
{
    // A details object whose every read throws, to stand for any failure inside an action.
    struct ThrowingDetails : juce::DynamicObject
    {
        bool hasProperty (const juce::Identifier&) const override   { throw std::runtime_error ("broken details"); }
        const juce::var& getProperty (const juce::Identifier&) const override   { throw std::runtime_error ("broken details"); }
    };
}

TEST (SuggestionApplier, CountsAppliedAndSkippedActions)
{
    auto project = song ({ track ("a", "Lead", "melody", { clip ("c1", 0, 1920) }) });
    const auto before = juce::JSON::toString (project.toVar(), true);

    EXPECT_EQ (apply (project, {}).applied, 0);
    EXPECT_EQ (apply (project, {}).skipped, 0);

    // Unknown names, lower-case names included, change nothing; tab actions are accepted and ignored.
    const auto result = apply (project, { action ("add_track"), action ("MAKE_COFFEE"), action ("CREATE_TAB", R"({"name": "B"})"),
                                          action ("SWITCH_TAB"), action ("SET_RECORD_TARGET", "", "a") });
    EXPECT_EQ (result.applied, 3);
    EXPECT_EQ (result.skipped, 2);
    EXPECT_EQ (juce::JSON::toString (project.toVar(), true), before);
    expectValidSong (project);
}

TEST (SuggestionApplier, NoteActionsOnASongWithoutTracks)
{
    auto empty = song ({});
    const auto skipped = apply (empty, { action ("ADD_NOTES", R"({"notes": [{"pitch": 60}]})"), action ("ADD_CLIP") });
    EXPECT_EQ (skipped.skipped, 2);
    EXPECT_TRUE (empty.tracks.empty());

    // REPLACE_NOTES makes the track and clip it needs.
    const auto result = apply (empty, { action ("REPLACE_NOTES", R"({"notes": [{"pitch": 64, "startTick": 240, "durationTick": 120, "velocity": 90}]})") });
    EXPECT_EQ (result.applied, 1);
    ASSERT_EQ (empty.tracks.size(), 1u);
    const auto& made = empty.tracks[0];
    EXPECT_EQ (made.name, "Track 1");
    EXPECT_EQ (made.role, "melody");
    EXPECT_EQ (made.instrument.preset, "Built-in Synth");
    ASSERT_EQ (made.clips.size(), 1u);
    EXPECT_EQ (made.clips[0].name, "Clip 1");
    EXPECT_EQ (made.clips[0].lengthTick, 1920);
    ASSERT_EQ (made.clips[0].notes.size(), 1u);
    EXPECT_EQ (made.clips[0].notes[0].pitch, 64);
    expectValidSong (empty);
}

TEST (SuggestionApplier, ModelNamesLeadToTheTracksAndClipsTheyAdded)
{
    // "Bass Line" is taken, so the new track becomes "Bass Line 2"; the model keeps calling it t1.
    auto project = song ({ track ("old", "Bass Line", "melody", { clip ("k", 0, 1920, { note (60, 0) }) }),
                           track ("quiet", "Empty", "pad") });

    const auto result = apply (project, {
        action ("ADD_TRACK", R"({"name": "Bass Line", "role": "bass"})", "t1"),
        action ("ADD_CLIP", R"({"name": "Verse", "startTick": 1920, "lengthTick": 1920})", "t1"),
        action ("ADD_NOTES", R"({"notes": [{"pitch": 40, "startTick": 0, "durationTick": 480, "velocity": 100}]})"),
        action ("ADD_NOTES", R"({"notes": [{"pitch": 43, "startTick": 480, "durationTick": 480, "velocity": 100}]})", "Bass Line", "Verse"),
        action ("SET_TRACK_EQ", R"({"preset": "bass"})", "t1"),
    });
    EXPECT_EQ (result.applied, 5);

    ASSERT_EQ (project.tracks.size(), 3u);
    const auto& added = project.tracks[2];
    EXPECT_EQ (added.name, "Bass Line 2");
    ASSERT_EQ (added.clips.size(), 1u);
    EXPECT_EQ (added.clips[0].startTick, 1920);
    EXPECT_EQ (starts (added.clips[0]), (std::vector<int> { 0, 480 }));

    // The EQ action does not carry a track and sees no mapping: "t1" names nothing, so it falls to
    // the track with the fewest notes.
    EXPECT_TRUE (trackWithId (project, "quiet").eq.eqEnabled);
    EXPECT_FALSE (added.eq.eqEnabled);
    expectValidSong (project);
}

TEST (SuggestionApplier, TracksOfARoleAreReusedOnlyWhenTheyHaveClipsAndWereThereBefore)
{
    auto project = song ({ track ("bass", "Old Bass", "bass", { clip ("b1", 0, 1920) }),
                           track ("pad", "Empty Pad", "pad") });

    const auto result = apply (project, {
        action ("ADD_TRACK", R"({"name": "New Bass", "role": "Bass"})", "B"),
        action ("ADD_NOTES", R"({"notes": [{"pitch": 36, "startTick": 0, "durationTick": 480, "velocity": 90}]})", "B"),
        action ("ADD_TRACK", R"({"name": "Second Bass", "role": "bass"})", "B2"),
        action ("ADD_TRACK", R"({"role": "pad"})", "P"),   // the pad track has no clips: a track is added
        action ("ADD_CLIP", "", "P"),
        action ("ADD_TRACK", R"({"role": "pad"})", "P2"),  // the pad added by this call is never reused
    });
    EXPECT_EQ (result.applied, 6);

    ASSERT_EQ (project.tracks.size(), 4u);
    EXPECT_EQ (trackWithId (project, "bass").name, "Old Bass");
    EXPECT_EQ (trackWithId (project, "bass").clips[0].notes.size(), 1u);
    EXPECT_EQ (project.tracks[2].clips.size(), 1u);
    EXPECT_TRUE (project.tracks[3].clips.empty());

    // Without reuse every ADD_TRACK adds a track.
    auto fresh = song ({ track ("bass", "Old Bass", "bass", { clip ("b1", 0, 1920) }) });
    apply (fresh, { action ("ADD_TRACK", R"({"role": "bass"})") }, false);
    EXPECT_EQ (fresh.tracks.size(), 2u);
}

TEST (SuggestionApplier, NumbersCountThroughTheActiveTab)
{
    auto project = song ({ track ("a", "A", "melody", { clip ("ca", 0, 1920, { note (60, 0) }) }),
                           track ("b", "B", "melody"),
                           track ("c", "C", "melody", { clip ("cc", 0, 1920, { note (60, 0) }) }) });
    ProjectTab tab;
    tab.id = "t";
    tab.name = "Tab";
    tab.trackIndices = { 2, 0 };
    project.tabs = { tab };

    apply (project, { action ("RENAME_TRACK", R"({"name": "second"})", "2"), action ("RENAME_TRACK", R"({"name": "first"})", "0"),
                      action ("RENAME_TRACK", R"({"name": "minus"})", "-1") });
    EXPECT_EQ (project.tracks[0].name, "second");
    EXPECT_EQ (project.tracks[2].name, "first");

    // "-1" is read as a name that nothing has: the rename goes to the track with the fewest notes.
    EXPECT_EQ (project.tracks[1].name, "minus");
}

TEST (SuggestionApplier, CarriedTrackIsDeletedOnlyByDeleteTrack)
{
    auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920) }), track ("b", "B", "melody") });
    apply (project, { action ("UPDATE_TRACK", R"({"volume": 0.5})", "a"), action ("REMOVE_TRACK") });
    EXPECT_EQ (project.tracks.size(), 2u);

    apply (project, { action ("UPDATE_TRACK", R"({"volume": 0.5})", "a"), action ("DELETE_TRACK") });
    ASSERT_EQ (project.tracks.size(), 1u);
    EXPECT_EQ (project.tracks[0].id, "b");

    // After a deletion nothing is current any more: the next DELETE_TRACK finds no track.
    auto other = song ({ track ("a", "A", "melody"), track ("b", "B", "melody") });
    apply (other, { action ("SELECT_TRACK", "", "a"), action ("DELETE_TRACK"), action ("DELETE_TRACK") });
    EXPECT_EQ (other.tracks.size(), 1u);
}

TEST (SuggestionApplier, AnActionThatThrowsIsSkippedAndTheRestStillRun)
{
    auto project = song ({ track ("a", "A", "melody") });
    AISuggestion broken { "SET_TEMPO", juce::var (new ThrowingDetails()), {}, {} };

    const auto result = apply (project, { broken, action ("SET_TEMPO", R"({"bpm": 90})") });
    EXPECT_EQ (result.skipped, 1);
    EXPECT_EQ (result.applied, 1);
    EXPECT_EQ (project.tempoBpm, 90.0f);
    expectValidSong (project);
}

TEST (SuggestionApplier, ASongFullOfTracksTakesNoMore)
{
    std::vector<MusicTrack> tracks;
    for (int i = 0; i < MusicProject::kMaxTracks - 2; ++i)
        tracks.push_back (track ("", "", "other"));
    auto project = song (std::move (tracks));

    std::vector<AISuggestion> adds (5, action ("ADD_TRACK", R"({"name": "Piano"})"));
    const auto result = apply (project, adds, false);

    EXPECT_EQ ((int) project.tracks.size(), MusicProject::kMaxTracks);
    EXPECT_EQ (result.applied, 2);
    EXPECT_EQ (result.skipped, 3);
    EXPECT_EQ (project.tracks.back().name, "Piano 2");
    MusicProject reloaded;
    EXPECT_TRUE (reloaded.fromJson (project.toJson()));
}

TEST (SuggestionApplier, ATrackOfRecordedSoundTakesNoNotesWhateverNamesIt)
{
    // The recorded track as each road leaves it: an imported file (kind and role "audio"), a take
    // recorded in the program (the built-in synth, role "audio" or the role it was made with).
    struct Recorded { const char* kind; const char* role; };
    const Recorded recordedTracks[] = { { "audio", "audio" }, { "builtin_synth", "audio" }, { "builtin_synth", "melody" },
                                        { "builtin_synth", "" }, { "vst3", "Audio" } };

    // Actions that would write notes on it, by each name the model has for it; what follows a
    // refused action without a track of its own stays off it too.
    const std::vector<std::vector<AISuggestion>> attempts = {
        { action ("ADD_CLIP", R"({"startTick": 0, "lengthTick": 1920})", "vox") },
        { action ("ADD_CLIP", R"({"startTick": 0})", "Vocals"), action ("ADD_NOTES", R"({"notes": [{"pitch": 60, "startTick": 0, "durationTick": 120}]})") },
        { action ("ADD_NOTES", R"({"notes": [{"pitch": 60, "startTick": 0, "durationTick": 120}]})", "2") },
        { action ("ADD_NOTES", R"({"trackName": "Vocals", "notes": [{"pitch": 60, "startTick": 0, "durationTick": 120}]})") },
        { action ("REPLACE_NOTES", R"({"notes": [{"pitch": 62, "startTick": 0, "durationTick": 120}]})", "vox") },
        { action ("SET_DRUM_PATTERN", R"({"rows": [{"name": "Kick", "pitch": 36, "steps": "x..."}]})", "Vocals") },
        { action ("SELECT_TRACK", "", "vox"), action ("ADD_CLIP"), action ("ADD_NOTES", R"({"notes": [{"pitch": 60}]})") },
    };

    for (const auto& recorded : recordedTracks)
    {
        for (size_t a = 0; a < attempts.size(); ++a)
        {
            SCOPED_TRACE (juce::String (recorded.kind) + " role '" + recorded.role + "', attempt " + juce::String ((int) a));
            auto vocals = track ("vox", "Vocals", recorded.role);
            vocals.instrument.kind = recorded.kind;
            AudioClip take;
            take.id = "take";
            take.filePath = "/takes/take.wav";
            take.lengthTick = 1920;
            vocals.audioClips.push_back (take);
            auto project = song ({ track ("lead", "Lead", "melody", { clip ("m", 0, 1920, { note (72, 0, 120, "n1") }) }), vocals });
            const auto before = juce::JSON::toString (project.toVar(), true);

            apply (project, attempts[a]);
            EXPECT_EQ (juce::JSON::toString (project.toVar(), true), before) << "the song changed";
        }
    }

    // A note action without any track goes to a track of notes, never to the recorded one, which
    // has the fewest notes; a mix change on the recorded track keeps its role and sound.
    auto vocals = track ("vox", "Vocals", "audio");
    vocals.audioClips.push_back (AudioClip {});
    vocals.audioClips.back().lengthTick = 480;
    auto project = song ({ vocals, track ("lead", "Lead", "melody", { clip ("m", 0, 1920, { note (72, 0) }) }) });
    const auto result = apply (project, { action ("ADD_NOTES", R"({"notes": [{"pitch": 60, "startTick": 480, "durationTick": 120}]})"),
                                          action ("UPDATE_TRACK", R"({"volume": 0.5})", "vox") });
    EXPECT_EQ (result.applied, 2);
    EXPECT_TRUE (project.tracks[0].clips.empty());
    EXPECT_EQ (project.tracks[1].clips[0].notes.size(), 2u);
    EXPECT_EQ (project.tracks[0].role, "audio");
    EXPECT_EQ (project.tracks[0].instrument.preset, vocals.instrument.preset);
    EXPECT_EQ (project.tracks[0].instrument.gmProgram, vocals.instrument.gmProgram);
    EXPECT_FLOAT_EQ (project.tracks[0].volume, 0.5f);
    expectValidSong (project);
}
