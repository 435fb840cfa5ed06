#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "ai/SuggestionText.h"

#include <gtest/gtest.h>

using namespace SuggestionText;

namespace
{
    std::vector<AISuggestion> parseLanes (const juce::String& reply, int projectPpq = 480)
    {
        return ReplyParsers::parseLaneScoreFormat (reply, projectPpq);
    }
}

TEST (LaneScoreParser, WorkedExampleGivesTheExactActionList)
{
    const auto result = parseLanes ("TESK_LANES\n"
                                    "@ bpm100 ts4/4 key C:major ppq480 g16 bars4\n"
                                    "T D role=drums inst=gm:0\n"
                                    "P A len1\n"
                                    "r 0 4 8 12\n"
                                    "p k s k s\n"
                                    "v 110 90 . 90\n"
                                    "U A b1 x2\n");

    const juce::String notes = R"({"notes": [{"pitch": 36, "startTick": 0, "durationTick": 120, "velocity": 110}, )"
                               R"({"pitch": 38, "startTick": 480, "durationTick": 120, "velocity": 90}, )"
                               R"({"pitch": 36, "startTick": 960, "durationTick": 120, "velocity": 100}, )"
                               R"({"pitch": 38, "startTick": 1440, "durationTick": 120, "velocity": 90}]})";
    const juce::StringArray expected {
        R"(SET_TEMPO {"bpm": 100.0})",
        R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})",
        R"(SET_KEY_SCALE {"keyRootNote": 0, "scale": "major"})",
        R"(ADD_TRACK track=D {"name": "D", "role": "drums", "midiChannel": 10, "instrumentKind": "builtin_synth", "instrumentPreset": "GM 0", "gmProgram": 0})",
        R"(ADD_CLIP track=D {"name": "A", "startTick": 0, "lengthTick": 1920})",
        "ADD_NOTES track=D " + notes,
        R"(ADD_CLIP track=D {"name": "A", "startTick": 1920, "lengthTick": 1920})",
        "ADD_NOTES track=D " + notes,
    };
    EXPECT_EQ (describe (result), expected);
}

TEST (LaneScoreParser, RepliesWithoutTracksOrPhrasesGiveNothing)
{
    EXPECT_TRUE (parseLanes ("@ bpm120 ts4/4 key C").empty());
    EXPECT_TRUE (parseLanes ("T D role=drums\n@ bpm120").empty());
    EXPECT_TRUE (parseLanes ("Here is a happy song for you!").empty());
    EXPECT_TRUE (parseLanes ("").empty());

    // Tracks and phrases without a single note still send the header.
    EXPECT_EQ (actions (parseLanes ("@ bpm120\nT D\nP A len1\nU A")),
               juce::StringArray ({ "SET_TEMPO", "SET_TIME_SIGNATURE" }));
}

TEST (LaneScoreParser, PhrasesWithoutTrackLinesBelongToTrack1)
{
    const auto result = parseLanes ("P A\np 60 62\nT L role=bass\nP B\np 40");

    EXPECT_EQ (actions (result),
               juce::StringArray ({ "SET_TIME_SIGNATURE", "ADD_TRACK", "ADD_CLIP", "ADD_NOTES",
                                    "ADD_TRACK", "ADD_CLIP", "ADD_NOTES" }));
    const auto* first = findAction (result, "ADD_TRACK");
    EXPECT_EQ (first->trackId, "track1");
    EXPECT_EQ (first->details["name"].toString(), "track1");
    EXPECT_EQ (first->details["role"].toString(), "melody");
    EXPECT_EQ (findAction (result, "ADD_TRACK", 1)->trackId, "L");
}

TEST (LaneScoreParser, LanesFillEventsAndDerivedPhrasesChangeOnlyTheirCopy)
{
    struct Case
    {
        const char* lanes;
        juce::StringArray notes;   // of the first placement
    };

    const Case cases[] = {
        // Lanes of different lengths: the longer one appends default events.
        { "P A\nr 0 4\np 60 62 64", { "60@0/120 v100", "62@480/120 v100", "64@0/120 v100" } },
        // Two spaces make an empty token: position 0, duration 1 step, velocity 1, pitch unchanged.
        { "P A\nr 4  8\nd 2  2\nv 90  90\np 60  62", { "60@480/240 v90", "60@0/120 v1", "62@960/240 v90" } },
        // Note names, numbers and drum names; the lone "c" is the crash cymbal.
        { "P A\np C4 c4 c A4 F#4 Bb3 C-1 Cb4 B#4 200 x rest", { "60@0/120 v100", "60@0/120 v100", "49@0/120 v100",
          "69@0/120 v100", "66@0/120 v100", "58@0/120 v100", "0@0/120 v100", "59@0/120 v100", "72@0/120 v100",
          "127@0/120 v100", "60@0/120 v100", "60@0/120 v100" } },
        // Offsets work on the default values; "p+5" style offsets are clamped.
        { "P A\np +5 -70 +200\nv +10 -200 .\nd -5 +3 .\nr -4 +2 .", { "65@0/120 v110", "0@240/480 v1", "127@0/120 v100" } },
        // A lane before any phrase line is ignored.
        { "p 70\nP A\np 60", { "60@0/120 v100" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lanes);
        const auto result = parseLanes (juce::String ("T M\n") + c.lanes);
        EXPECT_EQ (notesOf (result), c.notes);
    }
}

TEST (LaneScoreParser, DerivedPhraseCopiesItsBaseAndLeavesItUnchanged)
{
    const auto result = parseLanes ("T M\nP A len2\np 60 62 64 65\nr 0 4 8 12\n"
                                    "P B = A\np . +12 . .\n"
                                    "P C = Z\np 50\n"
                                    "U A\nU B b3\nU C b5\nP Z\np 40");

    EXPECT_EQ (notesOf (result, 0), juce::StringArray ({ "60@0/120 v100", "62@480/120 v100", "64@960/120 v100", "65@1440/120 v100" }));
    EXPECT_EQ (notesOf (result, 1), juce::StringArray ({ "60@0/120 v100", "74@480/120 v100", "64@960/120 v100", "65@1440/120 v100" }));
    EXPECT_EQ ((int) findAction (result, "ADD_CLIP", 1)->details["lengthTick"], 3840);   // the copy keeps len2

    // A base phrase written after the derived one is not found: C starts empty and one bar long.
    EXPECT_EQ (notesOf (result, 2), juce::StringArray ({ "50@0/120 v100" }));
    EXPECT_EQ ((int) findAction (result, "ADD_CLIP", 2)->details["lengthTick"], 1920);
}

TEST (LaneScoreParser, PlacementsStartOnBarsAndRepeatBackToBack)
{
    // A two bars long: copies at bars 3 and 5.
    EXPECT_EQ (clipStarts (parseLanes ("T M\nP A len2\np 60\nU A b3 x2")), juce::StringArray ({ "3840", "7680" }));

    // Without "U" lines every phrase is placed once at bar 1 on its own track, in id order.
    const auto unplaced = parseLanes ("T M\nP b\np 60\nP a\np 62");
    EXPECT_EQ (clipStarts (unplaced), juce::StringArray ({ "0", "0" }));
    EXPECT_EQ (findAction (unplaced, "ADD_CLIP", 0)->details["name"].toString(), "a");

    // A "U" line naming an undefined phrase, or a track that has no lines of its own, adds nothing.
    EXPECT_EQ (clipStarts (parseLanes ("T M\nP A\np 60\nU A\nU Q\nU A track=Nowhere")), juce::StringArray ({ "0" }));

    // "bar5" is read as key "b" with the value "ar5": bar 1.
    EXPECT_EQ (clipStarts (parseLanes ("T M\nP A\np 60\nU A bar5")), juce::StringArray ({ "0" }));

    // A phrase placed on another track moves there, and is not placed on its own track.
    const auto moved = parseLanes ("T M\nP A\np 60\nT N\nP B\np 62\nU A track=N\nU B");
    EXPECT_EQ (actions (moved), juce::StringArray ({ "SET_TIME_SIGNATURE", "ADD_TRACK", "ADD_CLIP", "ADD_NOTES", "ADD_CLIP", "ADD_NOTES" }));
    EXPECT_EQ (findAction (moved, "ADD_TRACK")->trackId, "N");
}

TEST (LaneScoreParser, TransposeAndVelocityOffsetsOfPlacements)
{
    struct Case
    {
        const char* use;
        const char* note;
    };

    const Case cases[] = {
        { "U A tr+12", "72@0/120 v100" },
        { "U A tr12", "72@0/120 v100" },
        { "U A tr=-5", "55@0/120 v100" },
        { "U A tr 7", "67@0/120 v100" },
        { "U A tr+100 v+50", "127@0/120 v127" },
        { "U A v-200", "60@0/120 v1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.use);
        EXPECT_EQ (notesOf (parseLanes (juce::String ("T M\nP A\np 60\n") + c.use)), juce::StringArray (c.note));
    }
}

TEST (LaneScoreParser, HeaderValuesSetTempoMetreKeyAndGrid)
{
    struct Case
    {
        const char* header;
        juce::StringArray headerActions;   // the actions before ADD_TRACK, described
        int barTicks;                      // length of the one-bar clip
        int stepTicks;                     // start of the note at step 1
    };

    const Case cases[] = {
        { "@ bpm 120", { R"(SET_TEMPO {"bpm": 120.0})", R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})" }, 1920, 120 },
        { "@ bpm19.5", { R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})" }, 1920, 120 },
        { "@ bpm301 ts3/4", { R"(SET_TIME_SIGNATURE {"numerator": 3, "denominator": 4})" }, 1440, 90 },
        { "@ ts6/8 g12", { R"(SET_TIME_SIGNATURE {"numerator": 6, "denominator": 8})" }, 1440, 120 },
        { "@ ts7/8", { R"(SET_TIME_SIGNATURE {"numerator": 7, "denominator": 8})" }, 1680, 105 },
        { "@ ts5/3", {}, 3200, 200 },                 // read for the bar, but no such metre is sent
        { "@ ts=4", { R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})" }, 1920, 120 },
        { "@ g0", { R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})" }, 1920, 1920 },
        { "@ g-3", { R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})" }, 1920, 1920 },
        { "@ key=Bb scale=Dorian", { R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})",
                                     R"(SET_KEY_SCALE {"keyRootNote": 10, "scale": "dorian"})" }, 1920, 120 },
        { "@ key Am", { R"(SET_TIME_SIGNATURE {"numerator": 4, "denominator": 4})", R"(SET_KEY_SCALE {"key": "Am"})" }, 1920, 120 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.header);
        const auto result = parseLanes (juce::String (c.header) + "\nT M\nP A\nr 1\np 60");

        juce::StringArray header;
        for (const auto& suggestion : result)
            if (suggestion.action.startsWith ("SET_"))
                header.add (describe (suggestion));
        EXPECT_EQ (header, c.headerActions);
        EXPECT_EQ ((int) findAction (result, "ADD_CLIP")->details["lengthTick"], c.barTicks);
        EXPECT_EQ ((int) (*findAction (result, "ADD_NOTES")->details["notes"].getArray())[0]["startTick"], c.stepTicks);
    }
}

TEST (LaneScoreParser, PositionsScaleByTheProjectResolution)
{
    // The declared resolution changes nothing but the log line: positions count grid steps.
    const auto result = parseLanes ("@ ppq480\nT M\nP A len1\nr 4\nd 2\np 60", 960);
    EXPECT_EQ ((int) findAction (result, "ADD_CLIP")->details["lengthTick"], 3840);
    EXPECT_EQ (notesOf (result), juce::StringArray ("60@960/480 v100"));

    // Without a project resolution the declared one is used.
    EXPECT_EQ ((int) findAction (parseLanes ("@ ppq96\nT M\nP A\np 60", 0), "ADD_CLIP")->details["lengthTick"], 384);
}

TEST (LaneScoreParser, TrackDetailsFollowRoleChannelAndInstrumentRules)
{
    struct Case
    {
        const char* trackLine;
        const char* details;
    };

    const Case cases[] = {
        { "T B role=bass", R"({"name": "B", "role": "bass", "midiChannel": 2, "instrumentKind": "builtin_synth", "gmProgram": 33})" },
        { "T K role=keys ch10", R"({"name": "K", "role": "chords", "midiChannel": 1, "instrumentKind": "builtin_synth", "gmProgram": 4})" },
        { "T D role=drums ch3", R"({"name": "D", "role": "drums", "midiChannel": 10, "instrumentKind": "builtin_synth", "instrumentPreset": "GM Drums"})" },
        { "T P role=pad ch=5 gm=200", R"({"name": "P", "role": "pad", "midiChannel": 5, "instrumentKind": "builtin_synth", "gmProgram": 127})" },
        { "T O role=other", R"({"name": "O", "role": "other", "midiChannel": 2, "instrumentKind": "builtin_synth", "gmProgram": -1})" },
        { "T S role=strings name=\"Warm_Strings\" inst=\"Silk_Pad\"",
          R"({"name": "Warm Strings", "role": "melody", "midiChannel": 2, "instrumentKind": "builtin_synth", "instrumentPreset": "Silk Pad", "gmProgram": 80})" },
        { "T V inst=vst3:Acme/Grand", R"({"name": "V", "role": "melody", "midiChannel": 2, "instrumentKind": "vst3", "pluginId": "Acme/Grand", "gmProgram": 80})" },
        { "T V inst=VST:Old_Synth", R"({"name": "V", "role": "melody", "midiChannel": 2, "instrumentKind": "vst", "pluginId": "Old_Synth", "gmProgram": 80})" },
        { "T V inst=vst3:X inst=template:My_Piano inst=collection:entry_7",
          R"({"name": "V", "role": "melody", "midiChannel": 2, "instrumentKind": "vst3", "templateName": "My Piano", "collectionEntryId": "entry 7", "pluginId": "X", "gmProgram": 80})" },
        // The apostrophe opens a quote that never closes: the name takes the rest of the line.
        { "T L name=Don't role=bass", R"({"name": "Don't role=bass", "role": "melody", "midiChannel": 2, "instrumentKind": "builtin_synth", "gmProgram": 80})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trackLine);
        const auto result = parseLanes (juce::String (c.trackLine) + "\nP A\np 60");
        EXPECT_EQ (juce::JSON::toString (findAction (result, "ADD_TRACK")->details, true), c.details);
    }
}

TEST (LaneScoreParser, TracksComeInOrderOfFirstMentionWithRunningChannels)
{
    const auto result = parseLanes ("@ bpm100 key C\n"
                                    "T Z role=lead\nT A role=chords\nT Q\n"
                                    "P z track=Z\np 72\nP a track=A\np 60\nP q track=Q\n");

    // Q's only phrase has no notes: Q is left out entirely.
    EXPECT_EQ (actions (result),
               juce::StringArray ({ "SET_TEMPO", "SET_TIME_SIGNATURE", "SET_KEY_SCALE",
                                    "ADD_TRACK", "ADD_CLIP", "ADD_NOTES", "ADD_TRACK", "ADD_CLIP", "ADD_NOTES" }));

    // Without "ch" a track takes the number of actions before it plus one.
    EXPECT_EQ (findAction (result, "ADD_TRACK", 0)->trackId, "Z");
    EXPECT_EQ ((int) findAction (result, "ADD_TRACK", 0)->details["midiChannel"], 4);
    EXPECT_EQ (findAction (result, "ADD_TRACK", 1)->trackId, "A");
    EXPECT_EQ ((int) findAction (result, "ADD_TRACK", 1)->details["midiChannel"], 7);
}

TEST (LaneScoreParser, HugeCountsAndPositionsStayWithinTheSongAndTheCaps)
{
    using namespace ReplyParsing;

    // A hundred million copies: capped, and every clip lies within the song's tick range.
    const auto copies = parseLanes ("@ ts16/2\nT M\nP A len1000\np 60\nU A x100000000");
    auto clips = 0;
    for (const auto& suggestion : copies)
    {
        if (suggestion.action != "ADD_CLIP")
            continue;
        ++clips;
        EXPECT_LE ((int) suggestion.details["startTick"], TickMath::kMaxTick);
        EXPECT_LE ((int) suggestion.details["lengthTick"], TickMath::kMaxTick);
    }
    EXPECT_GT (clips, 0);
    EXPECT_LT (clips, kMaxPlacementsPerReply);

    // A start beyond the last tick drops the placement; the others stay.
    EXPECT_EQ (clipStarts (parseLanes ("T M\nP A\np 60\nU A b2000000000\nU A b2")), juce::StringArray ({ "1920" }));

    // Positions, durations and bar sizes far beyond any song clamp instead of wrapping.
    const auto far = parseLanes ("@ ts2147483647/1 g1\nT M\nP A len2147483647\nr 2147483647\nd 99999999999\np 60");
    EXPECT_EQ ((int) findAction (far, "ADD_CLIP")->details["lengthTick"], TickMath::kMaxTick);
    EXPECT_EQ (notesOf (far), juce::StringArray ("60@536870911/536870911 v100"));

    // The placement cap holds over many lines.
    juce::String many ("T M\nP A\np 60\n");
    for (int i = 0; i < 5000; ++i)
        many << "U A\n";
    EXPECT_EQ (clipStarts (parseLanes (many)).size(), kMaxPlacementsPerReply);
}
