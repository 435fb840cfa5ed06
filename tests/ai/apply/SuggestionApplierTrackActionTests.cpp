/*
 * Feeds lists of song-editing actions to the applier and compares the song that comes out with
 * hand-written expectations. Each action is a type, a JSON text of details and, where it targets a
 * track, an id or name. The tables keep one case per row and flatten a track or a song header into
 * a single string, so one comparison also catches fields that should have stayed as they were.
 * Cases run on freshly built songs, so a refused value shows up as the starting value. The last
 * test calls the applier directly, with template, collection and recent-instrument libraries that
 * the other tests do without.
 */
#include "ai/ApplierTestSupport.h"

using namespace ApplierTestSupport;

namespace
{
    // name | role | kind | preset | pluginId | program name | program index | channel | GM program
    juce::String describeTrack (const MusicTrack& t)
    {
        const auto& i = t.instrument;
        // The order of the fields must match the strings in the tables. An empty field still gets
        // its separators, so a track without plug-in or program name reads "Lead Synth |  |  |
        // -1", with two spaces between the bars.
        juce::StringArray fields { t.name, t.role, i.kind, i.preset, i.pluginId, i.pluginProgramName,
                                   juce::String (i.pluginProgramIndex), juce::String (i.midiChannel), juce::String (i.gmProgram) };
        return fields.joinIntoString (" | ");
    }

    juce::String songHeader (const MusicProject& p)
    {
        // The tempo is printed with one decimal, which is enough to tell 96.5 from 96, and the key
        // as its number, so Eb reads 3.
        return juce::String (p.tempoBpm, 1) + " " + juce::String (p.timeSigNumerator) + "/" + juce::String (p.timeSigDenominator)
             + " " + juce::String (p.keyRootNote) + " " + p.scale;
    }
}

TEST (SuggestionApplierTrackActions, TempoMetreAndKey)
{
    struct Case
    {
        const char* action;
        const char* details;
        const char* header;   // tempo, metre, key root, scale; the song starts at 120.0 4/4 0 major
    };

    // The rows separate clamping from refusing. A tempo of 350 or 1e300 comes down to 300, but 15
    // is dropped and the 120 stays. Numerator and denominator are judged apart: 7 over 3 gives
    // 7/4, and 0 over 8 gives 4/8. A root number goes before a key name and is clamped, not
    // wrapped: 14 becomes 11, while wrapping would give 2. "Am" is not taken as a key name, so the
    // root stays 0.
    const Case cases[] = {
        { "SET_TEMPO", R"({"bpm": 350})", "300.0 4/4 0 major" },
        { "SET_TEMPO", R"({"bpm": 15})", "120.0 4/4 0 major" },
        { "SET_TEMPO", R"({"bpm": 90, "tempo": 140})", "90.0 4/4 0 major" },
        { "SET_TEMPO", R"({"tempo": "96.5"})", "96.5 4/4 0 major" },
        { "SET_TEMPO", R"({"value": "fast"})", "120.0 4/4 0 major" },
        { "SET_TEMPO", R"({"tempoBpm": 1e300})", "300.0 4/4 0 major" },
        { "SET_TEMPO", "", "120.0 4/4 0 major" },
        { "SET_TIME_SIGNATURE", R"({"numerator": 7, "denominator": 3})", "120.0 7/4 0 major" },
        { "SET_TIME_SIGNATURE", R"({"numerator": 0, "denominator": 8})", "120.0 4/8 0 major" },
        { "SET_TIME_SIGNATURE", R"({"numerator": 17})", "120.0 4/4 0 major" },
        { "SET_KEY_SCALE", R"({"key": "Eb", "scale": "Dorian"})", "120.0 4/4 3 dorian" },
        { "SET_KEY_SCALE", R"({"key": "Am", "scale": "ionian"})", "120.0 4/4 0 major" },
        { "SET_KEY_SCALE", R"({"keyRootNote": 14, "key": "D", "scale": " Harmonic_Minor "})", "120.0 4/4 11 harmonic_minor" },
        { "SET_KEY_SCALE", R"({"keyRootNote": -3})", "120.0 4/4 0 major" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.action) + " " + c.details);
        // A new song for each row keeps one row's tempo or key from passing for the next row's
        // unchanged value.
        auto project = song ({});
        apply (project, { action (c.action, c.details) });
        EXPECT_EQ (songHeader (project), c.header);
    }
}

TEST (SuggestionApplierTrackActions, AddTrackBuildsTheInstrumentFromTheDetails)
{
    struct Case
    {
        const char* details;
        const char* track;
    };

    // What the details leave out is filled in from the role: melody gets program 80, bass 33, pad
    // 89. Drums go to channel 10 with program -1, and another role asking for channel 10 gets 1.
    // Out-of-range requests fall back too, so channel 20 gives 1 and program 200 gives the bass's
    // 33. A plug-in id without a kind means vst3. Program indices are limited to -1 and 16383, as
    // -7 and 99999 show.
    const Case cases[] = {
        { "", "Track 2 | melody | builtin_synth | Lead Synth |  |  | -1 | 1 | 80" },
        { R"({"role": "drums"})", "Track 2 | drums | builtin_synth | GM Drums |  |  | -1 | 10 | -1" },
        { R"({"name": "Deep", "role": "Bass", "midiChannel": 20, "gmProgram": 200})", "Deep | bass | builtin_synth | Bass |  |  | -1 | 1 | 33" },
        { R"({"role": "keys", "midiChannel": 10, "gmProgram": 5})", "Track 2 | chords | builtin_synth | Electric Piano |  |  | -1 | 1 | 5" },
        { R"({"role": "pad", "instrumentPreset": "Silk Strings", "midiChannel": 3})", "Track 2 | pad | builtin_synth | Silk Strings |  |  | -1 | 3 | 89" },
        { R"({"instrumentKind": "VST2", "instrumentPreset": "Old"})", "Track 2 | melody | vst | Old |  |  | -1 | 1 | -1" },
        { R"({"kind": "builtin", "instrumentKind": "sampler"})", "Track 2 | melody | builtin_synth | Lead Synth |  |  | -1 | 1 | 80" },
        { R"({"pluginId": "Acme/Grand", "programName": "Hall", "programIndex": -7})", "Track 2 | melody | vst3 | Built-in Synth | Acme/Grand | Hall | -1 | 1 | -1" },
        { R"({"pluginId": "X", "pluginProgramName": "A", "programName": "B", "pluginProgramIndex": 99999})", "Track 2 | melody | vst3 | Built-in Synth | X | A | 16383 | 1 | -1" },
        { R"({"role": "drums", "instrumentKind": "vst3", "instrumentPreset": "Kit"})", "Track 2 | drums | vst3 | Kit |  |  | -1 | 10 | -1" },
        { R"({"name": "piano"})", "piano 2 | melody | builtin_synth | Lead Synth |  |  | -1 | 1 | 80" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.details);
        // The track already there makes the new one number two, hence "Track 2" for unnamed rows,
        // and it gives the last row a name to clash with.
        auto project = song ({ track ("p", "Piano", "chords") });
        apply (project, { action ("ADD_TRACK", c.details) }, false);
        // This has to stop the test on failure, because the next line reads the second track.
        ASSERT_EQ (project.tracks.size(), 2u);
        EXPECT_EQ (describeTrack (project.tracks[1]), c.track);
        expectValidSong (project);
    }

    // Names stay unique ignoring case: Piano, Piano 2, Piano 3.
    auto project = song ({ track ("p", "piano", "chords") });
    // Both actions go in one call, so the second must see the name the first has just taken. The
    // spelling asked for is kept: "Piano 2", although the track already there is "piano".
    apply (project, { action ("ADD_TRACK", R"({"name": "Piano"})"), action ("ADD_TRACK", R"({"name": "Piano"})") }, false);
    EXPECT_EQ (project.tracks[1].name, "Piano 2");
    EXPECT_EQ (project.tracks[2].name, "Piano 3");

    // Volume and pan are clamped into the assistant's ranges.
    apply (project, { action ("ADD_TRACK", R"({"volume": 1.7, "pan": -3})") }, false);
    // Both limits are exact as floats, so plain equality is enough here.
    EXPECT_EQ (project.tracks.back().volume, 1.0f);
    EXPECT_EQ (project.tracks.back().pan, -1.0f);
}

TEST (SuggestionApplierTrackActions, AddedTrackNamesAreComparedWholeIgnoringCase)
{
    struct Case
    {
        std::vector<const char*> names;   // of the tracks already there
        const char* wanted;
        const char* added;
    };

    // A number counts as taken only if the whole name matches apart from case. "Guitar 02",
    // "Guitar 2x" and "Guitar  2" with two spaces therefore leave "Guitar 2" free. The lowest free
    // number wins, so bass with 2, 3, 4 and 6 taken becomes "bass 5". A wanted name that ends in a
    // number is not counted up but gets its own suffix, "Synth 2 2", and a name nobody holds stays
    // bare even if numbered ones exist.
    const Case cases[] = {
        { { "Guitar", "Guitar 02" }, "Guitar", "Guitar 2" },
        { { "Guitar", "Guitar 2" }, "Guitar", "Guitar 3" },
        { { "GUITAR", "guitar 2" }, "Guitar", "Guitar 3" },
        { { "Synth 2" }, "Synth 2", "Synth 2 2" },
        { { "Guitar 2", "Guitar 3" }, "Guitar", "Guitar" },
        { { "Guitar", "Guitar 3", "Guitar 2x", "Guitar  2" }, "Guitar", "Guitar 2" },
        { { "Bass", "Bass 2", "Bass 3", "bass 4", "Bass 6" }, "bass", "bass 5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wanted);
        std::vector<MusicTrack> tracks;
        // The name doubles as the track id, so the names within one row must differ from each
        // other.
        for (const auto* name : c.names)
            tracks.push_back (track (name, name, "melody"));
        auto project = song (tracks);

        // The name is pasted into the JSON without escaping, so the table must not contain quotes
        // or backslashes.
        const auto details = juce::String (R"({"name": ")") + c.wanted + R"("})";
        apply (project, { action ("ADD_TRACK", details.toRawUTF8()) }, false);
        ASSERT_EQ (project.tracks.size(), c.names.size() + 1);
        EXPECT_EQ (project.tracks.back().name, c.added);
    }

    // Hundreds of tracks of one name count on without a gap or a repeat.
    auto project = song ({});
    std::vector<AISuggestion> actions (300, action ("ADD_TRACK", R"({"name": "Piano"})"));
    apply (project, actions, false);
    juce::StringArray names, expected { "Piano" };
    for (const auto& t : project.tracks)
        names.add (t.name);
    // Counting starts at 2 because the first track keeps the bare name; 1 + 299 names match the
    // 300 actions.
    for (int number = 2; number <= 300; ++number)
        expected.add ("Piano " + juce::String (number));
    EXPECT_EQ (names, expected);
}

TEST (SuggestionApplierTrackActions, UpdateTrackChangesTheSoundAndRenamesPlaceholders)
{
    // A name is replaced by the preset's only if it is a placeholder such as "Track 3", "new
    // track" or "Instrument", or equals the old preset, and only if the sound changes. "My Keys"
    // therefore survives a new preset, and "Track 3" survives a mere channel change.
    struct Case
    {
        const char* name;      // of the track before
        // Channels are clamped here, unlike in ADD_TRACK: 20 becomes 16. Channel 10 still turns
        // into 1 for a track that is not drums. Blank presets are ignored. Among conflicting
        // details, a plug-in id beats useBuiltinSynth, but clearPlugin beats the plug-in id.
        const char* details;
        const char* track;
    };

    // The track starts as a built-in "Bright Keys" (program 4, channel 2) of role chords.
    const Case cases[] = {
        { "Track 3", R"({"pluginId": "Acme/Grand"})", "Bright Keys | chords | vst3 | Bright Keys | Acme/Grand |  | -1 | 2 | 4" },
        { "Track 3", R"({"pluginId": "Acme/Grand", "preset": "  "})", "Bright Keys | chords | vst3 | Bright Keys | Acme/Grand |  | -1 | 2 | 4" },
        { "Bright Keys", R"({"instrumentPreset": "Soft Piano"})", "Soft Piano | chords | builtin_synth | Soft Piano |  |  | -1 | 2 | 4" },
        { "My Keys", R"({"instrumentPreset": "Soft Piano"})", "My Keys | chords | builtin_synth | Soft Piano |  |  | -1 | 2 | 4" },
        { "Track 3", R"({"midiChannel": 20})", "Track 3 | chords | builtin_synth | Bright Keys |  |  | -1 | 16 | 4" },
        { "Track 3", R"({"midiChannel": 10})", "Track 3 | chords | builtin_synth | Bright Keys |  |  | -1 | 1 | 4" },
        { "Track 3", R"({"role": "drums"})", "GM Drums | drums | builtin_synth | GM Drums |  |  | -1 | 10 | -1" },
        { "new track", R"({"instrumentKind": "vst3", "instrumentPreset": ""})", "Bright Keys | chords | vst3 | Bright Keys |  |  | -1 | 2 | 4" },
        { "Instrument", R"({"pluginId": "Acme", "useBuiltinSynth": true, "programIndex": 3})", "Bright Keys | chords | vst3 | Bright Keys | Acme |  | 3 | 2 | 4" },
        { "Instrument", R"({"pluginId": "Acme", "programName": "P", "clearPlugin": true})", "Instrument | chords | builtin_synth | Bright Keys |  |  | -1 | 2 | 4" },
        { "Lead", R"({"name": "Keys 2", "role": "KEYS"})", "Keys 2 | chords | builtin_synth | Bright Keys |  |  | -1 | 2 | 4" },
        { "Track 3", "", "Track 3 | chords | builtin_synth | Bright Keys |  |  | -1 | 2 | 4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.details);
        auto keys = track ("k", c.name, "chords");
        // These three values let the table show what an update leaves alone: the channel 2 and
        // program 4 must reappear in rows that touch neither.
        keys.instrument.preset = "Bright Keys";
        keys.instrument.gmProgram = 4;
        keys.instrument.midiChannel = 2;
        auto project = song ({ keys });

        apply (project, { action ("UPDATE_TRACK", c.details, "k") });
        EXPECT_EQ (describeTrack (project.tracks[0]), c.track);
        expectValidSong (project);
    }

    // A track without a preset that gets a plug-in is named after the plug-in kind.
    auto blank = track ("b", "Track 2", "other");
    auto project = song ({ blank });
    apply (project, { action ("UPDATE_TRACK", R"({"pluginId": "Acme"})", "b") });
    EXPECT_EQ (project.tracks[0].name, "VST3 Instrument");
    EXPECT_EQ (project.tracks[0].instrument.kind, "vst3");
}

TEST (SuggestionApplierTrackActions, AnotherPluginNeverInheritsTheSavedStateOfTheOneBefore)
{
    // The state bytes mean something only to the plug-in that saved them, so they go when the id
    // changes or the plug-in is cleared. A new program or preset name on the same plug-in keeps
    // them.
    const struct { const char* details; bool stateKept; } cases[] = {
        { R"({"pluginId": "Acme/Strings"})", false },
        { R"({"pluginId": "acme/grand "})", true },           // the same plug-in, as the song compares ids
        { R"({"programIndex": 2})", true },
        { R"({"instrumentPreset": "Dark Grand"})", true },
        { R"({"clearPlugin": true})", false },
    };
    for (const auto& c : cases)
    {
        auto grand = track ("g", "Grand", "chords");
        grand.instrument.kind = "vst3";
        grand.instrument.pluginId = "Acme/Grand";
        // 11 is the length of the text without its terminator, and the check below expects 11 or 0
        // bytes.
        grand.instrument.state.append ("grand state", 11);
        auto project = song ({ grand });

        apply (project, { action ("UPDATE_TRACK", c.details, "g") });
        EXPECT_EQ (project.tracks[0].instrument.state.getSize(), c.stateKept ? 11u : 0u) << c.details;
    }
}

TEST (SuggestionApplierTrackActions, MixStateOfTracks)
{
    // Numbers in trackIds are positions counted from 1, so "1,3" means a and c. The tracks not
    // listed are muted unless muteOthers is false, and the listed ones are unmuted unless
    // unmuteActive is false. Muting leaves an existing solo alone, which is why c can end as MS. A
    // list that matches no track changes nothing, instead of muting the whole song. Where both are
    // given, "muted" beats "mute".
    struct Case
    {
        const char* action;
        const char* details;
        const char* trackId;
        const char* state;   // per track a, b, c: M for muted, S for solo, - for neither
    };

    // Track b starts muted, track c soloed.
    const Case cases[] = {
        { "SET_ACTIVE_TRACKS", R"({"trackIds": "1,3"})", "", "- M S" },
        { "SET_ACTIVE_TRACKS", R"({"trackIds": ["2"], "soloActive": true})", "", "M S M" },
        { "SET_ACTIVE_TRACKS", R"({"activeTrackIds": "c", "trackIds": "a", "muteOthers": false})", "", "- M S" },
        { "SET_ACTIVE_TRACKS", R"({"activeRoles": "BASS", "clearSolo": true, "unmuteActive": false})", "", "M M M" },
        { "MUTE_UNUSED_TRACKS", "", "b", "M - MS" },
        { "SET_ACTIVE_TRACKS", R"({"trackIds": "nothing"})", "", "- M S" },
        { "SET_TRACK_VOLUME", R"({"mute": true, "muted": false, "solo": true})", "a", "S M S" },
        { "UPDATE_TRACK", R"({"soloExclusive": true})", "b", "- MS -" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.action) + " " + c.details);
        auto project = song ({ track ("a", "A", "melody"), track ("b", "B", "bass"), track ("c", "C", "pad") });
        // With these two flags the untouched song reads "- M S", the result expected of rows that
        // must change nothing.
        project.tracks[1].muted = true;
        project.tracks[2].solo = true;

        apply (project, { action (c.action, c.details, c.trackId) });
        juce::StringArray state;
        // M comes before S, so a track with both flags reads MS; the dash appears only if neither
        // is set.
        for (const auto& t : project.tracks)
            state.add (t.muted || t.solo ? juce::String (t.muted ? "M" : "") + (t.solo ? "S" : "") : juce::String ("-"));
        EXPECT_EQ (state.joinIntoString (" "), c.state);
    }

    auto project = song ({ track ("a", "A", "melody") });
    // The volume arrives as text, is read as the number 2 and then clamped to 1. The pan of 0.25
    // is exact in binary, so it can be compared for equality.
    apply (project, { action ("SET_TRACK_VOLUME", R"({"volume": "2", "pan": 0.25})", "a") });
    EXPECT_EQ (project.tracks[0].volume, 1.0f);
    EXPECT_EQ (project.tracks[0].pan, 0.25f);
}

TEST (SuggestionApplierTrackActions, DeleteClearAndRenameTracks)
{
    auto project = song ({ track ("a", "A", "melody", { clip ("c1", 0, 1920, { note (60, 0) }), clip ("c2", 1920, 1920, { note (62, 0) }) }),
                           track ("b", "B", "bass"), track ("c", "C", "pad") });
    ProjectTab tab;
    tab.id = "t";
    tab.name = "T";
    // The reversed order makes the renumbering visible. Removing track 1 drops its entry and moves
    // 2 down to 1, so { 2, 1, 0 } becomes { 1, 0 }.
    tab.trackIndices = { 2, 1, 0 };
    project.tabs = { tab };

    // Clearing a track takes the notes but leaves both clips in place, and a blank new name is
    // ignored, so c is still "C".
    apply (project, { action ("CLEAR_TRACK", "", "a"), action ("RENAME_TRACK", R"({"name": "  "})", "c"),
                      action ("RENAME_TRACK", R"({"name": "Bass Two"})", "b") });

    EXPECT_EQ (project.tracks[0].clips.size(), 2u);
    EXPECT_TRUE (project.tracks[0].clips[0].notes.empty() && project.tracks[0].clips[1].notes.empty());
    EXPECT_EQ (project.tracks[1].name, "Bass Two");
    EXPECT_EQ (project.tracks[2].name, "C");

    // A name that a track's name contains finds it; the tab's indices follow the removal.
    apply (project, { action ("DELETE_TRACK", "", "bass") });
    ASSERT_EQ (project.tracks.size(), 2u);
    EXPECT_EQ (project.tracks[1].id, "c");
    EXPECT_EQ (project.tabs[0].trackIndices, (std::vector<int> { 1, 0 }));
}

TEST (SuggestionApplierTrackActions, NewTracksTakeInstrumentsFromTheUsersLibraries)
{
    InstrumentTemplateManager templates;   // the built-in templates, "Piano" among them
    templates.addTemplate ({ "Grand", "keys", "Acme/Grand", "vst3", "Concert", 5 });

    VstCollectionManager collections;
    VstEntry saved;
    saved.id = "e1";
    // The spaces and capitals are deliberate: the row that asks for "warm pad" must still find
    // this entry.
    saved.label = " Warm Pad ";
    saved.instrument.kind = "vst3";
    saved.instrument.pluginId = "Acme/Pad";
    saved.instrument.preset = "Warm";
    saved.instrument.midiChannel = 7;
    saved.instrument.state = juce::MemoryBlock ("state", 5);
    // This relies on the manager holding a first collection from the start.
    collections.collections[0].entries.push_back (saved);

    RecentInstrumentEntry recent;
    recent.instrument.kind = "vst3";
    recent.instrument.pluginId = "Acme/Strings";
    recent.instrument.preset = "Lush";
    // Channel 9 must not reach the new track, which is expected on channel 1; the collection
    // entry's channel 7, in contrast, is carried over.
    recent.instrument.midiChannel = 9;

    struct Case
    {
        const char* details;
        const char* track;   // name | role | kind | preset | pluginId | program name | program index | channel | GM program
    };

    // The sources are tried in order: collection entry, template, a recent instrument whose preset
    // matches, then the built-in synth. An id or template name that is not found falls through to
    // the next source, so "none" leads to the template "piano" and "Unknown" to the synth with the
    // pad program 89. A template's name becomes the track's preset.
    const Case cases[] = {
        { R"({"name": "Pad", "role": "pad", "collectionEntryId": "e1"})", "Pad | pad | vst3 | Warm | Acme/Pad |  | -1 | 7 | -1" },
        { R"({"name": "Pad", "role": "pad", "collectionEntryId": "warm pad", "templateName": "Grand"})", "Pad | pad | vst3 | Warm | Acme/Pad |  | -1 | 7 | -1" },
        { R"({"name": "Keys", "role": "chords", "collectionEntryId": "none", "templateName": "piano", "midiChannel": 4})",
          "Keys | chords | builtin_synth | Piano |  | Built-in Synth | 0 | 4 | 0" },
        { R"({"name": "Keys", "role": "chords", "templateName": "Grand", "instrumentPreset": "Lush"})", "Keys | chords | vst3 | Grand | Acme/Grand | Concert | 5 | 1 | -1" },
        { R"({"name": "Str", "role": "pad", "instrumentPreset": " lush "})", "Str | pad | vst3 | Lush | Acme/Strings |  | -1 | 1 | -1" },
        { R"({"name": "Str", "role": "pad", "templateName": "Unknown", "instrumentPreset": "Velvet"})", "Str | pad | builtin_synth | Velvet |  |  | -1 | 1 | 89" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.details);
        auto project = song ({});
        // The applier is given the addresses of both libraries, so they are declared outside the
        // loop and outlive it.
        SuggestionApplier applier ({ &templates, &collections, { recent } }, true);
        applier.apply (project, { action ("ADD_TRACK", c.details) });
        ASSERT_EQ (project.tracks.size(), 1u);
        EXPECT_EQ (describeTrack (project.tracks[0]), c.track);
        expectValidSong (project);
    }

    // The collection entry's plug-in state comes along.
    auto project = song ({});
    // A missing template library is allowed, since the entry is found in the collections alone.
    SuggestionApplier ({ nullptr, &collections, {} }, true).apply (project, { action ("ADD_TRACK", R"({"collectionEntryId": "e1"})") });
    EXPECT_EQ (project.tracks[0].instrument.state, juce::MemoryBlock ("state", 5));

    // UPDATE_TRACK takes a template's sound as well.
    SuggestionApplier ({ &templates, &collections, {} }, true).apply (project, { action ("UPDATE_TRACK", R"({"templateName": "Grand"})", project.tracks[0].id.toRawUTF8()) });
    // Channel 7 is left over from the collection entry applied before, while kind, preset, plug-in
    // and program now come from the template.
    EXPECT_EQ (describeTrack (project.tracks[0]), "Grand | melody | vst3 | Grand | Acme/Grand | Concert | 5 | 7 | -1");
}
