/*
 * Checks the plain rules applied to a composed result, without a panel or a server: whether its
 * actions are usable, where its notes lie, what its card says, and whether the request starts a
 * new song. Small helpers turn JSON text into suggestions, and tables of cases feed them to the
 * static rule functions. Wording that depends on the interface language is read from global state,
 * so tests that compare such text put a ScopedLanguage in place first. The expected texts are
 * compared exactly, so a change of wording has to be made here as well.
 */
#include "assistant/AIPanelComponent.h"
#include "assistant/ComposeResultRules.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    // Details are parsed from text, and juce::JSON::parse gives back an undefined var for
    // malformed input instead of throwing. A typo in a literal therefore shows up as missing
    // details, not as a parse error.
    AISuggestion ruleAction (const char* name, const juce::String& detailsJson = "{}", const juce::String& trackId = {})
    {
        return { name, juce::JSON::parse (detailsJson), trackId, {} };
    }

    /** ADD_NOTES with the note entries written as JSON. */
    AISuggestion notes (const juce::String& entries)
    {
        // The entries are pasted between the array brackets, so "5" gives {"notes":[5]} and two
        // objects joined by a comma give two notes.
        return ruleAction ("ADD_NOTES", R"({"notes":[)" + entries + "]}");
    }

    // One note that breaks none of the rules, so that a case using it is decided by the other
    // actions in its list.
    const char* const kOneNote = R"({"pitch":60,"startTick":0,"durationTick":480,"velocity":90})";
}

// Validation returns a verdict and writes its reason through the reference. Each row gives the
// expected reason, and an empty one means that the list passes.
TEST (ComposeResultRules, ValidationRefusesWhatCannotPlayAndPassesTheRest)
{
    ScopedLanguage english (false);
    const juce::String badNote = "Compose result was rejected because a note had an invalid start or duration.";
    const juce::String noClip = "Compose result was rejected because it created tracks without usable clip content.";
    const juce::String nothing = "Compose result was rejected because it did not include any playable notes or drum events.";

    struct Case
    {
        const char* label;
        std::vector<AISuggestion> actions;
        juce::String reason;   // empty: passes
    };
    // The tick limit is met from both sides: 2000000000 + 200000000 = 2200000000 exceeds
    // 2147483647 and is refused, while 2147483000 + 647 = 2147483647 is the last end that passes.
    // The values of 1e300 check that a number is range-tested before it is narrowed to an integer.
    // A missing velocity is accepted, but a missing duration is not.
    const Case cases[] = {
        { "empty list", {}, "Compose result contained no editable music data." },
        { "track with notes but no clip", { ruleAction ("ADD_TRACK", R"({"name":"Bass","role":"bass"})"), notes (kOneNote) }, noClip },
        { "track with notes and one clip", { ruleAction ("ADD_TRACK", R"({"name":"Bass","role":"bass"})"), ruleAction ("ADD_CLIP"), notes (kOneNote) }, {} },
        { "track filled by REPLACE_NOTES", { ruleAction ("ADD_TRACK"), ruleAction ("REPLACE_NOTES", juce::String (R"({"notes":[)") + kOneNote + "]}") }, {} },
        { "velocity 0", { notes (R"({"pitch":60,"startTick":0,"durationTick":480,"velocity":0})") },
          "Compose result was rejected because a note velocity was outside MIDI range 1-127." },
        { "no velocity", { notes (R"({"pitch":60,"startTick":0,"durationTick":480})") }, {} },
        { "pitch 128", { notes (R"({"pitch":128,"startTick":0,"durationTick":480})") },
          "Compose result was rejected because a note pitch was outside MIDI range 0-127." },
        { "pitch far beyond int", { notes (R"({"pitch":1e300,"startTick":0,"durationTick":480})") },
          "Compose result was rejected because a note pitch was outside MIDI range 0-127." },
        { "entry not an object", { notes ("5") }, "Compose result was rejected because a note entry was malformed." },
        { "start + duration past 2^31-1", { notes (R"({"pitch":60,"startTick":2000000000,"durationTick":200000000})") }, badNote },
        { "start + duration exactly 2^31-1", { notes (R"({"pitch":60,"startTick":2147483000,"durationTick":647})") }, {} },
        { "huge duration", { notes (R"({"pitch":60,"startTick":1,"durationTick":1e300})") }, badNote },
        { "duration missing", { notes (R"({"pitch":60,"startTick":0})") }, badNote },
        { "negative start", { notes (R"({"pitch":60,"startTick":-1,"durationTick":10})") }, badNote },
        { "drum row x.x. alone", { ruleAction ("SET_DRUM_PATTERN", R"({"rows":[{"pattern":"x.x."}]})") }, {} },
        { "drum row without hits", { ruleAction ("SET_DRUM_PATTERN", R"({"rows":[{"pattern":"...."},{"steps":[0,false]}]})") }, nothing },
        { "drum row lets a new track pass", { ruleAction ("ADD_TRACK"), ruleAction ("SET_DRUM_PATTERN", R"({"rows":[{"steps":[1,0,true]}]})") }, {} },
        { "clip length 0", { ruleAction ("ADD_CLIP", R"({"lengthTick":0})"), notes (kOneNote) },
          "Compose result was rejected because a clip had a non-positive length." },
        { "resize to NaN-like text", { ruleAction ("RESIZE_CLIP", R"({"lengthTick":"none"})"), notes (kOneNote) },
          "Compose result was rejected because a clip had a non-positive length." },
        { "only a tempo change", { ruleAction ("SET_TEMPO", R"({"bpm":90})") }, nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The reason starts with old text on purpose: a list that passes must clear it, since the
        // second comparison then expects an empty string.
        juce::String reason = "stale";
        EXPECT_EQ (ComposeResultRules::validate (c.actions, reason), c.reason.isEmpty());
        EXPECT_EQ (reason, c.reason);
    }
}

TEST (ComposeResultRules, ValidationSpeaksJapanese)
{
    ScopedLanguage japanese (true);
    juce::String reason;
    EXPECT_FALSE (ComposeResultRules::validate ({}, reason));
    EXPECT_EQ (reason, juce::String::fromUTF8 ("Compose結果に編集可能な音楽データが含まれていません。"));
}

TEST (ComposeResultRules, TheActivityProfileShowsWhereTheNotesLie)
{
    // One long note lights every bar at full height, with or without a velocity.
    for (const auto* entry : { R"({"pitch":60,"startTick":0,"durationTick":7680,"velocity":40})",
                               R"({"pitch":60,"startTick":0,"durationTick":7680})" })
    {
        // The two entries differ only in velocity, yet both must reach 1.0: the profile is scaled
        // to its own loudest bin, so a lone note at velocity 40 is as high as one at full
        // strength.
        const auto profile = ComposeResultRules::activityProfile ({ notes (entry) });
        ASSERT_EQ (profile.size(), (size_t) ComposeResultRules::kProfileBins);
        for (auto value : profile)
            EXPECT_FLOAT_EQ (value, 1.0f);
    }

    // A note at the start and a quieter one at the end: the middle stays dark, the ends are
    // normalised to the louder one; ticks near 2^31 do not overflow.
    const auto profile = ComposeResultRules::activityProfile (
        { notes (R"({"pitch":60,"startTick":0,"durationTick":10,"velocity":127},)"
                 R"({"pitch":60,"startTick":2147483000,"durationTick":647,"velocity":32})") });
    // The louder note sets the scale. Velocity 127 gives 1.0 in the first bin, and velocity 32
    // gives the square root of 32/127, about 0.502, in the last.
    EXPECT_FLOAT_EQ (profile.front(), 1.0f);
    EXPECT_FLOAT_EQ (profile[27], 0.0f);
    EXPECT_NEAR (profile.back(), std::sqrt (32.0f / 127.0f), 1e-5f);

    // Drum patterns add nothing to the profile, so there is no peak to scale by. The bins must
    // then be exactly 0, as a NaN from dividing by zero would not be counted and the total would
    // fall short.
    const auto empty = ComposeResultRules::activityProfile ({ ruleAction ("SET_DRUM_PATTERN", R"({"rows":[{"pattern":"x"}]})") });
    EXPECT_EQ (std::count (empty.begin(), empty.end(), 0.0f), ComposeResultRules::kProfileBins);
}

TEST (ComposeResultRules, TheSummaryLineRoundsTheLengthToWholeSeconds)
{
    // 59.6 s at 100 BPM and 480 per quarter: 99.333 quarters = 47680 ticks.
    auto song = SongBuilders::songEndingAt (47680);
    // At 100 BPM a quarter lasts 0.6 s, so 99.333 quarters are 59.6 s. Rounding has to happen
    // before the split into minutes, or the line would read 0:60 instead of 1:00.
    song.tempoBpm = 100.0f;
    song.keyRootNote = 9;
    song.scale = "minor";
    // The track and note counts are the arguments 2 and 48, not figures taken from the song. Key
    // root 9 is nine semitones above C, hence A.
    EXPECT_EQ (ComposeResultRules::summaryLine (song, 2, 48), "100 BPM | A minor | 1:00 | 2 tracks / 48 notes");

    auto shortSong = SongBuilders::emptySong();
    shortSong.tempoBpm = 92.5f;
    shortSong.keyRootNote = 1;
    // One 4/4 bar at 92.5 BPM is 4 x 60 / 92.5 = 2.59 s, which rounds to 3. The tempo keeps its
    // decimal here, while 100 above is printed without one.
    EXPECT_EQ (ComposeResultRules::summaryLine (shortSong, 0, 3), "92.5 BPM | C# major | 0:03 | 0 tracks / 3 notes")
        << "an empty song counts as one bar";
}

TEST (ComposeResultRules, ACardSaysWhatApplyChangesOfTheSongsTempoKeyAndMetre)
{
    const auto song = SongBuilders::emptySong();   // 120 BPM, 4/4, C major
    const auto arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    // The third row gives its actions as metre, tempo, key, but the line reads tempo, key, metre:
    // the order is that of the text, not of the actions. The rows also show that a tempo may come
    // as "bpm" or "tempo", and a key as a number or a letter.
    const struct { std::vector<AISuggestion> actions; const char* english; const char* japanese; } cases[] = {
        { { ruleAction ("SET_TEMPO", R"({"bpm":90})") }, "Apply changes: 120 → 90 BPM", "適用で変わります: 120 → 90 BPM" },
        { { ruleAction ("SET_KEY_SCALE", R"({"keyRootNote":6,"scale":"pentatonic_minor"})") },
          "Apply changes: C major → F# minor pentatonic", "適用で変わります: Cメジャー → F#マイナーペンタトニック" },
        { { ruleAction ("SET_TIME_SIGNATURE", R"({"numerator":3,"denominator":4})"), ruleAction ("SET_TEMPO", R"({"tempo":92.5})"),
            ruleAction ("SET_KEY_SCALE", R"({"key":"D","scale":"dorian"})") },
          "Apply changes: 120 → 92.5 BPM, C major → D dorian, 4/4 → 3/4",
          "適用で変わります: 120 → 92.5 BPM、Cメジャー → Dドリアン、4/4 → 3/4" },
        // What leaves the song as it is says nothing: the same values, a tempo the song refuses, notes only.
        { { ruleAction ("SET_TEMPO", R"({"bpm":120})"), ruleAction ("SET_KEY_SCALE", R"({"keyRootNote":0,"scale":"major"})") }, "", "" },
        { { ruleAction ("SET_TEMPO", R"({"bpm":5})"), ruleAction ("SET_KEY_SCALE", R"({"scale":"no-such-scale"})") }, "", "" },
        { { notes (kOneNote) }, "", "" },
    };

    for (const bool japanese : { false, true })
    {
        ScopedLanguage language (japanese);
        for (const auto& c : cases)
        {
            // The expected text is decoded from UTF-8 first, because the table holds raw bytes and
            // the rule returns a juce::String.
            const auto expected = juce::String::fromUTF8 (japanese ? c.japanese : c.english).replace (juce::String::fromUTF8 (" → "), arrow);
            EXPECT_EQ (ComposeResultRules::songChanges (song, c.actions), expected);
        }
    }

    ScopedLanguage japanese (true);
    // An empty song lasts one bar, which at 120 BPM is 4 x 0.5 = 2 s. Key and count words are
    // translated, while "BPM" stays.
    EXPECT_EQ (ComposeResultRules::summaryLine (song, 1, 3), juce::String::fromUTF8 ("120 BPM | Cメジャー | 0:02 | 1 トラック / 3 ノート"));
}

TEST (ComposeResultRules, TitlesRunThroughTheAlphabetThenCount)
{
    // The index is zero-based. 25 is the last one with a letter, and from 26 on the title shows
    // index + 1, so 26 becomes 27. Offline titles change only the words in front and follow the
    // same letters and numbers.
    EXPECT_EQ (ComposeResultRules::candidateTitle (0, false), "Candidate A");
    EXPECT_EQ (ComposeResultRules::candidateTitle (25, false), "Candidate Z");
    EXPECT_EQ (ComposeResultRules::candidateTitle (26, false), "Candidate 27");
    EXPECT_EQ (ComposeResultRules::candidateTitle (1, true), "Offline Pattern B");
    EXPECT_EQ (ComposeResultRules::candidateTitle (27, true), "Offline Pattern 28");
}

TEST (ComposeResultRules, NewSongOrEdit)
{
    struct Case
    {
        int mode;
        bool editInPlace;
        const char* intent;
        const char* prompt;
        bool expected;
    };
    // The rows fix which input wins. Compose mode beats the in-place flag, and that flag beats the
    // intent. In Auto mode the wording can overrule the intent in both directions: "add a backing
    // pad" cancels new_song, and "a brand new song" overrides append_continuation, though not
    // edit_in_place. With no intent, "a quiet waltz" counts as a new song in Auto mode.
    const Case cases[] = {
        { AIPanelComponent::composeMode, true, "edit_in_place", "rearrange the chorus", true },   // Compose always forks
        { AIPanelComponent::autoMode, true, "new_song", "a new song", false },                   // in place never does
        { AIPanelComponent::autoMode, false, "new_song", "add a backing pad", false },           // accompaniment
        { AIPanelComponent::autoMode, false, "new_song", "a quiet waltz", true },
        { AIPanelComponent::autoMode, false, "new_song", "extend the song", false },             // append
        { AIPanelComponent::autoMode, false, "", "continue the melody", false },
        { AIPanelComponent::autoMode, false, "append_continuation", "a brand new song", true },
        { AIPanelComponent::autoMode, false, "edit_in_place", "a brand new song", false },
        { AIPanelComponent::autoMode, false, "", "a quiet waltz", true },
        { AIPanelComponent::arrangeMode, false, "", "rearrange the chorus", false },
        { AIPanelComponent::autoMode, false, "append_continuation", "a quiet waltz", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ComposeResultRules::isNewSongFork (c.mode, c.editInPlace, c.intent, c.prompt), c.expected)
            << c.mode << " " << c.editInPlace << " " << c.intent << " " << c.prompt;
}

// Two questions are asked of one action: does it choose the track to record into, and which track
// does it name. The second is answered for actions that are no record target too.
TEST (ComposeResultRules, RecordTargetsAndTrackReferencesOfActions)
{
    struct Case
    {
        AISuggestion action;
        bool target;
        const char* ref;
    };
    // Action names match in either case, and references are trimmed, so " 2 " becomes "2". The
    // reference may sit in the action's own track field or in its details as trackName, track or
    // trackId. For UPDATE_TRACK one true flag is enough, so selected:true counts beside
    // recordTarget:false, while the same flag on ADD_NOTES does not count.
    const Case cases[] = {
        { ruleAction ("SELECT_TRACK", "{}", " 2 "), true, "2" },
        { ruleAction ("set_record_target", R"({"trackName":" Bass "})"), true, "Bass" },
        { ruleAction ("UPDATE_TRACK", R"({"armed":true,"track":"Pad"})"), true, "Pad" },
        { ruleAction ("UPDATE_TRACK", R"({"recordTarget":false,"selected":true})"), true, "" },
        { ruleAction ("SET_TRACK_VOLUME", R"({"volume":0.5,"trackId":"t-1"})"), false, "t-1" },
        { ruleAction ("ADD_NOTES", R"({"selected":true})", "1"), false, "1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action.action);
        EXPECT_EQ (ComposeResultRules::namesRecordTarget (c.action), c.target);
        EXPECT_EQ (ComposeResultRules::trackRef (c.action), c.ref);
    }
}
