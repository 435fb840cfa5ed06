#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "ai/SuggestionText.h"

#include <gtest/gtest.h>

using namespace SuggestionText;

namespace
{
    std::vector<AISuggestion> parseCompact (const juce::String& reply, int projectPpq = 480)
    {
        return ReplyParsers::parseCompactPitchFormat (reply, projectPpq);
    }

    juce::String trackDetails (const std::vector<AISuggestion>& result, int occurrence = 0)
    {
        const auto* track = findAction (result, "ADD_TRACK", occurrence);
        return track != nullptr ? juce::JSON::toString (track->details, true) : juce::String ("(none)");
    }
}

TEST (CompactPitchParser, WorkedExampleGivesTheExactActionList)
{
    const auto result = parseCompact ("META bpm=90 ts=4/4 ppq=480 key=A scale=minor bars=4\n"
                                      "TR 1 role=drums name=GM_Drums inst=gm:0 ch=10\n"
                                      "PH beat LEN 1920\n"
                                      "N t0 p36 l120 v110\n"
                                      "N t480 p38 l120 v96\n"
                                      "END\n"
                                      "REP beat x2\n"
                                      "TR 2 role=bass name=Synth_Bass inst=gm:38 ch=2\n"
                                      "PH line LEN 1920\n"
                                      "N t0 p45 l480 v100\n"
                                      "END\n"
                                      "USE line t1920\n",
                                      960);

    const juce::String beat = R"(ADD_NOTES {"notes": [{"pitch": 36, "startTick": 0, "durationTick": 240, "velocity": 110}, )"
                              R"({"pitch": 38, "startTick": 960, "durationTick": 240, "velocity": 96}]})";
    const juce::StringArray expected {
        R"(SET_TEMPO {"bpm": 90.0})",
        R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})",
        R"(SET_KEY_SCALE {"keyRootNote": 9, "scale": "minor"})",
        R"(ADD_TRACK {"name": "GM Drums", "role": "drums", "midiChannel": 10, "instrumentKind": "builtin_synth"})",
        R"(ADD_CLIP {"name": "Clip", "startTick": 0, "lengthTick": 3840})",
        beat,
        R"(ADD_CLIP {"name": "Clip", "startTick": 3840, "lengthTick": 3840})",
        beat,
        R"(ADD_TRACK {"name": "Synth Bass", "role": "bass", "midiChannel": 2, "gmProgram": 38, "instrumentKind": "builtin_synth"})",
        R"(ADD_CLIP {"name": "Clip", "startTick": 3840, "lengthTick": 3840})",
        R"(ADD_NOTES {"notes": [{"pitch": 45, "startTick": 0, "durationTick": 960, "velocity": 100}]})",
    };
    EXPECT_EQ (describe (result), expected);
}

TEST (CompactPitchParser, TrackNumbersMergeSortAndAlwaysGiveATrack)
{
    // "TR D" and "TR B" both address track 1: the second line's keys overwrite the first's.
    const auto merged = parseCompact ("TR D role=bass name=Low ch=5\nPH a\nN p40\nEND\nTR B name=Deep\nPH b\nN p41\nEND");
    EXPECT_EQ (actions (merged), juce::StringArray ({ "ADD_TRACK", "ADD_CLIP", "ADD_NOTES", "ADD_CLIP", "ADD_NOTES" }));
    EXPECT_EQ (trackDetails (merged), R"({"name": "Deep", "role": "bass", "midiChannel": 5, "gmProgram": 33})");

    // A track line alone still adds its track, without clips.
    EXPECT_EQ (describe (parseCompact ("TR 3 role=bass")),
               juce::StringArray (R"(ADD_TRACK {"name": "Bass", "role": "bass", "midiChannel": 1, "gmProgram": 33})"));

    // Tracks come out in ascending number, not in order of appearance.
    const auto sorted = parseCompact ("TR 3 name=Three\nTR 1 name=One\nTR 2 name=Two");
    EXPECT_EQ (findAction (sorted, "ADD_TRACK", 0)->details["name"].toString(), "One");
    EXPECT_EQ (findAction (sorted, "ADD_TRACK", 1)->details["name"].toString(), "Two");
    EXPECT_EQ (findAction (sorted, "ADD_TRACK", 2)->details["name"].toString(), "Three");

    // Only text: nothing at all.
    EXPECT_TRUE (parseCompact ("Sure! Here is a calm song.").empty());
}

TEST (CompactPitchParser, PhrasesArePlacedByTheirCommandsOrOnceAtTheStart)
{
    // A phrase placed by USE on track 2 is not placed again on track 1, where it was defined.
    const auto moved = parseCompact ("TR 1\nPH A LEN 480\nN p60\nEND\nPH B LEN 480\nN p62\nEND\nTR 2\nUSE A t960");
    EXPECT_EQ (actions (moved), juce::StringArray ({ "ADD_TRACK", "ADD_CLIP", "ADD_NOTES", "ADD_TRACK", "ADD_CLIP", "ADD_NOTES" }));
    EXPECT_EQ (notesOf (moved, 0), juce::StringArray ("62@0/480 v100"));
    EXPECT_EQ (clipStarts (moved), juce::StringArray ({ "0", "960" }));

    // A repetition always starts at tick 0, whatever USE lines stand before it.
    EXPECT_EQ (clipStarts (parseCompact ("PH A LEN 1920\nN p60\nEND\nUSE A t480\nREP A x3")),
               juce::StringArray ({ "480", "0", "1920", "3840" }));

    // Placements of undefined phrases add nothing; a phrase defined twice keeps its second definition.
    const auto redefined = parseCompact ("PH A\nN p60\nPH A\nN p70\nEND\nUSE A t0\nUSE Q t0\nREP Q x2");
    EXPECT_EQ (clipStarts (redefined), juce::StringArray ("0"));
    EXPECT_EQ (notesOf (redefined), juce::StringArray ("70@0/480 v100"));

    // A USE before the song start keeps its negative start; the applier moves it to 0.
    EXPECT_EQ (clipStarts (parseCompact ("PH A\nN p60\nEND\nUSE A t-240")), juce::StringArray ("-240"));

    // A phrase of length 0 still gives a clip of one tick.
    EXPECT_EQ ((int) findAction (parseCompact ("PH A LEN 0\nEND\nUSE A t0"), "ADD_CLIP")->details["lengthTick"], 1);
}

TEST (CompactPitchParser, NoteLinesReadLetterNumbersOnly)
{
    struct Case
    {
        const char* noteLines;
        juce::StringArray notes;
        int length;
    };

    const Case cases[] = {
        { "N t0 p36 l120 v110", { "36@0/120 v110" }, 960 },
        { "N p+5 t=0 x9", { "60@0/480 v100" }, 960 },   // "p+5" and "t=0" are not letter numbers
        { "N T10 P70 L20 V5", { "70@10/20 v5" }, 960 },
        { "N t-50 p200 l0 v0", { "127@0/1 v1" }, 960 },
        { "N t900 l480", { "60@900/480 v100" }, 1380 },  // the phrase grows to the note's end
        { "N t10  p61", { "61@10/480 v100" }, 960 },     // two spaces give an empty token, ignored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.noteLines);
        const auto result = parseCompact (juce::String ("PH A LEN 960\n") + c.noteLines + "\nEND\nUSE A t0");
        EXPECT_EQ (notesOf (result), c.notes);
        EXPECT_EQ ((int) findAction (result, "ADD_CLIP")->details["lengthTick"], c.length);
    }

    // A note line outside a phrase does nothing.
    EXPECT_TRUE (notesOf (parseCompact ("N p70\nPH A\nEND\nN p71\nUSE A t0")).isEmpty());
}

TEST (CompactPitchParser, TicksRescaleFromTheDeclaredResolution)
{
    // Declared 480, project 960: a note at 240 lasting 120 becomes 480 lasting 240.
    EXPECT_EQ (notesOf (parseCompact ("PPQ 480\nPH A LEN 480\nN t240 l120\nEND\nUSE A t480", 960)),
               juce::StringArray ("60@480/240 v100"));

    // Declared 96, project 480: a note at 48 lasting 24 becomes 240 lasting 120, a length of 1 becomes 5.
    const auto fine = parseCompact ("META ppq=96\nPH A LEN 1\nN t48 l24\nEND\nUSE A t1", 480);
    EXPECT_EQ (notesOf (fine), juce::StringArray ("60@240/120 v100"));
    EXPECT_EQ (clipStarts (fine), juce::StringArray ("5"));

    // A declaration after the notes still counts; "PPQ 0" means 480.
    EXPECT_EQ (clipStarts (parseCompact ("PH A\nN t0\nEND\nUSE A t100\nPPQ 0", 960)), juce::StringArray ("200"));
    EXPECT_EQ (clipStarts (parseCompact ("PH A\nN t0\nEND\nUSE A t100\nPPQ 240", 0)), juce::StringArray ("200"));
}

TEST (CompactPitchParser, HeaderLinesSetTempoMetreAndKey)
{
    struct Case
    {
        const char* header;
        juce::StringArray actions;   // before the track
    };

    const Case cases[] = {
        { "META ts=6/8", { R"(SET_TIME_SIGNATURE {"numerator": 6, "denominator": 8})" } },
        { "META ts=4", {} },
        { "META sig=3/4 bpm=300.5", { R"(SET_TIME_SIGNATURE {"numerator": 3, "denominator": 4})" } },
        { "META ts=17/4 bpm=20", { R"(SET_TEMPO {"bpm": 20.0})" } },
        { "BPM 128\nTS 7 8", { R"(SET_TEMPO {"bpm": 128.0})", R"(SET_TIME_SIGNATURE {"numerator": 7, "denominator": 8})" } },
        { "META key=Eb", { R"(SET_KEY_SCALE {"keyRootNote": 3})" } },
        { "META key=\"A minor\" scale=Dorian", { R"(SET_KEY_SCALE {"key": "A minor", "scale": "dorian"})" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.header);
        juce::StringArray header;
        for (const auto& suggestion : parseCompact (juce::String (c.header) + "\nTR 1"))
            if (suggestion.action != "ADD_TRACK")
                header.add (describe (suggestion));
        EXPECT_EQ (header, c.actions);
    }
}

TEST (CompactPitchParser, TrackDetailsFromMetadataAndInferredRoles)
{
    struct Case
    {
        const char* reply;
        const char* details;
    };

    const Case cases[] = {
        // Roles are inferred from the notes when the metadata names none.
        { "TR 1\nPH a\nN p36\nN p38\nN p42\nN p60\nEND", R"({"name": "GM Drums", "role": "drums", "midiChannel": 10})" },
        { "TR 1\nPH a\nN p40\nN p59\nEND", R"({"name": "Bass", "role": "bass", "midiChannel": 1, "gmProgram": 33})" },
        { "TR 1\nPH a\nN p48\nN p73\nEND", R"({"name": "Electric Piano", "role": "chords", "midiChannel": 2, "gmProgram": 4})" },
        { "TR 1\nPH a\nN p60\nN p72\nEND", R"({"name": "Lead Synth", "role": "melody", "midiChannel": 2, "gmProgram": 80})" },
        { "TR 1 role=strings\nPH a\nN p41\nEND", R"({"name": "Bass", "role": "bass", "midiChannel": 1, "gmProgram": 33})" },
        { "TR 1 role=strings ch=10", R"({"name": "GM Drums", "role": "drums", "midiChannel": 10})" },
        { "TR 1 role=keys", R"({"name": "Electric Piano", "role": "chords", "midiChannel": 2, "gmProgram": 4})" },
        { "TR 1 role=pad", R"({"name": "Synth Pad", "role": "pad", "midiChannel": 2, "gmProgram": 89})" },
        // Drums keep channel 10 and send no program; "Track n" and "Drums" become "GM Drums".
        { "TR 4 role=drum name=Track_4 ch=3 gm=5", R"({"name": "GM Drums", "role": "drums", "midiChannel": 10})" },
        { "TR 4 role=drum name=Kit", R"({"name": "Kit", "role": "drums", "midiChannel": 10})" },
        // Non-drum tracks never get channel 10.
        { "TR 1 role=lead ch=10", R"({"name": "Lead Synth", "role": "melody", "midiChannel": 1, "gmProgram": 80})" },
        // Instrument choices.
        { "TR 1 inst=gm:33", R"({"name": "Lead Synth", "role": "melody", "midiChannel": 2, "gmProgram": 33, "instrumentKind": "builtin_synth"})" },
        { "TR 1 inst=\"Warm_Piano\"", R"({"name": "Lead Synth", "role": "melody", "midiChannel": 2, "gmProgram": 80, "instrumentPreset": "Warm Piano"})" },
        { "TR 1 kind=VST3 plugin='Acme Grand' program=\"Big_Hall\" inst=template:My_Keys",
          R"({"name": "Lead Synth", "role": "melody", "midiChannel": 2, "gmProgram": 80, "instrumentKind": "vst3", "templateName": "My Keys", "pluginId": "Acme Grand", "pluginProgramName": "Big Hall"})" },
        { "TR 1 preset=Soft inst=synth", R"({"name": "Lead Synth", "role": "melody", "midiChannel": 2, "gmProgram": 80, "instrumentKind": "builtin_synth", "instrumentPreset": "Soft"})" },
        // "channel" is tried before "midichannel".
        { "TR 1 inst=vst:Old midichannel=7 channel=9 gmprogram=3", R"({"name": "Lead Synth", "role": "melody", "midiChannel": 9, "gmProgram": 3, "instrumentKind": "vst", "pluginId": "Old"})" },
        // A name with an apostrophe inside single quotes is joined back together.
        { "TR 1 role=pad name='Don't Stop'", R"({"name": "Don't Stop", "role": "pad", "midiChannel": 2, "gmProgram": 89})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        EXPECT_EQ (trackDetails (parseCompact (c.reply)), c.details);
    }
}

TEST (CompactPitchParser, FreeChannelsSkip10AndStopAt16)
{
    juce::String reply;
    for (int track = 1; track <= 18; ++track)
        reply << "TR " << track << " role=" << (track % 3 == 0 ? "pad" : "melody") << "\n";
    reply << "TR 19 role=bass\nTR 20 role=drums\nTR 21 role=chords ch=5\n";

    juce::StringArray channels;
    for (int i = 0; i < 21; ++i)
        channels.add (findAction (parseCompact (reply), "ADD_TRACK", i)->details["midiChannel"].toString());

    // The counter also advances for track 21, whose metadata then gives channel 5.
    EXPECT_EQ (channels.joinIntoString (" "), "2 3 4 5 6 7 8 9 11 12 13 14 15 16 16 16 16 16 1 10 5");
}

TEST (CompactPitchParser, HugeCountsStartsAndRepliesStayWithinTheCaps)
{
    using namespace ReplyParsing;

    // A hundred million repetitions of a phrase without length: capped at the placement limit.
    const auto repeated = parseCompact ("PH A LEN 0\nN p60 l1\nEND\nREP A x100000000");
    EXPECT_EQ (clipStarts (repeated).size(), kMaxPlacementsPerReply);

    // Repetitions that would run past the last tick stop there.
    const auto longPhrase = parseCompact ("PH A LEN 200000000\nN p60\nEND\nREP A x100");
    EXPECT_EQ (clipStarts (longPhrase), juce::StringArray ({ "0", "200000000", "400000000" }));

    // Starts and lengths beyond the song are dropped or clamped instead of wrapping around.
    const auto far = parseCompact ("PPQ 24\nPH A LEN 2147483647\nN t2147483647 l2147483647\nEND\nUSE A t2147483647\nUSE A t1000", 9600);
    EXPECT_EQ (clipStarts (far), juce::StringArray ("400000"));
    EXPECT_EQ ((int) findAction (far, "ADD_CLIP")->details["lengthTick"], TickMath::kMaxTick);
    EXPECT_EQ (notesOf (far), juce::StringArray ("60@536870911/536870911 v100"));

    // Notes beyond the reply's note cap are not read.
    juce::StringArray manyNotes ("PH A");
    for (int i = 0; i < kMaxNotesPerReply + 10; ++i)
        manyNotes.add ("N p60");
    manyNotes.add ("END\nUSE A t0");
    EXPECT_EQ (findAction (parseCompact (manyNotes.joinIntoString ("\n")), "ADD_NOTES")->details["notes"].size(), kMaxNotesPerReply);

    // Tracks beyond the track cap are left out.
    juce::String manyTracks;
    for (int i = 1; i <= kMaxTracksPerReply + 10; ++i)
        manyTracks << "TR " << i << "\n";
    EXPECT_EQ ((int) parseCompact (manyTracks).size(), kMaxTracksPerReply);
}
