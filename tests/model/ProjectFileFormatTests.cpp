/*
 * Feeds hand-written and generated song texts to MusicProject and checks what comes back, as
 * fields or as text. Reading goes through fromJson, which fills in defaults, clamps values and,
 * when it refuses a text, leaves the project alone; writing goes through toJson or streams through
 * SongJsonWriter. Several tests close the circle by comparing a song's text with that of its
 * reloaded copy, so loader, writer and in-memory sanitizing have to agree on the same limits. The
 * helpers at the top build the texts, and each test makes its own projects, so no test depends on
 * another.
 */
#include "model/MusicProject.h"
#include "model/SongJsonWriter.h"
#include "app/foundation/SafeJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
    // A minimal loadable song; later keys of a JSON object replace earlier ones, so `extra` can
    // override any of the required keys.
    juce::String song (const juce::String& extra = {})
    {
        // The fixed part stops before the closing brace, so extra must be bare members without
        // braces of their own. Passing "ppq":10 gives a text that holds ppq twice, first 480 and
        // then 10, and the 10 counts.
        return R"({"version":"1.0.0","ppq":480,"tempoBpm":120,"tracks":[])" + (extra.isEmpty() ? "" : "," + extra) + "}";
    }

    // trackBody is the inside of one track object. The text ends up with two "tracks" keys, the
    // empty list from song() and then this list of one, which replaces it.
    juce::String songWithTrack (const juce::String& trackBody)
    {
        return song (R"("tracks":[{)" + trackBody + "}]");
    }

    juce::String indices (const std::vector<int>& list)
    {
        juce::StringArray parts;
        for (auto i : list)
            parts.add (juce::String (i));
        return parts.joinIntoString (",");
    }

    // Puts commas between the elements but no brackets around them: "0" three times gives 0,0,0.
    // The caller adds the brackets, and a count of 0 gives an empty string.
    juce::String repeatedList (const juce::String& element, int count)
    {
        juce::StringArray parts;
        for (int i = 0; i < count; ++i)
            parts.add (element);
        return parts.joinIntoString (",");
    }

    MusicProject loaded (const juce::String& text)
    {
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. After a failed load the caller still gets a project, the default one,
        // and its own checks run on that.
        MusicProject project;
        EXPECT_TRUE (project.fromJson (text)) << text;
        return project;
    }

    // A song holding one of everything, with values off their defaults.
    MusicProject formatRichSong()
    {
        // A new project already has three tracks, and its first track has a clip, so the lines
        // below index into them without adding any. The fractions used (97.5, -3.25, 0.25,
        // 12345.5) are exact in binary, so printing and parsing them cannot shift a digit.
        MusicProject project;
        project.tempoBpm = 97.5f;
        project.timeSigNumerator = 7;
        project.timeSigDenominator = 8;
        project.keyRootNote = 9;
        project.scale = "dorian";
        project.masterEq.eqEnabled = true;
        project.masterEq.midGainDb = -3.25f;
        project.masterLimiter.enabled = true;
        project.masterSaturation.type = "tube";
        // The size is given by hand so that the literal's closing zero byte stays out of the
        // block; the same goes for the five bytes of the instrument state below.
        project.masterFxChain.push_back ({ "fx-id", "Fx", true, juce::MemoryBlock ("\x01\x02\x03", 3) });
        project.loopStartTick = 960;
        project.loopEndTick = 3840;
        project.loopEnabled = true;
        project.snapGridTicks = -1;
        // Non-ASCII characters and quotation marks in one name: the writer has to escape the
        // quotes and keep the rest intact.
        project.markers.push_back ({ 1920, juce::String::fromUTF8 ("サビ \"chorus\"") });
        project.agentMetadata.model = "some-model";
        project.tracks[1].name = juce::String::fromUTF8 ("\xF0\x9F\x8E\xB8 Riff");

        auto& track = project.tracks[0];
        track.instrument = { "vst3", "Grand", "plugin-id", "Bright", 12, 3, 5, 0, 1, juce::MemoryBlock ("state", 5) };
        track.muted = true;
        track.pan = -0.5f;
        track.delay = { true, 375.0f, 0.5f, 0.25f, "Slapback" };
        track.reverb.preset = "Hall";
        track.automationLanes.push_back ({ "volume", { { 0, 0.25f }, { 480, 1.0f } } });
        track.audioClips.push_back ({ "a1", "Take", "/music/take.wav", 100, 2000, 48000.0, 2, 96000 });
        track.videoClips.push_back ({ "v1", "Film", "/music/film.mp4", 0, 4000, 12345.5 });
        track.clips[0].clipMuted = true;
        // The flag has to go with the rows: a song whose tracks do not use a drum pattern is
        // written without a drumPattern key, as the test of omitted keys checks for a fresh song.
        track.hasDrumPattern = true;
        track.drumPattern.rows.push_back ({});
        track.drumPattern.rows[0].steps[3] = { true, 90 };

        // The indices are out of ascending order and leave out track 1, so a loader that sorted
        // them or filled up this second tab would be noticed. Both are valid because the song has
        // three tracks.
        project.tabs.push_back ({ "tab-2", "Second", { 2, 0 } });
        project.activeTabIndex = 1;
        return project;
    }
}

TEST (ProjectFileFormat, LoaderAppliesDefaultsClampsLegacyKeysAndTheLoopRule)
{
    struct Case
    {
        const char* what;
        juce::String json;
        // Turns the field under test into text, so that integers, floats, strings and whole lists
        // fit into one table with one kind of expected value.
        std::function<juce::String (const MusicProject&)> read;
        juce::String expected;
    };

    // An end before the start moves to 480 ticks after it: 1000..500 becomes 1000..1480. The last
    // tick is 536870911, so a loop starting there has no room and its start moves back instead, to
    // 536870911 - 480 = 536870431. An end of 0 is left at 0 even with the start at 5000.
    const auto loop = [] (const MusicProject& p) { return juce::String (p.loopStartTick) + ".." + juce::String (p.loopEndTick); };
    // Members of the timeSignature object win over the legacy keys one at a time: numerator 6 from
    // the object and the legacy denominator 8 give 6/8. A legacy numerator 3 alone gets the
    // denominator 4.
    const auto signature = [] (const MusicProject& p) { return juce::String (p.timeSigNumerator) + "/" + juce::String (p.timeSigDenominator); };
    // The returned reader outlives this call, so it holds f by value. at() throws if the load left
    // no track, which fails the test instead of reading past the end. Among the colour cases,
    // 8578044121 is 4283076825 plus 2^32, so both come out as ff4a90d9.
    const auto track0 = [] (std::function<juce::String (const MusicTrack&)> f) {
        return [f] (const MusicProject& p) { return f (p.tracks.at (0)); };
    };
    // Prints pitch, start, duration and velocity in that order. The two note cases differ on
    // purpose: an object that lacks fields gets 0 1 1 for the missing ones, while an entry that is
    // no object at all becomes a default note, 60 0 480 100. Clips behave alike, with length 1
    // against 1920.
    const auto note0 = [] (const MusicProject& p) {
        const auto& n = p.tracks.at (0).clips.at (0).notes.at (0);
        return juce::String (n.pitch) + " " + juce::String (n.startTick) + " " + juce::String (n.durationTick) + " " + juce::String (n.velocity);
    };
    // Unknown, repeated and out-of-range entries drop out, then tracks missing from the song's
    // single tab are appended. With tracks a and b, the ids b, nope, b leave index 1, and track 0
    // follows: 1,0. With three tracks, -1, 2, 100000 leave 2, and 0 and 1 follow.
    const auto tab = [] (size_t i) { return [i] (const MusicProject& p) { return indices (p.tabs.at (i).trackIndices); }; };

    // A key that is missing and a key with a useless value are different cases. A missing
    // masterVolume gives the default 0.8, but a tempoBpm of null ends at the lower bound 20. ppq
    // is held to 24..9600 even for numbers no integer type can store, and text counts by its
    // leading digits, so "96 ticks" is 96.
    const Case cases[] = {
        { "ppq below range", song (R"("ppq":10)"), [] (auto& p) { return juce::String (p.ppq); }, "24" },
        { "ppq as absurd double", song (R"("ppq":1e300)"), [] (auto& p) { return juce::String (p.ppq); }, "9600" },
        { "ppq beyond 64 bits", song (R"("ppq":123456789012345678901234)"), [] (auto& p) { return juce::String (p.ppq); }, "9600" },
        { "ppq as text", song (R"("ppq":"96 ticks")"), [] (auto& p) { return juce::String (p.ppq); }, "96" },
        { "tempo above range", song (R"("tempoBpm":500)"), [] (auto& p) { return juce::String (p.tempoBpm); }, "300" },
        { "tempo null", song (R"("tempoBpm":null)"), [] (auto& p) { return juce::String (p.tempoBpm); }, "20" },
        { "master volume missing", song(), [] (auto& p) { return juce::String (p.masterVolume); }, "0.8" },
        { "snap grid missing", song(), [] (auto& p) { return juce::String (p.snapGridTicks); }, "0" },
        { "snap grid negative", song (R"("snapGridTicks":-5)"), [] (auto& p) { return juce::String (p.snapGridTicks); }, "-5" },
        { "legacy numerator", song (R"("timeSigNumerator":3)"), signature, "3/4" },
        { "object over legacy", song (R"("timeSignature":{"numerator":6},"timeSigDenominator":8)"), signature, "6/8" },
        { "signature clamps", song (R"("timeSignature":{"numerator":0,"denominator":64})"), signature, "1/32" },
        { "key root clamps", song (R"("keyRootNote":12)"), [] (auto& p) { return juce::String (p.keyRootNote); }, "11" },
        { "inverted loop", song (R"("loopStartTick":1000,"loopEndTick":500)"), loop, "1000..1480" },
        { "loop at the end", song (R"("loopStartTick":536870911,"loopEndTick":10)"), loop, "536870431..536870911" },
        { "loop start beyond range", song (R"("loopStartTick":9e12,"loopEndTick":10)"), loop, "536870431..536870911" },
        { "no loop end", song (R"("loopStartTick":5000,"loopEndTick":0)"), loop, "5000..0" },
        { "track defaults", songWithTrack (R"("name":"x")"),
          track0 ([] (auto& t) { return juce::String (t.volume) + " " + juce::String (t.midiVolume) + " [" + t.role + "]"; }), "0.75 100 []" },
        { "pan clamps", songWithTrack (R"("pan":-3)"), track0 ([] (auto& t) { return juce::String (t.pan); }), "-1" },
        { "colour unsigned", songWithTrack (R"("colour":4283076825)"), track0 ([] (auto& t) { return juce::String::toHexString ((juce::int64) t.colour); }), "ff4a90d9" },
        { "colour low 32 bits", songWithTrack (R"("colour":8578044121)"), track0 ([] (auto& t) { return juce::String::toHexString ((juce::int64) t.colour); }), "ff4a90d9" },
        { "non-object track", song (R"("tracks":[5])"), track0 ([] (auto& t) { return t.role + " " + juce::String (t.volume); }), "melody 0.3" },   // a new track
        { "note with pitch only", songWithTrack (R"("clips":[{"notes":[{"pitch":64}]}])"), note0, "64 0 1 1" },
        { "note not an object", songWithTrack (R"("clips":[{"notes":[5]}])"), note0, "60 0 480 100" },
        { "clip length missing", songWithTrack (R"("clips":[{}])"), track0 ([] (auto& t) { return juce::String (t.clips[0].lengthTick); }), "1" },
        { "clip not an object", songWithTrack (R"("clips":[true])"), track0 ([] (auto& t) { return juce::String (t.clips[0].lengthTick); }), "1920" },
        { "instrument kind and preset", songWithTrack (R"("instrument":{"kind":"","preset":"JUCE Synth"})"),
          track0 ([] (auto& t) { return t.instrument.kind + "/" + t.instrument.preset; }), "builtin_synth/Built-in Synth" },
        { "instrument indices clamp", songWithTrack (R"("instrument":{"pluginProgramIndex":20000,"gmProgram":-5,"midiChannel":0})"),
          track0 ([] (auto& t) { return juce::String (t.instrument.pluginProgramIndex) + " " + juce::String (t.instrument.gmProgram) + " " + juce::String (t.instrument.midiChannel); }),
          "16383 -1 1" },
        { "audio clip source clamps", songWithTrack (R"("audioClips":[{"sourceSampleRate":0,"sourceNumChannels":100}])"),
          track0 ([] (auto& t) { return juce::String (t.audioClips[0].sourceSampleRate) + " " + juce::String (t.audioClips[0].sourceNumChannels); }), "8000 64" },
        { "automation sorted", songWithTrack (R"("automationLanes":[{"points":[{"tick":960},{"tick":0},{"tick":480}]}])"),
          track0 ([] (auto& t) { juce::StringArray s; for (auto& p : t.automationLanes[0].points) s.add (juce::String (p.tick)); return s.joinIntoString (","); }),
          "0,480,960" },
        { "empty drum pattern in use", songWithTrack (R"("drumPattern":{})"),
          track0 ([] (auto& t) { return juce::String ((int) t.hasDrumPattern) + " " + t.drumPattern.name + " " + juce::String (t.drumPattern.numSteps) + " " + juce::String ((int) t.drumPattern.rows.size()); }),
          "1 Pattern 16 0" },
        { "drum steps beyond 32 ignored",
          songWithTrack (R"("drumPattern":{"rows":[{"numSteps":40,"steps":[)" + repeatedList (R"({"active":true})", 40) + "]}]}"),
          track0 ([] (auto& t) { auto& r = t.drumPattern.rows[0]; return juce::String (r.numSteps) + " " + juce::String ((int) r.steps[31].active); }), "32 1" },
        { "base64 state kept", songWithTrack (R"("instrument":{"state":"AQID"})"), track0 ([] (auto& t) { return juce::String ((int) t.instrument.state.getSize()); }), "3" },
        { "undecodable state dropped", songWithTrack (R"("instrument":{"state":"AQ*D"})"), track0 ([] (auto& t) { return juce::String ((int) t.instrument.state.getSize()); }), "0" },
        { "legacy tab track ids",
          song (R"("tracks":[{"id":"a"},{"id":"b"}],"tabs":[{"trackIndices":[],"trackIds":["b","nope","b"]}])"), tab (0), "1,0" },
        { "tab indices out of range dropped", song (R"("tracks":[{},{},{}],"tabs":[{"trackIndices":[-1,2,100000]}])"), tab (0), "2,0,1" },
        { "tab without id or name", song (R"("tabs":[{}])"),
          [] (auto& p) { return juce::String (p.tabs[0].id.length()) + " " + p.tabs[0].name; }, "32 Tab" },
        { "active tab beyond last", song (R"("tabs":[{},{}],"activeTabIndex":7)"), [] (auto& p) { return juce::String (p.activeTabIndex); }, "1" },
        { "active tab negative", song (R"("tabs":[{},{}],"activeTabIndex":-3)"), [] (auto& p) { return juce::String (p.activeTabIndex); }, "0" },
        { "no tabs gives one", song (R"("tracks":[{},{}])"), [] (auto& p) { return juce::String ((int) p.tabs.size()) + ":" + indices (p.tabs[0].trackIndices); }, "1:0,1" },
    };

    for (const auto& c : cases)
    {
        const auto project = loaded (c.json);
        // The case's name goes into the message, as the compared texts alone ("1", "0") would not
        // tell which row failed.
        EXPECT_EQ (c.read (project), c.expected) << c.what;
    }
}

TEST (ProjectFileFormat, FailedLoadLeavesTheDocumentAndItsHistoryUntouched)
{
    // Texts that are blank, are not JSON or hold no object come first, then objects that lack one
    // of the four required keys or have tracks of the wrong type, and an object that is never
    // closed. The 100000 open brackets must be refused without exhausting the stack. The last text
    // fails for its 10001 entries and not for their type, since a track list of [5] loads.
    const juce::String bad[] = {
        "",
        "   ",
        "not json",
        "[]",
        "5",
        R"({"ppq":480,"tempoBpm":120,"tracks":[]})",
        R"({"version":"1","tempoBpm":120,"tracks":[]})",
        R"({"version":"1","ppq":480,"tracks":[]})",
        R"({"version":"1","ppq":480,"tempoBpm":120})",
        R"({"version":"1","ppq":480,"tempoBpm":120,"tracks":{}})",
        R"({"version":"1","ppq":480,"tempoBpm":120,"tracks":[] )",
        juce::String::repeatedString ("[", 100000),
        song (R"("tracks":[)" + repeatedList ("0", 10001) + "]"),
    };

    MusicProject project;
    // The snapshot comes before the edit and the text is taken after both, so the song has an undo
    // step and a tempo of its own to lose. One project serves all the texts, so damage done by one
    // of them would also show in the checks after it.
    project.pushUndoSnapshot ("edit");
    project.tempoBpm = 140.0f;
    const auto before = project.toJson();

    for (const auto& text : bad)
    {
        // Cut to 80 characters, as one of the texts is 100000 brackets long.
        EXPECT_FALSE (project.fromJson (text)) << text.substring (0, 80);
        EXPECT_EQ (project.toJson(), before);
        EXPECT_TRUE (project.canUndo());
    }
}

TEST (ProjectFileFormat, DeeplyNestedValuesInsideASongAreRefusedWithoutRecursingIntoThem)
{
    // Well-formed JSON with as many closing braces as opening ones, so depth is the one reason to
    // refuse it. A parser or a destructor that called itself once per level would go 200000 calls
    // deep here.
    const auto deep = juce::String::repeatedString ("{\"a\":", 200000) + "1" + juce::String::repeatedString ("}", 200000);
    EXPECT_TRUE (SafeJson::parse (deep).isVoid());

    MusicProject project;
    // The same value as a track's name, to show that depth is also checked below the top level and
    // not just at the start of the text.
    EXPECT_FALSE (project.fromJson (songWithTrack ("\"name\":" + deep)));

    // Nesting that a real file has, and brackets inside strings, pass.
    EXPECT_TRUE (project.fromJson (songWithTrack (R"("name":"[[[[{{{{ ']' \" [")")));
    // The escaped quotation mark does not end the string, so the bracket after it is still text. A
    // depth check that overlooked the escape would start counting in the wrong place.
    EXPECT_EQ (project.tracks.at (0).name, "[[[[{{{{ ']' \" [");
}

TEST (ProjectFileFormat, WriteReadWriteGivesTheSameText)
{
    const auto first = formatRichSong().toJson();
    const auto second = loaded (first).toJson();
    // Equal texts show that a second trip changes nothing, but a field the writer forgot would be
    // missing from both. That is why single fields are checked against the rich song below.
    EXPECT_EQ (first, second);
    // containsAnyOf looks for either character, so the whole song has to be on one line; the
    // marker and track names hold no line breaks.
    EXPECT_FALSE (first.containsAnyOf ("\r\n"));

    // Everything the rich song set survives the trip.
    const auto copy = loaded (first);
    const auto& track = copy.tracks[0];
    EXPECT_EQ (copy.markers.at (0).name, juce::String::fromUTF8 ("サビ \"chorus\""));
    EXPECT_EQ (track.instrument.state, juce::MemoryBlock ("state", 5));
    EXPECT_EQ (copy.masterFxChain.at (0).state, juce::MemoryBlock ("\x01\x02\x03", 3));
    EXPECT_EQ (track.videoClips.at (0).sourceDurationMs, 12345.5);
    EXPECT_TRUE (track.drumPattern.rows.at (0).steps[3].active);
    EXPECT_EQ (copy.tabs.at (1).trackIndices, (std::vector<int> { 2, 0 }));
    EXPECT_EQ (copy.activeTabIndex, 1);
    EXPECT_EQ (copy.agentMetadata.model, "some-model");
    EXPECT_EQ (copy.tracks[1].name, juce::String::fromUTF8 ("\xF0\x9F\x8E\xB8 Riff"));
}

TEST (ProjectFileFormat, WriterOmitsConditionalKeysAndKeepsTheKeyOrder)
{
    MusicProject project;
    const auto text = project.toJson();
    // The quotation marks are part of what is searched for, so a key does not match inside a
    // longer one.
    for (auto* absent : { "\"masterFxChain\"", "\"markers\"", "\"agentMetadata\"", "\"videoClips\"", "\"automationLanes\"",
                          "\"fxChain\"", "\"drumPattern\"", "\"pluginId\"", "\"gmProgram\"", "\"state\"", "\"clipMuted\"" })
        EXPECT_FALSE (text.contains (absent)) << absent;

    // Just the keys that a fresh song is sure to have, in the order in which they must first
    // appear; others may stand between them.
    const char* order[] = { "\"version\"", "\"ppq\"", "\"tempoBpm\"", "\"masterVolume\"", "\"timeSignature\"", "\"keyRootNote\"",
                            "\"scale\"", "\"masterEq\"", "\"masterComp\"", "\"masterLimiter\"", "\"masterStereo\"",
                            "\"masterSaturation\"", "\"loopStartTick\"", "\"loopEnabled\"", "\"loopEndTick\"",
                            "\"snapGridTicks\"", "\"tracks\"", "\"tabs\"", "\"activeTabIndex\"" };
    // Starting at -1 lets the first key be found at any position. A key that is absent also fails,
    // because indexOf then returns -1, which is never greater than last.
    int last = -1;
    for (auto* key : order)
    {
        const auto at = text.indexOf (key);
        EXPECT_GT (at, last) << key;
        last = at;
    }
    // Written as a signed 32-bit number, the same colour would be -2586014.
    EXPECT_TRUE (text.contains ("\"colour\": 4292381282"));   // FFD88A62 as an unsigned number
}

TEST (ProjectFileFormat, NonFiniteValuesInMemoryAreWrittenAsValuesInRange)
{
    MusicProject project;
    // JSON can express neither NaN nor infinity, so each has to become a number before it is
    // written: NaN and minus infinity end at the lower bound, plus infinity at the upper one.
    project.tempoBpm = std::numeric_limits<float>::quiet_NaN();
    project.tracks[0].volume = std::numeric_limits<float>::infinity();
    project.tracks[0].eq.lowFreq = -std::numeric_limits<float>::infinity();

    const auto text = project.toJson();
    // Needed besides the value checks: a tempo written as null would load as 20 too, so the
    // reloaded tempo alone could not show it.
    EXPECT_FALSE (text.contains ("null"));
    const auto copy = loaded (text);
    EXPECT_EQ (copy.tempoBpm, 20.0f);
    EXPECT_EQ (copy.tracks[0].volume, 2.0f);
    EXPECT_EQ (copy.tracks[0].eq.lowFreq, 20.0f);
    EXPECT_EQ (loaded (text).toJson(), text);
}

TEST (ProjectFileFormat, SanitizingNormalisesInPlaceAndCopiesCarryNoHistory)
{
    MusicProject project;
    project.pushUndoSnapshot();
    project.ppq = 3;
    project.tracks[1].instrument.kind = "";
    // Track 2 twice and a track 9 that does not exist. One 2 stays, then the unlisted tracks 0 and
    // 1 are appended, which gives 2, 0, 1.
    project.tabs[0].trackIndices = { 2, 2, 9 };

    // Taken before sanitizeInPlace, while ppq is still 3, so the checks can show that the copy is
    // corrected and the source is not. The in-place call then corrects the song itself but keeps
    // its undo history, which the copy does not carry.
    const auto copy = project.sanitizedCopy();
    EXPECT_EQ (copy.ppq, 24);
    EXPECT_FALSE (copy.canUndo());
    EXPECT_EQ (project.ppq, 3);

    EXPECT_TRUE (project.sanitizeInPlace());
    EXPECT_EQ (project.ppq, 24);
    EXPECT_EQ (project.tracks[1].instrument.kind, "builtin_synth");
    EXPECT_EQ (project.tabs[0].trackIndices, (std::vector<int> { 2, 0, 1 }));
    EXPECT_TRUE (project.canUndo());
}

// There are two ways to a valid song, the loader and the in-memory sanitizing, and their limits
// must not drift apart. Each case breaks some fields of a fresh song and expects the same text
// from both, so a limit changed in one place fails here without any expected number being listed.
TEST (ProjectFileFormat, SanitizingInMemoryGivesWhatASaveAndLoadGives)
{
    using Edit = std::function<void (MusicProject&)>;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // The edits that use nan and inf capture them by reference, which holds because table and loop
    // end before those two do. The tick 1 << 30 is 1073741824, beyond the last tick 536870911.
    const struct { const char* name; Edit edit; } cases[] = {
        { "song fields", [] (MusicProject& s) { s.ppq = 5; s.tempoBpm = 900.0f; s.masterVolume = -1.0f; s.timeSigNumerator = 0;
                                                s.timeSigDenominator = 99; s.keyRootNote = 12; } },
        { "inverted loop", [] (MusicProject& s) { s.loopStartTick = 4000; s.loopEndTick = 100; } },
        { "loop past the last tick", [] (MusicProject& s) { s.loopStartTick = -7; s.loopEndTick = 2000000000; } },
        { "markers", [] (MusicProject& s) { s.markers.push_back ({ -40, "m" }); s.markers.push_back ({ 1 << 30, "n" }); } },
        { "master records", [&] (MusicProject& s) { s.masterEq.lowFreq = 1.0f; s.masterEq.midQ = nan; s.masterEq.highGainDb = inf;
                                                    s.masterComp.ratio = 0.0f; s.masterComp.releaseMs = 1.0e9f;
                                                    s.masterLimiter.ceilingDbtp = 5.0f; s.masterStereo.monoBelowHz = -inf;
                                                    s.masterSaturation.type = ""; s.masterSaturation.drive = 400.0f; } },
        { "track mix", [&] (MusicProject& s) { auto& t = s.tracks[0]; t.volume = nan; t.pan = -3.0f; t.midiVolume = 300;
                                               t.midiPan = -1; t.midiExpression = 128; } },
        { "track effects", [] (MusicProject& s) { auto& t = s.tracks[1]; t.delay.feedback = 1.5f; t.delay.timeMs = 0.0f;
                                                  t.reverb.width = 2.0f; t.comp.attackMs = 0.0f; t.eq.lowQ = 50.0f; } },
        { "instrument", [] (MusicProject& s) { auto& i = s.tracks[0].instrument; i.kind = ""; i.preset = "JUCE Synth";
                                               i.pluginProgramIndex = 20000; i.midiChannel = 0; i.gmProgram = -9;
                                               i.gmBankMsb = 300; i.gmBankLsb = 5; } },
        { "notes and clips", [] (MusicProject& s) { auto& c = s.tracks[2].clips[0]; c.startTick = -5; c.lengthTick = 0;
                                                    c.notes[0].pitch = 200; c.notes[0].velocity = 0; c.notes[1].durationTick = -3;
                                                    c.notes[2].startTick = 1 << 30; } },
        { "audio and video clips", [&] (MusicProject& s) { AudioClip a; a.sourceSampleRate = 100.0; a.sourceNumChannels = 0;
                                                           a.sourceLengthSamples = -4; a.lengthTick = -1; s.tracks[0].audioClips.push_back (a);
                                                           VideoClip v; v.sourceDurationMs = -1.0; v.startTick = -2; s.tracks[0].videoClips.push_back (v); } },
        { "automation out of order", [] (MusicProject& s) { s.tracks[1].automationLanes.push_back ({ "volume", { { 900, 2.0f }, { -3, 0.5f }, { 10, -1.0f } } }); } },
        { "drum pattern in use", [] (MusicProject& s) { auto& t = s.tracks[2]; t.hasDrumPattern = true; t.drumPattern.numSteps = 99;
                                                        // The row has four steps, yet step 9 is switched on,
                                                        // and step 2 is active with velocity 0. Both ways
                                                        // have to treat such leftovers alike.
                                                        DrumRow row; row.pitch = 128; row.numSteps = 4; row.steps[2] = { true, 0 };
                                                        row.steps[9] = { true, 90 }; t.drumPattern.rows.push_back (row); } },
        { "drum pattern not in use", [] (MusicProject& s) { s.tracks[1].drumPattern.name = "kept only when in use";
                                                            s.tracks[1].drumPattern.rows.emplace_back(); } },
        { "tabs", [] (MusicProject& s) { s.tabs = { { "", "", { 2, 2, 9, -1 } }, { "b", "Song 2", {} } }; s.activeTabIndex = 7; } },
    };

    for (const auto& c : cases)
    {
        MusicProject song;
        c.edit (song);
        // Kept as it was before sanitizing, which fills in missing tab ids; text() needs to know
        // afterwards which tabs had none.
        const auto original = song;

        // A tab without an id gets a fresh random one either way: the text compared leaves it out.
        const auto text = [&original] (MusicProject s)
        {
            // Stops at the shorter of the two lists, as sanitizing or loading may leave a
            // different number of tabs than the edit made.
            for (size_t i = 0; i < s.tabs.size() && i < original.tabs.size(); ++i)
                if (original.tabs[i].id.isEmpty())
                    s.tabs[i].id = "fresh";
            return SafeJson::toString (s.toVar());
        };

        MusicProject reloaded;
        // Uses the object tree and not toJson, whose text is that of a sanitized copy and would
        // hand the loader values already in range.
        ASSERT_TRUE (reloaded.loadFromVarInternal (song.toVar())) << c.name;
        EXPECT_EQ (text (song.sanitizedCopy()), text (reloaded)) << c.name;

        // Comes last because it changes song, whose raw values the two steps above still need.
        ASSERT_TRUE (song.sanitizeInPlace()) << c.name;
        EXPECT_EQ (text (song), text (reloaded)) << c.name;
    }

    // A song larger than a file may hold is left as it is.
    auto huge = MusicProject();
    huge.tracks.resize ((size_t) MusicProject::kMaxTracks + 1);
    // A value that sanitizing would raise to 24. It is still 1 after the refusal, so the size is
    // checked before anything is changed.
    huge.ppq = 1;
    EXPECT_FALSE (huge.sanitizeInPlace());
    EXPECT_EQ (huge.ppq, 1);
}

TEST (ProjectFileFormat, TheSongIsWrittenRecordByRecordAsTheTextOfItsObjectTree)
{
    // The streamed text is the object tree's text, byte for byte, for every kind of member.
    const auto rich = formatRichSong();
    // The right side builds the whole tree first, the left side does not. The rich song has an
    // entry in each optional list, so those branches of the writer are compared as well.
    EXPECT_EQ (rich.toJson(), SafeJson::toString (rich.sanitizedCopy().toVar()));

    // A stream that keeps only what it was last given: the text of a song of 200,000 notes
    // arrives in blocks of about a megabyte, never whole.
    struct BlockCounter : juce::OutputStream
    {
        // Counts and forgets the data. largest tells whether the writer gathered the whole text
        // before handing it over, and position adds up the bytes.
        bool write (const void*, size_t size) override
        {
            ++blocks;
            largest = std::max (largest, size);
            position += (juce::int64) size;
            return true;
        }
        void flush() override {}
        juce::int64 getPosition() override { return position; }
        // Refuses to seek, so a writer that wanted to go back and patch earlier output could not
        // do so here.
        bool setPosition (juce::int64) override { return false; }

        int blocks = 0;
        size_t largest = 0;
        juce::int64 position = 0;
    };

    auto large = formatRichSong();
    MusicNote note;
    note.id = "0123456789abcdef0123456789abcdef";
    large.tracks[0].clips[0].notes.assign (200000, note);
    BlockCounter counter;
    ASSERT_TRUE (SongJsonWriter::write (large, counter));
    // At least 90 bytes a note, 18,000,000 in all; the id alone takes 32. The next two checks then
    // say that this arrived in more than ten pieces, each below 2 MiB.
    EXPECT_GT (counter.position, 200000 * 90);
    EXPECT_LT (counter.largest, (size_t) 2 * 1024 * 1024);
    EXPECT_GT (counter.blocks, 10);
    // Bytes and not characters, since the song's names hold characters that take several bytes in
    // UTF-8.
    EXPECT_EQ (counter.position, (juce::int64) large.toJson().getNumBytesAsUTF8());

    // A write that fails is reported.
    struct Refusing : BlockCounter
    {
        // Fails from the first block on; the rest of the stream is inherited. The writer has to
        // pass the stream's answer on as its own result.
        bool write (const void*, size_t) override { return false; }
    } refusing;
    EXPECT_FALSE (SongJsonWriter::write (large, refusing));
}
