/*
 * Checks the static AISuggestionEngine functions that classify a user's request, read the intent a
 * model declares in its reply, build the prompt sections that depend on both request and song, and
 * judge whether a list of suggestions fills the song. The classification and intent tests are
 * tables of text and expected result. The completeness tests build suggestion lists with the small
 * helpers below and compare both the verdict and the exact problem text. List order matters there,
 * since notes and clips without a track id are attributed to the track added last before them.
 */
#include "ai/AISuggestionEngine.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    // Request literals go through this because juce::String's plain const char* constructor
    // expects ASCII, while the Japanese rows hold multi-byte UTF-8. Storing u8 literals as const
    // char* needs a language mode in which they are still char arrays, so before C++20 or with
    // char8_t switched off.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // Fills the suggestion by position: action name, details, track id, and an empty fourth
    // member. Without details the payload is a void var, which suits actions such as ADD_TRACK
    // here that are judged by name and track alone.
    AISuggestion action (const char* name, const juce::String& trackId, juce::var details = {})
    {
        return { name, details, trackId, {} };
    }

    AISuggestion addClip (const juce::String& trackId, int start, int length)
    {
        // DynamicObject is reference counted, so the raw pointer needs no delete: the juce::var
        // built from it in the return statement takes a share of ownership.
        auto* details = new juce::DynamicObject();
        details->setProperty ("startTick", start);
        details->setProperty ("lengthTick", length);
        return action ("ADD_CLIP", trackId, juce::var (details));
    }

    // The notes are empty objects, so the completeness tests depend on how many there are and not
    // on pitch or timing. A count of 0 still writes a "notes" property holding an empty array,
    // which is how a track that was given a note action but no notes is expressed.
    AISuggestion addNotes (const juce::String& trackId, int count, const char* name = "ADD_NOTES")
    {
        juce::Array<juce::var> notes;
        for (int i = 0; i < count; ++i)
            notes.add (juce::var (new juce::DynamicObject()));
        auto* details = new juce::DynamicObject();
        details->setProperty ("notes", notes);
        return action (name, trackId, juce::var (details));
    }

    // A 32-bar song in 4/4 at ppq 480: 61440 ticks.
    const MusicProject& thirtyTwoBarSong()
    {
        // Built on the first call and shared by the tests after that, so the returned reference
        // stays valid; it is const because a change in one test would leak into the others.
        static const auto song = SongBuilders::songEndingAt (61440);
        return song;
    }

    // Passes a fixed request text, so differences between results come from the suggestions and
    // the project alone. The return value is the verdict, and problem receives the explanation
    // when it is false.
    bool complete (const std::vector<AISuggestion>& suggestions, const MusicProject& project, juce::String& problem)
    {
        return AISuggestionEngine::evaluateComposeCompleteness (suggestions, project, "any request", problem);
    }
}

TEST (RequestIntent, RequestTestsInEnglishAndJapanese)
{
    // The four flags are checked independently, but no row expects more than one of them to be
    // true, so a new keyword must not make two classifiers claim the same request. Rows with four
    // false values guard against matching too much: 生成して asks for a new song, while 再生成, which
    // contains the same word, asks for none of the four.
    struct Case
    {
        const char* request;
        bool append, newSong, arrangeEdit, accompaniment;
    };

    const Case cases[] = {
        { "Extend the song by 8 bars", true, false, false, false },
        { "add more bars", true, false, false, false },           // "add " and "bars" but an append
        { u8"続きを作って", true, false, false, false },
        { u8"最後に追加して", true, false, false, false },
        { "compose a brand new song", false, true, false, false },
        { u8"新曲を作って", false, true, false, false },
        { u8"新しいアレンジで作って", false, true, false, false },
        { u8"アレンジを作成して", false, true, false, false },
        { u8"生成して", false, true, false, false },
        { u8"再生成", false, false, false, false },
        { u8"新曲の修正", false, false, true, false },              // fixing wins over the new piece
        { "fix the timing", false, false, true, false },
        { "fix  wrong notes", false, false, false, false },        // two blanks: neither "fix the" nor "fix wrong"
        { "compose a new arrangement", false, false, false, false },
        { "rearrange into a new song", false, false, true, false },
        { "arrange it as a waltz", false, false, true, false },
        { u8"ずれを直して", false, false, true, false },
        { "add a bass line", false, false, false, true },
        { "Add Drums and a pad", false, false, false, true },
        { u8"このメロディに伴奏をつけて", false, false, false, true },
        { u8"ドラムを追加して", false, false, false, true },
        { "play along with my riff", false, false, false, true },
        { "harmonize this melody", false, false, false, true },
        { "add some sparkle", false, false, false, false },        // adding, but no part named
        { u8"ベースを入れて", false, false, false, true },
        // Every way of asking to go on, and refusing to go on in a request for a new song.
        { u8"つづけて", true, false, false, false },
        { u8"続行して", true, false, false, false },
        { "Carry on with the song", true, false, false, false },
        { "Write a continuation in G", true, false, false, false },
        { "Write the next 8 bars", true, false, false, false },
        { u8"次の8小節を作って", true, false, false, false },
        { "Write a new song", false, true, false, false },
        { u8"続けないで新しい曲を作って", false, true, false, false },
        { "Don't continue the old song, write a brand new song", false, true, false, false },
        { "Do not continue; compose a new song instead", false, true, false, false },
        { u8"続きではなく新曲を作って", false, true, false, false },
        { "Write the next song", false, false, false, false },    // "next" with no bars goes on from nothing
        { "   ", false, false, false, false },
        { "", false, false, false, false },
    };

    for (const auto& c : cases)
    {
        const auto request = utf8 (c.request);
        // Adds the request text to any failure below. EXPECT_EQ does not stop the loop, so one run
        // shows every classifier that disagrees on a row.
        SCOPED_TRACE (request);
        EXPECT_EQ (AISuggestionEngine::promptLooksLikeAppendRequest (request), c.append);
        EXPECT_EQ (AISuggestionEngine::promptLooksLikeNewSongRequest (request), c.newSong);
        EXPECT_EQ (AISuggestionEngine::promptLooksLikeArrangeEditRequest (request), c.arrangeEdit);
        EXPECT_EQ (AISuggestionEngine::promptLooksLikeAccompanimentRequest (request), c.accompaniment);
    }
}

// Saying what must stay is not enough for an accompaniment: "keep it short" names no part. The
// verb has to ask for a part to be written, so "Change the bass line, keep everything else" is
// rejected although it names the bass and keeps the rest.
TEST (RequestIntent, APartWrittenBesideMusicTheRequestKeepsIsAnAccompaniment)
{
    const std::pair<const char*, bool> cases[] = {
        { u8"メロディは今ので十分、ベースを作曲して", true },
        { "Compose a bass line for this song, keep everything else", true },
        { "Write a drum part", true },
        { u8"ドラムのパートを作って", true },
        { "Don't change the melody, just write a bass line", true },
        { u8"ベースは変えないで、ドラムを作曲して", true },
        { "Keep the drums and write a pad", true },
        { u8"ピアノはそのままでストリングスを書いて", true },
        // A change of the music, a new piece or no part named: not an accompaniment.
        { "Change the bass line, keep everything else", false },
        { "Rewrite the bass", false },
        { u8"ベースを作り直して", false },
        { u8"ベースを直して、他はそのまま", false },
        { "make the bass louder", false },
        { "Compose a new song with drums and bass", false },
        { u8"ドラムとベースで新しい曲を作って", false },
        { "compose a melody", false },
        { "keep it short", false },
    };
    for (const auto& [request, accompaniment] : cases)
        EXPECT_EQ (AISuggestionEngine::promptLooksLikeAccompanimentRequest (juce::String::fromUTF8 (request)), accompaniment) << request;
}

// Case, hyphens, leading blanks and markdown or quote characters around the declaration are
// tolerated, and short forms map to the full name, as "append" does to append_continuation. The
// value must be alone on its line: with "(because the user asked)" behind it the result is empty.
// An unknown value does not end the search, so "maybe" on the first line is passed over for
// "append" on the fifth.
TEST (RequestIntent, DeclaredIntentIsTheFirstLineThatNamesOne)
{
    const std::pair<const char*, const char*> cases[] = {
        { "**INTENT: Edit-In-Place**\nT D role=drums", "edit_in_place" },
        { "INTENT: edit_in_place (because the user asked)\n@ bpm120", "" },
        { "Intent = new\nINTENT=new", "new_song" },
        { "INTENT: maybe\nline\nline\nline\nINTENT: append", "append_continuation" },
        { "# intent: `accompany`", "add_accompaniment" },
        { "  'INTENT:accompaniment'  ", "add_accompaniment" },
        { "INTENT: edit", "edit_in_place" },
        { "INTENTION: new_song", "" },
        { "The intent: new_song", "" },
        { "", "" },
    };
    for (const auto& [reply, intent] : cases)
        EXPECT_EQ (AISuggestionEngine::parseDeclaredIntent (reply), intent) << reply;
}

TEST (RequestIntent, PolicySectionsNeedASongWithTracks)
{
    const auto empty = SongBuilders::emptySong();
    const auto& song = thirtyTwoBarSong();

    // The true flag forces a section on, yet a song without tracks still gets none, so the song
    // check outranks the flag in all three builders.
    EXPECT_TRUE (AISuggestionEngine::buildIntentProtocolSection (empty, true).isEmpty());
    EXPECT_TRUE (AISuggestionEngine::buildArrangeEditPolicySection ("fix the timing", empty, true).isEmpty());
    EXPECT_TRUE (AISuggestionEngine::buildAccompanimentPolicySection ("add a bass line", empty, true).isEmpty());

    const auto intent = AISuggestionEngine::buildIntentProtocolSection (song, false);
    EXPECT_TRUE (intent.startsWith ("\nINTENT DECLARATION (MANDATORY - read this first)\n"));
    EXPECT_FALSE (intent.contains ("LOCKED"));
    EXPECT_TRUE (AISuggestionEngine::buildIntentProtocolSection (song, true)
                     .endsWith ("\nThe user LOCKED edit mode for this request: declare INTENT: edit_in_place and follow its rules.\n"));

    // "add a bass line" is not an edit request, so the section appears only when the flag forces
    // it.
    EXPECT_TRUE (AISuggestionEngine::buildArrangeEditPolicySection ("add a bass line", song, false).isEmpty());
    EXPECT_TRUE (AISuggestionEngine::buildArrangeEditPolicySection ("add a bass line", song, true)
                     .startsWith ("\nARRANGEMENT EDIT POLICY (MANDATORY)\n- Edit or replace"));

    // The same gate for accompaniment: unforced, the request's own wording decides.
    EXPECT_TRUE (AISuggestionEngine::buildAccompanimentPolicySection ("fix the timing", song, false).isEmpty());
    const auto accompaniment = AISuggestionEngine::buildAccompanimentPolicySection ("add a bass line", song, false);
    EXPECT_TRUE (accompaniment.contains ("- FULL COVERAGE: the existing song is 32 bars long (61440 ticks).\n"
                                         "  EVERY new track must contain events from bar 1 through bar 32. Do not stop\n"));

    // Tracks without clips have no length of their own to cover.
    auto silent = SongBuilders::emptySong();
    // A default track has no clips, so this song passes the check for tracks but has no end to
    // derive a bar count from.
    silent.tracks.emplace_back();
    EXPECT_TRUE (AISuggestionEngine::buildAccompanimentPolicySection ("add a bass line", silent, true).isEmpty());
}

TEST (RequestIntent, CompletenessNeedsActionsAndNotes)
{
    // Starting from a non-empty text shows that a failing call replaces what was there and does
    // not append to it.
    juce::String problem = "stale";
    EXPECT_FALSE (complete ({}, thirtyTwoBarSong(), problem));
    EXPECT_EQ (problem, "The output contained no applicable actions at all.");

    // The clip spans all 61440 ticks and a note action is present, but its array is empty, so
    // coverage alone does not count as material.
    EXPECT_FALSE (complete ({ action ("ADD_TRACK", "B"), addClip ("B", 0, 61440), addNotes ("B", 0),
                              action ("SET_TEMPO", {}) },
                            thirtyTwoBarSong(), problem));
    EXPECT_EQ (problem, "No track received any notes. Every generated track must contain playable events.");

    // Notes without a track id and without an added track before them belong to no track.
    EXPECT_FALSE (complete ({ action ("SET_TEMPO", {}), addNotes ({}, 3) }, thirtyTwoBarSong(), problem));
    EXPECT_TRUE (problem.startsWith ("No track received any notes."));

    // Otherwise they follow the last added track, which is filled even without a clip (ending at 0).
    EXPECT_FALSE (complete ({ action ("ADD_TRACK", "B"), addNotes ({}, 3) }, thirtyTwoBarSong(), problem));
    EXPECT_TRUE (problem.contains ("only reaches bar 0 (tick 0)."));
}

// The limits sit at 85% of the song for the longest new track (61440 * 0.85 = 52224) and 60% for
// each other one (61440 * 0.6 = 36864), and reaching the limit exactly passes. The bar in the
// message is rounded down: 30000 / 1920 = 15.6 gives bar 15. In the first row both limits are
// missed, and only the overall message is reported.
TEST (RequestIntent, CompletenessCoverageBoundaries)
{
    struct Case
    {
        int materialEnd;        // end of the longest new track
        int shortTrackEnd;      // end of a second new track
        // An empty text marks the row that must pass; the expected verdict is derived from it.
        const char* problem;
    };

    const Case cases[] = {
        { 30000, 30000, "The existing song is 32 bars (61440 ticks) long, but the new material only reaches bar 15 "
                        "(tick 30000). Every new track must cover bar 1 through bar 32." },
        { 52223, 52223, "The existing song is 32 bars (61440 ticks) long, but the new material only reaches bar 27 "
                        "(tick 52223). Every new track must cover bar 1 through bar 32." },
        { 52224, 36863, "These tracks stop far before the end of the 32-bar song and must be filled to the full "
                        "length: #new2." },
        { 52224, 36864, "" },
    };

    // The second track is split into two clips, so its extent has to take in both. For 36863 the
    // first clip ends at 18431 and the second adds 18432; subtracting the half instead of halving
    // twice keeps odd lengths exact.
    for (const auto& c : cases)
    {
        // shortTrackEnd differs in every row, whereas materialEnd repeats, so this value
        // identifies the failing row.
        SCOPED_TRACE (c.shortTrackEnd);
        // Anonymous new tracks are keyed #new1, #new2 in order.
        const std::vector<AISuggestion> suggestions {
            action ("ADD_TRACK", {}), addClip ({}, 0, c.materialEnd), addNotes ({}, 8),
            action ("ADD_TRACK", {}), addClip ({}, 0, c.shortTrackEnd / 2),
            addClip ({}, c.shortTrackEnd / 2, c.shortTrackEnd - c.shortTrackEnd / 2), addNotes ({}, 8, "REPLACE_NOTES"),
        };
        // Fresh for each row, so the passing row also shows that no text is written on success.
        juce::String problem;
        EXPECT_EQ (complete (suggestions, thirtyTwoBarSong(), problem), juce::String (c.problem).isEmpty());
        EXPECT_EQ (problem, c.problem);
    }

    // Edits without new tracks, and songs of one bar, pass whatever their extent.
    juce::String problem;
    EXPECT_TRUE (complete ({ addClip ("track-piano", 0, 100), addNotes ("track-piano", 2) }, thirtyTwoBarSong(), problem));
    EXPECT_TRUE (complete ({ action ("ADD_TRACK", "X"), addClip ("X", 0, 10), addNotes ("X", 1) },
                           SongBuilders::songEndingAt (1920), problem));

    // Listed keys are in ascending order.
    const std::vector<AISuggestion> twoShort { action ("ADD_TRACK", "long"), addClip ("long", 0, 61440), addNotes ("long", 1),
                                               action ("ADD_TRACK", "zeta"), addNotes ("zeta", 1),
                                               action ("ADD_TRACK", "alpha"), addNotes ("alpha", 1) };
    // "long" reaches the end and satisfies the overall limit, which leaves the per-track check to
    // report the other two; they have notes but no clip and so end at 0. "zeta" is added before
    // "alpha", which makes the sorted listing visible.
    EXPECT_FALSE (complete (twoShort, thirtyTwoBarSong(), problem));
    EXPECT_TRUE (problem.endsWith ("length: alpha, zeta."));
}
