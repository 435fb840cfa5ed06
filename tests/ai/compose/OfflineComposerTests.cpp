/*
 * Checks the composer that builds an arrangement from the words of a request without any service.
 * Its result is an ordinary list of suggestions: tempo and key, then tracks, clips and notes, or
 * for a song that already has tracks only what continues them. The tests pick suggestions out by
 * action and rely on their order, which matches clips and notes to tracks by index. Further tests
 * cover the fallback that decides whether a chat request should compose at all. The last one
 * applies the suggestions to a song and reloads it from JSON.
 */
#include "ai/AISuggestionEngine.h"
#include "ai/apply/SuggestionApplier.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace
{
    using Format = AISuggestionEngine::SuggestionFormat;

    std::vector<const AISuggestion*> withAction (const AISuggestionResult& result, const char* action)
    {
        // The pointers lead into the result, so it must be kept in a variable and left unchanged
        // while they are used. The order of the suggestions is preserved, and the tests index by
        // it.
        std::vector<const AISuggestion*> found;
        for (const auto& suggestion : result.suggestions)
            if (suggestion.action == action)
                found.push_back (&suggestion);
        return found;
    }

    juce::var suggestionNotesOf (const AISuggestion& suggestion)
    {
        // The returned value shares the note array with the suggestion, so a loop over getArray()
        // stays valid for as long as the result lives.
        return suggestion.details["notes"];
    }

    AISuggestionResult compose (const juce::String& request, const MusicProject& project = SongBuilders::emptySong())
    {
        const AISuggestionEngine engine;
        // The reason is fixed so that the tests can look for it again in the content and the
        // fallback reason.
        return engine.buildOfflineFallbackSuggestionResult (request, project, Format::laneScore, "HTTP 503");
    }

    // A request whose hash is the most negative int: the last code point was chosen so that
    // 31 * hash ("song 6090800") + it wraps to 0x80000000.
    juce::String requestWithMostNegativeHash()
    {
        return "song 6090800" + juce::String::charToString ((juce::juce_wchar) 0x10c7bc);
    }
}

TEST (OfflineComposer, LoFiExampleMakesFourTracksOfEightBars)
{
    const auto result = compose ("lo-fi chill beat in d minor");

    ASSERT_GE (result.suggestions.size(), 2u);
    EXPECT_EQ (result.suggestions[0].action, "SET_TEMPO");
    EXPECT_EQ ((int) result.suggestions[0].details["bpm"], 82);
    EXPECT_EQ (result.suggestions[1].action, "SET_KEY_SCALE");
    EXPECT_EQ ((int) result.suggestions[1].details["keyRootNote"], 2);
    EXPECT_EQ (result.suggestions[1].details["scale"].toString(), "minor");

    const auto tracks = withAction (result, "ADD_TRACK");
    ASSERT_EQ (tracks.size(), 4u);
    const char* roles[] = { "drums", "bass", "chords", "melody" };
    // Drums have the usual MIDI drum channel 10, and the others take their place in the list
    // counted from 1: bass 2, chords 3, melody 4.
    const int channels[] = { 10, 2, 3, 4 };
    for (size_t k = 0; k < tracks.size(); ++k)
    {
        EXPECT_EQ (tracks[k]->trackId, "offline_track_" + juce::String ((int) k + 1));
        EXPECT_EQ (tracks[k]->details["role"].toString(), roles[k]);
        EXPECT_EQ ((int) tracks[k]->details["midiChannel"], channels[k]);
        EXPECT_EQ (tracks[k]->details["instrumentKind"].toString(), "builtin_synth");
    }
    EXPECT_EQ (tracks[0]->details["name"].toString(), "Dusty Drum Kit");
    EXPECT_EQ (juce::JSON::toString (tracks[1]->details, true),
               "{\"name\": \"Electric Bass\", \"role\": \"bass\", \"instrumentKind\": \"builtin_synth\", "
               "\"instrumentPreset\": \"Bass\", \"volume\": 0.72, \"pan\": 0.0, \"midiChannel\": 2, \"gmProgram\": 33}");

    for (const auto* clip : withAction (result, "ADD_CLIP"))
    {
        EXPECT_EQ ((int) clip->details["startTick"], 0);
        // Eight bars of 4/4 at 480 ticks per quarter: 8 * 4 * 480 = 15360.
        EXPECT_EQ ((int) clip->details["lengthTick"], 15360);
    }

    const auto notes = withAction (result, "ADD_NOTES");
    ASSERT_EQ (notes.size(), 4u);
    // With five notes a bar, index 5 is the first note of bar 2, which is the one compared below.
    // Its pitch is 2 + 5 + 36 = 43 and its start 1920.
    EXPECT_EQ (suggestionNotesOf (*notes[1]).size(), 8 * 5);    // bass: five notes a bar
    EXPECT_EQ (suggestionNotesOf (*notes[2]).size(), 8 * 6);    // chords: two triads a bar
    EXPECT_EQ (suggestionNotesOf (*notes[3]).size(), 8 * 8);    // melody: eight notes a bar
    // Bar 2 of the bass moves to the fourth: D + 5 + 36.
    EXPECT_EQ (juce::JSON::toString (suggestionNotesOf (*notes[1])[5], true),
               "{\"pitch\": 43, \"startTick\": 1920, \"durationTick\": 480, \"velocity\": 94}");

    EXPECT_EQ (result.rawResponse, "offline_fallback");
    EXPECT_EQ (result.content, "Created a fixed arrangement with offline generation.\nReason: HTTP 503\nFormat: lane_score");
    // The error text is set even though the suggestions can be used, so a caller must look at
    // usedOfflineFallback before treating it as a failure.
    EXPECT_EQ (result.error, "Offline pattern generation was used because the AI service was unavailable.");
    EXPECT_TRUE (result.usedOfflineFallback);
    EXPECT_EQ (result.fallbackReason, "HTTP 503");
    EXPECT_TRUE (result.declaredIntent.isEmpty());
    EXPECT_EQ (result.totalTokens, 0);
}

TEST (OfflineComposer, RequestWordsChooseKeyTempoLengthAndParts)
{
    struct Case
    {
        const char* request;
        int root, bpm, bars;
        const char* scale;
        int tracks;
    };

    // What the request leaves open comes from the song, here 120 BPM and C major, with eight bars
    // as the length. A scale named outright beats the one the mood suggests, so "sad blues" gives
    // blues. Pentatonic takes its kind from the mood: minor for trap, major for happy.
    const Case cases[] = {
        { "cinematic ambient pad in f#", 6, 92, 8, "minor", 5 },
        { "write a 16 bar song", 0, 120, 16, "major", 4 },      // an article names no key: the song's stays
        { "about my dog", 0, 120, 8, "major", 4 },             // nor do letters inside a word
        { "a sad song in E, 90 BPM", 4, 90, 8, "minor", 4 },    // a named tempo wins over the mood's
        { "trap at 140 BPM", 0, 140, 8, "minor", 4 },          // the 4 of 140 names no length
        { "4 bar synthwave loop", 0, 108, 4, "minor", 4 },
        { "dorian jazz groove", 0, 104, 8, "dorian", 4 },
        { "pentatonic trap in eb", 3, 140, 8, "pentatonic_minor", 4 },
        { "happy pentatonic tune", 0, 120, 8, "pentatonic_major", 4 },
        { "sad blues ballad", 0, 76, 8, "blues", 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        const auto result = compose (c.request);
        // The tempo has to come first and the key second, as this and the next lines read them by
        // position.
        EXPECT_EQ ((int) result.suggestions[0].details["bpm"], c.bpm);
        EXPECT_EQ ((int) result.suggestions[1].details["keyRootNote"], c.root);
        EXPECT_EQ (result.suggestions[1].details["scale"].toString(), c.scale);
        EXPECT_EQ ((int) withAction (result, "ADD_CLIP")[0]->details["lengthTick"], c.bars * 1920);
        EXPECT_EQ ((int) withAction (result, "ADD_TRACK").size(), c.tracks);
    }

    // The pad takes k = 4, so the melody is k = 5 on channel 5.
    const auto padded = compose ("cinematic ambient pad in f#");
    const auto tracks = withAction (padded, "ADD_TRACK");
    // The pad is placed before the melody, so asking for one shifts the melody's track id and
    // channel up by one.
    EXPECT_EQ (tracks[3]->details["role"].toString(), "pad");
    EXPECT_EQ (tracks[4]->trackId, "offline_track_5");
    EXPECT_EQ ((int) tracks[4]->details["midiChannel"], 5);
}

TEST (OfflineComposer, ContinuationFollowsEveryTrackFromTheNextWholeBar)
{
    auto project = SongBuilders::emptySong();
    // This clip sets the start for all tracks. 10000 / 1920 is a little over 5, so the next whole
    // bar begins at 6 * 1920 = 11520, although the other two tracks end at 1920.
    project.tracks.push_back (SongBuilders::trackWithClip ("Kit", "drums", 0, 10000, 1));
    project.tracks.push_back (SongBuilders::trackWithClip ("Grand Piano", "other", 0, 1920, 1));
    // Neither name nor role says what this track plays, so it must end up with the melody pattern.
    project.tracks.push_back (SongBuilders::trackWithClip ("Thing", "", 0, 1920, 1));
    // A tempo with a fraction, which a continuation has to leave alone.
    project.tempoBpm = 97.5f;

    const auto result = compose ("keep going", project);
    EXPECT_TRUE (withAction (result, "SET_TEMPO").empty()) << "a continuation keeps the song's tempo";
    EXPECT_TRUE (withAction (result, "ADD_TRACK").empty());

    const auto clips = withAction (result, "ADD_CLIP");
    // Must match the number of tracks, since the loop reads the track with the same index.
    ASSERT_EQ (clips.size(), 3u);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        EXPECT_EQ (clips[i]->trackId, project.tracks[i].id);
        EXPECT_TRUE (clips[i]->clipId.isEmpty());
        EXPECT_EQ (clips[i]->details["name"].toString(), "Offline continuation");
        EXPECT_EQ ((int) clips[i]->details["startTick"], 11520);
    }

    // Drums by role, chords by the name "Grand Piano", the melody otherwise.
    const auto notes = withAction (result, "ADD_NOTES");
    // 36 is the bass drum in General MIDI, which shows that the drum pattern was chosen.
    EXPECT_EQ ((int) suggestionNotesOf (*notes[0])[0]["pitch"], 36);
    EXPECT_EQ (suggestionNotesOf (*notes[1]).size(), 8 * 6);
    EXPECT_EQ (suggestionNotesOf (*notes[2]).size(), 8 * 8);
}

TEST (OfflineComposer, AContinuationGoesOnInTheSongsMetreFromItsNextBarLineAndLeavesAudioTracksAlone)
{
    // The recorded track is told by its instrument, its role or its clips alone: a take recorded in
    // the program leaves the built-in synth as the track's instrument.
    struct Case { int numerator, denominator; int songEnd; int expectedStart; int beatTicks; int ppq; const char* vocalRole; const char* vocalKind; };
    // The expected start is the song's end rounded up to its own bar line. At 480 ticks per
    // quarter a 3/4 bar has 1440 ticks: an end at 2880 stays there, and one at 2890 moves to 4320.
    // At 96 ticks a 4/4 bar has 384, so 1537 moves to 1920. A beat is four quarters divided by the
    // denominator, which gives 240 for 6/8 at 480 and 12 at 24.
    const Case cases[] = {
        { 3, 4, 2 * 1440, 2 * 1440, 480, 480, "audio", "audio" },   // two bars of 3/4: not 3840, two beats into bar 3
        { 3, 4, 2 * 1440 + 10, 3 * 1440, 480, 480, "audio", "builtin_synth" },
        { 6, 8, 5 * 1440, 5 * 1440, 240, 480, "melody", "builtin_synth" },
        { 4, 4, 6 * 1920 - 1, 6 * 1920, 480, 480, "", "audio" },
        // Fewer ticks per quarter than the patterns were once written in: the song's own ticks.
        { 4, 4, 4 * 384, 4 * 384, 96, 96, "audio", "builtin_synth" },
        { 4, 4, 4 * 384 + 1, 5 * 384, 96, 96, "melody", "builtin_synth" },
        { 3, 4, 2 * 288 + 5, 3 * 288, 96, 96, "audio", "audio" },
        { 6, 8, 3 * 72, 3 * 72, 12, 24, "", "builtin_synth" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numerator) + "/" + juce::String (c.denominator) + " at " + juce::String (c.ppq) + " ending at "
                      + juce::String (c.songEnd) + ", vocals " + c.vocalRole + " " + c.vocalKind);
        auto song = SongBuilders::emptySong (c.ppq);
        song.timeSigNumerator = c.numerator;
        song.timeSigDenominator = c.denominator;
        // The five tracks that are to be continued come first, so index k means the same track in
        // the song, the clips and the notes. The audio track goes last for that reason.
        for (auto* role : { "drums", "bass", "chords", "pad", "melody" })
            song.tracks.push_back (SongBuilders::trackWithClip (role, role, 0, c.songEnd, 2));
        auto vocals = SongBuilders::trackWithClip ("Vocals", c.vocalRole, 0, c.songEnd, 0);
        vocals.instrument.kind = c.vocalKind;
        // The builder supplies a note clip, which has to go, or the track would not be one with
        // audio alone.
        vocals.clips.clear();
        AudioClip take;
        take.id = "take";
        take.filePath = "/nowhere/take.wav";
        // The take ends together with the other tracks, so it does not move the bar where the
        // continuation starts.
        take.lengthTick = c.songEnd;
        vocals.audioClips.push_back (take);
        song.tracks.push_back (vocals);

        const auto result = compose ("continue", song);
        // Six beats of 240 ticks make a 6/8 bar of 1440, and three of 480 make the same for 3/4.
        const auto bar = c.numerator * c.beatTicks;
        const auto clips = withAction (result, "ADD_CLIP");
        const auto notes = withAction (result, "ADD_NOTES");
        ASSERT_EQ (clips.size(), 5u) << "no clip for the audio track";
        ASSERT_EQ (notes.size(), 5u);
        for (const auto& suggestion : result.suggestions)
            EXPECT_NE (suggestion.trackId, vocals.id) << suggestion.action;

        for (size_t k = 0; k < clips.size(); ++k)
        {
            SCOPED_TRACE (song.tracks[k].role);
            EXPECT_EQ ((int) clips[k]->details["startTick"], c.expectedStart);
            const auto length = (int) clips[k]->details["lengthTick"];
            EXPECT_EQ (length % bar, 0) << length;

            // Every bar of the clip holds the same number of notes, each starting on a half beat
            // inside its bar, and none reaching past the clip.
            const auto list = suggestionNotesOf (*notes[k]);
            // Counts notes by the bar they start in. A bar without notes gets no entry, so
            // comparing the size of the map with the number of bars finds gaps.
            std::map<int, int> perBar;
            for (const auto& note : *list.getArray())
            {
                const auto start = (int) note["startTick"];
                // Half a beat is 240 ticks in 3/4 at 480 per quarter, but only 6 in 6/8 at 24,
                // where positions written for a fixed resolution would miss the grid.
                EXPECT_EQ (start % (c.beatTicks / 2), 0) << start;
                EXPECT_LE (start + (int) note["durationTick"], length) << start;
                ++perBar[start / bar];
            }
            ASSERT_EQ ((int) perBar.size(), length / bar);
            const auto role = song.tracks[k].role;
            if (role == "pad")
            {
                EXPECT_EQ (perBar.begin()->second, 3);
            }
            if (role == "melody")
            {
                EXPECT_EQ (perBar.begin()->second, 2 * c.numerator) << "a note on every half beat";
            }
            if (role == "chords")
            {
                // One triad on every second beat, with an odd last beat counted in: 3/4 has two
                // triads and 6 notes, 4/4 also 6, and 6/8 has three triads and 9 notes.
                EXPECT_EQ (perBar.begin()->second, 3 * ((c.numerator + 1) / 2));
            }
        }
    }
}

TEST (OfflineComposer, AContinuationKeepsTheSongsTempoAndKeyUnlessTheRequestNamesThem)
{
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Piano", "chords", 0, 6 * 1920, 6));
    song.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 6 * 1920, 6));
    song.tempoBpm = 120.0f;
    // E minor differs from C major in both root and scale, so a key that is kept can be told from
    // one reset to a default.
    song.keyRootNote = 4;   // E minor
    song.scale = "minor";

    // bpm 0 and root -1: the request leaves the tempo and the key as they are.
    const struct { const char* request; int bpm, root; const char* scale; } cases[] = {
        { "Add a drum part with a funky groove", 0, -1, "" },
        { "Add a sad ballad melody", 0, -1, "" },
        { "continue with a lo-fi feel about twice as busy", 0, -1, "" },
        { "Continue at 90 BPM in D major", 90, 2, "major" },
        { "keep going in A", 0, 9, "minor" },   // only the root named: the song's scale stays
        { "テンポ100で続けて", 100, -1, "" },
        { "Dマイナーで続きを作って", 0, 2, "minor" },
        { "テンポ120→90で続けて", 90, -1, "" },
        { "change the tempo from 120 bpm to 90 bpm", 90, -1, "" },
        { "Am I able to continue this with drums?", 0, -1, "" },
        { "Gm, continue it please", 0, 7, "minor" },
        { "Gのキーで続けて", 0, 7, "minor" },
    };

    for (const auto& c : cases)
    {
        // The table holds UTF-8 bytes, and the Japanese requests would not survive a plain
        // conversion from const char*.
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request);
        const auto result = compose (request, song);
        const auto tempo = withAction (result, "SET_TEMPO");
        const auto key = withAction (result, "SET_KEY_SCALE");
        // No suggestion at all is expected when nothing was named, not one that repeats the song's
        // value. The check stops the test because the first element is read next.
        ASSERT_EQ (tempo.size(), c.bpm > 0 ? 1u : 0u);
        if (c.bpm > 0)
        {
            EXPECT_EQ ((int) tempo[0]->details["bpm"], c.bpm);
        }
        ASSERT_EQ (key.size(), c.root >= 0 ? 1u : 0u);
        if (c.root >= 0)
        {
            EXPECT_EQ ((int) key[0]->details["keyRootNote"], c.root);
            EXPECT_EQ (key[0]->details["scale"].toString(), c.scale);
        }
        EXPECT_EQ (withAction (result, "ADD_CLIP").size(), 2u) << "every track still gets its continuation";

        // The continuation's melody keeps to the key it will sound in.
        const auto root = c.root >= 0 ? c.root : song.keyRootNote;
        // Semitones above the root. The scale comes from the request if it named a key and
        // otherwise from the song, in step with the root above.
        const std::set<int> steps = juce::String (c.root >= 0 ? c.scale : song.scale.toRawUTF8()) == "major"
                                      ? std::set<int> { 0, 2, 4, 5, 7, 9, 11 } : std::set<int> { 0, 2, 3, 5, 7, 8, 10 };
        // The last ADD_NOTES belongs to the "Lead" track. Adding 120 keeps the remainder from
        // going negative: in E minor, pitch 67 gives (67 - 4 + 120) % 12 = 3, which is in the
        // minor set.
        for (const auto& note : *suggestionNotesOf (*withAction (result, "ADD_NOTES").back()).getArray())
            EXPECT_EQ (steps.count (((int) note["pitch"] - root + 120) % 12), 1u) << (int) note["pitch"];
    }
}

TEST (OfflineComposer, SmallPpqAndOutOfRangeTempo)
{
    auto project = SongBuilders::emptySong (96);
    project.tempoBpm = 310.0f;
    const auto result = compose ("a tune", project);
    // A song tempo of 310 is above the limit and is replaced by 120, not pulled down to the
    // nearest allowed value.
    EXPECT_EQ ((int) result.suggestions[0].details["bpm"], 120);
    EXPECT_EQ ((int) withAction (result, "ADD_CLIP")[0]->details["lengthTick"], 8 * 384);   // bars of 4 × 96
}

TEST (OfflineComposer, SameRequestSameNotesAndEveryNoteFitsItsClip)
{
    const auto first = compose ("jazz tune in bb with pads");
    const auto second = compose ("jazz tune in bb with pads");
    ASSERT_EQ (first.suggestions.size(), second.suggestions.size());
    // Compares the details as text, so each note's pitch, position, length and velocity must
    // repeat exactly.
    for (size_t i = 0; i < first.suggestions.size(); ++i)
        EXPECT_EQ (juce::JSON::toString (first.suggestions[i].details), juce::JSON::toString (second.suggestions[i].details));

    // Makes sure the built text really hits the extreme value. Its absolute value does not fit an
    // int and remainders of it can be negative, which is the case the range checks below are
    // after.
    ASSERT_EQ (requestWithMostNegativeHash().hashCode(), std::numeric_limits<int>::min());
    for (const auto& request : { juce::String ("jazz tune in bb with pads"), requestWithMostNegativeHash() })
    {
        SCOPED_TRACE (request);
        const auto result = compose (request);
        const int root = result.suggestions[1].details["keyRootNote"];
        const auto clipLength = (int) withAction (result, "ADD_CLIP")[0]->details["lengthTick"];
        // Neither request names a scale or a mood that leads to minor, so one major set serves
        // both, counted from whichever root was chosen.
        const std::set<int> majorScale { 0, 2, 4, 5, 7, 9, 11 };

        for (const auto* add : withAction (result, "ADD_NOTES"))
        {
            const auto notes = suggestionNotesOf (*add);
            // Without this check an empty list would pass, as the loop below would have nothing to
            // test.
            ASSERT_GT (notes.size(), 0);
            for (const auto& note : *notes.getArray())
            {
                EXPECT_GE ((int) note["startTick"], 0);
                EXPECT_LT ((int) note["startTick"], clipLength);
                EXPECT_GE ((int) note["durationTick"], 1);
                EXPECT_GE ((int) note["velocity"], 1);
                EXPECT_LE ((int) note["velocity"], 127);
                EXPECT_GE ((int) note["pitch"], 0);
                EXPECT_LE ((int) note["pitch"], 127);
            }
        }

        // The melody stays on the scale and the hats in their velocity range, whatever the hash.
        const auto melody = suggestionNotesOf (*withAction (result, "ADD_NOTES").back());
        for (const auto& note : *melody.getArray())
            EXPECT_EQ (majorScale.count (((int) note["pitch"] - root + 120) % 12), 1u);
        // The first ADD_NOTES is the drum part, where pitch 42 is the closed hi-hat of General
        // MIDI. The range of 68 to 83 has 16 values, and a negative offset from the hash would
        // fall below it.
        for (const auto& note : *suggestionNotesOf (*withAction (result, "ADD_NOTES").front()).getArray())
            if ((int) note["pitch"] == 42)
            {
                EXPECT_TRUE ((int) note["velocity"] >= 68 && (int) note["velocity"] <= 83);
            }
    }
}

TEST (OfflineComposer, ToolFallbackAsksForComposeOnlyForMusicRequests)
{
    const AISuggestionEngine engine;

    // With no reason given, the content goes straight from its first sentence to the advice. In
    // the second call below, the reason is set between the two.
    const auto louder = engine.buildOfflineFallbackToolResult ("make it louder", {});
    EXPECT_TRUE (louder.toolCalls.empty());
    EXPECT_EQ (louder.content, "Offline generation is enabled.\nAsk for a composition, continuation, new track, drum part, "
                               "bass line, chord progression, melody, or arrangement edit to create local MIDI content.");

    const auto strings = engine.buildOfflineFallbackToolResult ("Add Strings", "No login session or API key is configured.");
    ASSERT_EQ (strings.toolCalls.size(), 1u);
    EXPECT_EQ (strings.toolCalls[0].name, "compose");
    // The request is handed on as the prompt word for word, capitals included.
    EXPECT_EQ (juce::JSON::toString (strings.toolCalls[0].arguments, true), "{\"prompt\": \"Add Strings\"}");
    EXPECT_EQ (strings.content, "Offline generation is enabled. No login session or API key is configured.\n"
                                "I will stage a deterministic local arrangement candidate from this prompt.");
    EXPECT_EQ (strings.rawResponse, "offline_fallback");
    EXPECT_TRUE (strings.error.isEmpty());
}

TEST (OfflineComposer, ToolFallbackComposesForEveryWayOfAskingToGoOnOrForANewSong)
{
    const AISuggestionEngine engine;
    // Refusing to continue does not stop composing if the same request asks for a new song, as two
    // of the rows show in Japanese and English. Questions and mixing requests get no tool call.
    const struct { const char* request; bool composes; } cases[] = {
        // Going on, in either language and script, and a new song (the welcome pane's own card).
        { "つづけて", true },
        { "続行して", true },
        { "続けて", true },
        { "Carry on with the song", true },
        { "Write a continuation in G", true },
        { "Write the next 8 bars", true },
        { "次の8小節を書いて", true },
        { "Write a new song", true },
        { "Keep going", true },
        { "続けないで新しい曲を作って", true },
        { "Don't continue the old song, write a brand new song", true },
        // Requests offline generation cannot carry out.
        { "make it louder", false },
        { "what key is this in?", false },
        { "ミックスを評価して", false },
    };
    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        const auto result = engine.buildOfflineFallbackToolResult (request, {});
        // Stops at the first wrong row, because the call is read by index afterwards.
        ASSERT_EQ (result.toolCalls.size(), c.composes ? 1u : 0u) << c.request;
        if (c.composes)
        {
            EXPECT_EQ (result.toolCalls[0].name, "compose") << c.request;
            EXPECT_EQ (result.toolCalls[0].arguments["prompt"].toString(), request) << c.request;
        }
    }
}

TEST (OfflineComposer, AppliedToANewSongOrAfterAnExistingOneItPlays)
{
    struct Case
    {
        const char* request;
        bool newSong;
    };

    for (const auto& c : { Case { "lo-fi chill beat in d minor", true }, Case { "cinematic ambient pad in f#", true },
                           Case { "keep going for 16 bars", false } })
    {
        SCOPED_TRACE (c.request);
        MusicProject song;   // the default three-track song
        if (c.newSong)
            song = SongBuilders::emptySong();
        const auto tracksBefore = song.tracks.size();
        // Has to be taken before the suggestions are applied, since the added clips move the end
        // of the song.
        const auto endBefore = song.getSongEndTick();

        const auto result = compose (c.request, song);
        SuggestionApplier applier;
        const auto outcome = applier.apply (song, result.suggestions);
        // Nothing may be skipped: the clips and notes of a new song refer to track ids that the
        // ADD_TRACK suggestions before them introduce.
        EXPECT_EQ (outcome.applied, (int) result.suggestions.size());
        EXPECT_EQ (outcome.skipped, 0);
        const auto tempo = withAction (result, "SET_TEMPO");
        EXPECT_EQ (tempo.size(), c.newSong ? 1u : 0u);
        // An empty tempo list means a continuation, and then the default song's 120 must still be
        // there.
        EXPECT_EQ ((int) std::lround (song.tempoBpm), tempo.empty() ? 120 : (int) tempo[0]->details["bpm"]);

        const auto clipsAdded = withAction (result, "ADD_CLIP");
        // A new song has one clip for each added track, and a continuation adds no tracks. Either
        // way clip t belongs to track t, which the loop relies on.
        ASSERT_EQ (song.tracks.size(), c.newSong ? clipsAdded.size() : tracksBefore);
        for (size_t t = 0; t < song.tracks.size(); ++t)
        {
            const auto& track = song.tracks[t];
            // New clips are appended, so the last one is the composer's even on tracks that
            // already had some.
            const auto& clip = track.clips.back();   // the composer's clip
            EXPECT_EQ (clip.lengthTick, (int) clipsAdded[t]->details["lengthTick"]);
            EXPECT_GE (clip.startTick, c.newSong ? 0 : endBefore);
            ASSERT_FALSE (clip.notes.empty());
            for (const auto& note : clip.notes)
            {
                EXPECT_TRUE (note.pitch >= 0 && note.pitch <= 127);
                EXPECT_TRUE (note.velocity >= 1 && note.velocity <= 127);
                // Note positions count from the start of their clip, so they are held against its
                // length and not against the song's.
                EXPECT_GE (note.startTick, 0);
                EXPECT_LE (note.startTick + note.durationTick, clip.lengthTick);
            }
            if (track.role == "drums")
            {
                EXPECT_EQ (track.instrument.midiChannel, 10);
            }
        }

        // The song survives its own file format unchanged in what plays.
        MusicProject reloaded;
        // Writes the song to JSON and reads it into a second project. The check stops the test on
        // failure, since the tracks of the copy are compared next.
        ASSERT_TRUE (reloaded.fromJson (song.toJson()));
        ASSERT_EQ (reloaded.tracks.size(), song.tracks.size());
        for (size_t t = 0; t < song.tracks.size(); ++t)
            EXPECT_EQ (reloaded.tracks[t].clips.back().notes.size(), song.tracks[t].clips.back().notes.size());
    }
}
