/*
 * Checks the text that buildSystemPrompt assembles for the suggestion formats: which sections
 * appear, in what order and with which numbers. A test sets up an AISuggestionEngine, often
 * changing it through reconfigured, passes a song, a format and a request, and searches the
 * returned string. Settings supply templates, instruments and user instructions, the song supplies
 * the grid, and the song, the request wording and the edit lock decide which policies follow.
 * Engines built without settings read a template file from the app data folder. The last test
 * compares the prompts with the applier's action names.
 */
#include "ai/AISuggestionEngine.h"
#include "ai/apply/SuggestionApplier.h"
#include "ai/EngineSettings.h"
#include "support/SongBuilders.h"
#include "app/foundation/AppBrand.h"
#include "model/InstrumentTemplateManager.h"
#include "model/VstCollectionManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
    using Format = AISuggestionEngine::SuggestionFormat;

    // Asserts that the pieces occur in this order (each after the previous one).
    void expectInOrder (const juce::String& text, std::initializer_list<juce::String> pieces)
    {
        // Offset just past the last match. It moves on by the whole piece, so matches cannot
        // overlap: a piece ending in a newline uses that newline up, and a next piece that begins
        // with one then requires a blank line between them.
        int from = 0;
        for (const auto& piece : pieces)
        {
            const int index = text.indexOf (from, piece);
            // ASSERT_GE returns from this helper only, so the first missing piece ends the search
            // while the calling test goes on to its next check.
            ASSERT_GE (index, 0) << "missing after offset " << from << ": " << piece;
            from = index + piece.length();
        }
    }

    juce::StringArray vstNames (int count)
    {
        juce::StringArray names;
        for (int i = 1; i <= count; ++i)
            names.add ("Synth" + juce::String (i));
        return names;
    }

    // The song has content, which the policy sections need: the same request on emptySong yields
    // none of them. Unusual values such as a numerator of 0 are passed on unaltered.
    MusicProject songWithMeter (int ppq, int numerator, int denominator)
    {
        auto project = SongBuilders::songEndingAt (61440);
        project.ppq = ppq;
        project.timeSigNumerator = numerator;
        project.timeSigDenominator = denominator;
        return project;
    }

    // An engine whose every optional section has content, so each one shows its place.
    AISuggestionEngine fullyConfiguredEngine()
    {
        AISuggestionEngine::Settings settings;
        settings.rolePresetMap.set ("bass", "Fingered Bass");
        settings.installedVstInstruments = vstNames (3);
        settings.userInstructions = "Always use swing.";
        return AISuggestionEngine (settings);
    }
}

TEST (SystemPrompts, CatalogueSectionsInOrder)
{
    const auto engine = fullyConfiguredEngine();
    // The request asks for both a correction and a new part, so both the arrangement edit and the
    // accompaniment policies are expected.
    const auto prompt = engine.buildSystemPrompt (songWithMeter (480, 4, 4), Format::markdownKv, "fix the timing and add a bass line");

    // Grid values for ppq 480: a quarter is 480, an eighth 480 / 2 = 240, a sixteenth 480 / 4 =
    // 120, a dotted quarter 480 * 3 / 2 = 720 and a bar four quarters, 1920.
    expectInOrder (prompt, { "You are an AI music composer for a MIDI DAW.\n",
                             "Start with '# TESK_SUGGESTIONS v1'.\n",
                             "# Output Format\n## Suggestion N\naction: <ACTION>\ntrackId: <id from TESK_CONTEXT>\n"
                             "clipId: <id from TESK_CONTEXT>\ndetails.<field>: <value>\n\n"
                             "For note data (ADD_NOTES / REPLACE_NOTES), append:\n### Notes\n"
                             "| pitch | startTick | durationTick | velocity |\n",
                             "# Available Actions", "## Project Settings", "## Track Management", "## Clip Management",
                             "## Note Editing", "## Clip Editing", "## Drum Pattern", "## Project Key & Scale",
                             "## Mixing & Effects (per-track)", "## Mastering (master bus)",
                             "# Rules", "## CRITICAL: Track vs. Clip Distinction", "## General",
                             "\n- ppq=480  1bar=1920 ticks  q=480 e=240 s=120 dq=720\n"
                             "- TIME TO TICKS: ticks = seconds * (BPM / 60) * ppq\n",
                             "# Role, MIDI, and Instrument Contract",
                             "\n## User Instrument Templates\n", "- bass: Fingered Bass\n",
                             "\n\nINSTALLED VST INSTRUMENTS. When a listed VST fits a track's role, set\n"
                             "details.pluginId to the exact list name and instrumentKind=vst3.\n",
                             "- Synth1\n- Synth2\n- Synth3\n",
                             "\n# User Instructions\nAlways use swing.\n",
                             "INTENT DECLARATION", "ARRANGEMENT EDIT POLICY (MANDATORY)", "ACCOMPANIMENT POLICY (MANDATORY)" });

    // Every action of the catalogue is taught.
    for (auto name : { "SET_TEMPO", "SET_TIME_SIGNATURE", "ADD_TRACK", "UPDATE_TRACK", "DELETE_TRACK", "CLEAR_TRACK",
                       "RENAME_TRACK", "SET_TRACK_VOLUME", "SET_ACTIVE_TRACKS", "ADD_CLIP", "DELETE_CLIP", "MOVE_CLIP",
                       "MUTE_CLIP", "SPLIT_CLIP", "MERGE_CLIPS", "ADD_NOTES", "REPLACE_NOTES", "DELETE_NOTES", "TRANSPOSE",
                       "QUANTIZE_NOTES", "RESIZE_CLIP", "SET_DRUM_PATTERN", "SET_KEY_SCALE", "SET_TRACK_EQ",
                       "SET_TRACK_COMPRESSOR", "SET_TRACK_REVERB", "SET_TRACK_DELAY", "SET_MASTER_VOLUME", "SET_MASTER_EQ",
                       "SET_MASTER_COMPRESSOR", "SET_MASTER_LIMITER", "SET_MASTER_STEREO", "SET_MASTER_SATURATION" })
        EXPECT_TRUE (prompt.contains ("\n- " + juce::String (name) + ":")) << name;

    // The catalogue serves the JSON format and every unknown value too.
    EXPECT_EQ (engine.buildSystemPrompt (songWithMeter (480, 4, 4), Format::json, "x"),
               engine.buildSystemPrompt (songWithMeter (480, 4, 4), (Format) 9, "x"));
    // Together with the check above, this ties three calls to one text: json equals the
    // out-of-range value 9 and also markdownKv, so an unknown format falls back to the catalogue.
    EXPECT_EQ (engine.buildSystemPrompt (songWithMeter (480, 4, 4), Format::json, "x"),
               engine.buildSystemPrompt (songWithMeter (480, 4, 4), Format::markdownKv, "x"));
}

// Covers the three formats with prompts of their own. The engine has presets, instruments and user
// instructions, so a section missing from a prompt is left out by the format, not for want of
// content.
TEST (SystemPrompts, BlueprintLaneAndCompactSectionsInOrder)
{
    const auto engine = fullyConfiguredEngine();
    // A 6/8 bar at ppq 480 is 480 * 4 * 6 / 8 = 1440 ticks. The lane and compact prompts state
    // that figure, while the blueprint prompt states 1920, four quarters, whatever the meter.
    const auto project = songWithMeter (480, 6, 8);
    const juce::String request ("fix the timing and add a bass line");

    expectInOrder (engine.buildSystemPrompt (project, Format::markdownBlueprint, request),
                   { "Start with '# TESK_BLUEPRINT v1'.\n", "# Required Sections", "## Song Blueprint", "## Track Plan",
                     "## Phrase Library", "## Performance Notes", "## TESK_SUGGESTIONS", "# Composition Rules",
                     "\n- ppq=480  1bar=1920 ticks  q=480 e=240 s=120 dq=720\n",
                     "## User Instrument Templates", "\nINSTRUMENT SELECTION\n- ADD_TRACK details may set templateName",
                     "# User Instructions", "INTENT DECLARATION", "ARRANGEMENT EDIT POLICY", "ACCOMPANIMENT POLICY" });

    expectInOrder (engine.buildSystemPrompt (project, Format::laneScore, request),
                   { "Output only TESK_LANES lines.", "\nFORMAT\n@ bpm<int> ts<num>/<den> key <root>:<scale> ppq<int> g<int> bars<int>\n"
                     "T <track_id> role=<melody|drums|bass|chords|pad|other> inst=<instrument> ch<int>\n"
                     "P <phrase_id> len<int_bars>\nr <positions...>\np <pitches_or_drum_parts...>\n"
                     "d <durations_in_grid_units...>\nv <velocities...>\n"
                     "U <phrase_id> b<int_start_bar> x<int_count> tr<semitones> v<velocity_offset>\n",
                     "\nDERIVED PHRASES\nP <new_phrase_id> = <base_phrase_id>\nr . . 8\np . +12 C5\nd . . 4\nv . +4 -6\n",
                     "\nLANE RULES\n", "\nCOMPOSITION RULES\n", "\nMUSICAL QUALITY (MANDATORY)\n",
                     "\n\n- Use ppq480 unless the user specifies another PPQ.\n"
                     "- Current project grid: ts6/8 1bar=1440 ticks q=480 g16_step=90\n",
                     "\n\n## User Instrument Templates", "\nINSTRUMENT SELECTION\n- inst=template:<name> uses an instrument template.",
                     "# User Instructions", "INTENT DECLARATION", "ARRANGEMENT EDIT POLICY", "ACCOMPANIMENT POLICY" });

    const auto compact = engine.buildSystemPrompt (project, Format::compactPitch, request);
    expectInOrder (compact, { "You are a music composition model that outputs a compact symbolic note format for later MIDI conversion.\n"
                              "Output only valid lines in the required format.\n",
                              "\nFORMAT\nMETA bpm=<int> ts=<numerator>/<denominator> ppq=<int> key=<key> scale=<scale> bars=<int>\n\n"
                              "TR <track_id> role=<melody|drums|bass|chords|pad|other> name=<track_name> inst=<instrument> ch=<midi_channel> gm=<gm_program>\n\n"
                              "PH <phrase_id> LEN <ticks>\nN t<start> p<pitch> l<length> v<velocity>\nEND\n\n"
                              "REP <phrase_id> x<count>\nUSE <phrase_id> t<start>\n",
                              "\nLEGACY LINES ALSO ACCEPTED\nBPM <int>\nTS <numerator> <denominator>\nPPQ <int>\n",
                              "\nRULES\n", "- A TR line must immediately precede the PH, REP, or USE lines for that same track.\n",
                              "- Use PPQ 480 unless the user specifies otherwise.\n\nCOMPOSITION CONTRACT\n",
                              "- Track IDs should be numeric (1, 2, 3, ...).\n",
                              "\n- ppq=480  ts=6/8  1bar=1440 ticks  q=480 e=240 s=120 dq=720\n",
                              "\nEXISTING PROJECT POLICY\n", "- This is an arrangement/edit request: rewrite phrases in place",
                              "# User Instructions", "INTENT DECLARATION", "ARRANGEMENT EDIT POLICY", "ACCOMPANIMENT POLICY" });
    // The compact format has its own inst and gm fields but gets no instrument lists, although
    // this engine has a role preset and three VST names to offer.
    for (auto absent : { "User Instrument Templates", "INSTRUMENT SELECTION", "Installed VST" })
        EXPECT_FALSE (compact.contains (absent)) << absent;
}

TEST (SystemPrompts, GridLinesFollowPpqAndMeter)
{
    AISuggestionEngine engine;
    // A default engine may have picked up role presets from the data folder; clearing them keeps
    // these prompts independent of what is on disk.
    engine = reconfigured (engine, [&] (auto& s) { s.rolePresetMap.clear(); });

    struct Case
    {
        // lineA belongs to markdownKv and markdownBlueprint, lineB to laneScore and lineC to
        // compactPitch.
        int ppq, numerator, denominator;
        const char* lineA;
        const char* lineB;
        const char* lineC;
    };

    // The meter-based bar is ppq * 4 * numerator / denominator, and g16_step is that bar divided
    // by 16 with the fraction dropped. For 1/32 at ppq 480 the formula gives 60, which is raised
    // to 480 / 4 = 120, and 120 / 16 = 7.5 becomes 7. For 7/8 at ppq 25 the bar is rounded up to
    // 88, but the step 5.5 is cut to 5 and the dotted quarter 37.5 to 37.
    const Case cases[] = {
        { 480, 6, 8, "- ppq=480  1bar=1920 ticks  q=480 e=240 s=120 dq=720\n",
          "- Current project grid: ts6/8 1bar=1440 ticks q=480 g16_step=90\n",
          "\n- ppq=480  ts=6/8  1bar=1440 ticks  q=480 e=240 s=120 dq=720\n" },
        { 96, 0, 4, "- ppq=96  1bar=384 ticks  q=96 e=48 s=24 dq=144\n",   // a numerator of 0 counts as 1
          "- Current project grid: ts1/4 1bar=96 ticks q=96 g16_step=6\n",
          "\n- ppq=96  ts=1/4  1bar=96 ticks  q=96 e=48 s=24 dq=144\n" },
        { 480, 1, 32, "- ppq=480  1bar=1920 ticks  q=480 e=240 s=120 dq=720\n",   // at least a quarter of a quarter
          "- Current project grid: ts1/32 1bar=120 ticks q=480 g16_step=7\n",
          "\n- ppq=480  ts=1/32  1bar=120 ticks  q=480 e=240 s=120 dq=720\n" },
        { 25, 7, 8, "- ppq=25  1bar=100 ticks  q=25 e=12 s=6 dq=37\n",   // 87.5 rounds half away from zero
          "- Current project grid: ts7/8 1bar=88 ticks q=25 g16_step=5\n",
          "\n- ppq=25  ts=7/8  1bar=88 ticks  q=25 e=12 s=6 dq=37\n" },
    };

    for (const auto& c : cases)
    {
        // lineB names the meter and so identifies the case; lineA would not, since the first and
        // third cases share it.
        SCOPED_TRACE (c.lineB);
        const auto project = songWithMeter (c.ppq, c.numerator, c.denominator);
        EXPECT_TRUE (engine.buildSystemPrompt (project, Format::markdownKv, {}).contains (c.lineA));
        EXPECT_TRUE (engine.buildSystemPrompt (project, Format::markdownBlueprint, {}).contains (c.lineA));
        EXPECT_TRUE (engine.buildSystemPrompt (project, Format::laneScore, {}).contains (c.lineB));
        EXPECT_TRUE (engine.buildSystemPrompt (project, Format::compactPitch, {}).contains (c.lineC));
    }
}

// Sixty names exceed both limits: the catalogue stops after 48, the lane and blueprint lists after
// 40. Both limits are checked from either side, with the last name in and the next one out.
TEST (SystemPrompts, InstalledInstrumentListsAreCapped)
{
    AISuggestionEngine engine;
    engine = reconfigured (engine, [&] (auto& s) { s.installedVstInstruments = vstNames (60); });
    const auto project = SongBuilders::emptySong();

    const auto catalogue = engine.buildSystemPrompt (project, Format::markdownKv, {});
    EXPECT_TRUE (catalogue.contains ("\n- Synth48\n"));
    EXPECT_FALSE (catalogue.contains ("\n- Synth49\n"));

    for (auto format : { Format::laneScore, Format::markdownBlueprint })
    {
        const auto prompt = engine.buildSystemPrompt (project, format, {});
        EXPECT_TRUE (prompt.contains ("\nInstalled VST instruments: Synth1, Synth2, "));
        EXPECT_TRUE (prompt.contains (", Synth40\n"));
        EXPECT_FALSE (prompt.contains ("Synth41"));
    }

    engine = reconfigured (engine, [&] (auto& s) { s.installedVstInstruments.clear(); });
    EXPECT_FALSE (engine.buildSystemPrompt (project, Format::laneScore, {}).contains ("INSTRUMENT SELECTION"));
}

TEST (SystemPrompts, RolePresetsComeFromTextPropertiesOfTheTemplateFile)
{
    const auto folder = TestSupport::freshFolder ("role-presets");
    const auto file = folder.getChildFile ("instrument-templates.json");

    AISuggestionEngine engine;
    engine = reconfigured (engine, [&] (auto& s) { s.rolePresetMap.clear(); });
    EXPECT_TRUE (engine.getInstrumentTemplatesPromptSection().isEmpty());

    ASSERT_TRUE (file.replaceWithText (R"({"Bass": "Fingered Bass", "pad": "", "Lead": "Saw Lead", "bass": "Slap Bass"})"));
    EXPECT_TRUE (engine.loadInstrumentTemplates (file));
    // Role names are matched without regard to case. Bass is entered first, then bass overwrites
    // its value with Slap Bass while the first spelling and position stay; pad is dropped because
    // its preset is empty. Four properties thus give two lines.
    EXPECT_EQ (engine.getInstrumentTemplatesPromptSection(),
               "\n## User Instrument Templates\n"
               "When creating tracks, prefer these instruments for each role/type:\n"
               "- Bass: Slap Bass\n"
               "- Lead: Saw Lead\n"
               "(Use these as the `preset` field in ADD_TRACK suggestions.)\n");

    // A missing file or other JSON keeps the map.
    EXPECT_FALSE (engine.loadInstrumentTemplates (folder.getChildFile ("missing.json")));
    ASSERT_TRUE (file.replaceWithText ("[1, 2]"));
    EXPECT_FALSE (engine.loadInstrumentTemplates (file));
    EXPECT_EQ (engine.getSettings().rolePresetMap.size(), 2);

    // The template library's own file holds no presets: its number and array are not listed.
    ASSERT_TRUE (file.replaceWithText (R"({"version": 2, "templates": [{"name": "Piano"}]})"));
    // The object replaces the map even though neither property is text, so Bass and Lead are gone.
    // False means here that no preset was loaded, not that nothing changed.
    EXPECT_FALSE (engine.loadInstrumentTemplates (file));
    EXPECT_TRUE (engine.getInstrumentTemplatesPromptSection().isEmpty());
}

TEST (SystemPrompts, EmptySongAndEditLock)
{
    AISuggestionEngine engine;
    const auto empty = SongBuilders::emptySong();
    const juce::String request ("fix the timing and add a bass line");

    // The request would bring in the edit and accompaniment policies for a song with content. An
    // empty song has nothing to preserve, so it suppresses them in these four formats, along with
    // the compact format's own project policy.
    for (auto format : { Format::markdownKv, Format::markdownBlueprint, Format::laneScore, Format::compactPitch })
    {
        const auto prompt = engine.buildSystemPrompt (empty, format, request);
        for (auto absent : { "INTENT DECLARATION", "ARRANGEMENT EDIT POLICY", "ACCOMPANIMENT POLICY", "EXISTING PROJECT POLICY" })
            EXPECT_FALSE (prompt.contains (absent)) << absent;
    }

    const auto song = songWithMeter (480, 4, 4);
    // Asking for more length is not taken as an edit request, so the compact project policy speaks
    // of extending and no arrangement policy follows.
    const auto unlocked = engine.buildSystemPrompt (song, Format::compactPitch, "make it longer");
    EXPECT_TRUE (unlocked.contains ("- When extending, start new phrases at or after the listed endTick."));
    EXPECT_FALSE (unlocked.contains ("LOCKED"));
    EXPECT_FALSE (unlocked.contains ("ARRANGEMENT EDIT POLICY"));

    // The lock alone changes the outcome: song, format and request stay the same, yet the prompt
    // now treats the request as an edit and adds the arrangement policy.
    engine = reconfigured (engine, [&] (auto& s) { s.editLock = true; });
    const auto locked = engine.buildSystemPrompt (song, Format::compactPitch, "make it longer");
    expectInOrder (locked, { "- This is an arrangement/edit request: rewrite phrases in place on the existing timeline.\n"
                             "- Do not start a second full arrangement after the listed endTick.\n"
                             "- Keep the song length unless the user explicitly asks to change it.\n",
                             "INTENT DECLARATION",
                             "The user LOCKED edit mode for this request: declare INTENT: edit_in_place and follow its rules.\n",
                             "\nARRANGEMENT EDIT POLICY (MANDATORY)\n" });
    EXPECT_FALSE (locked.contains ("When extending"));
}

TEST (SystemPrompts, EngineSetUpReadsTheDataFolderAndTrimsTheServiceAddress)
{
    const auto file = AppBrand::appDataRoot().getChildFile ("instrument-templates.json");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Must be written before the engine below is constructed, because construction is what reads
    // it.
    ASSERT_TRUE (file.replaceWithText (R"({"drums": "Brush Kit"})"));
    {
        AISuggestionEngine engine;
        EXPECT_EQ (engine.getSettings().rolePresetMap["DRUMS"], "Brush Kit");

        engine = reconfigured (engine, [&] (auto& s) { s.serverBaseUrl = "https://example.test/api//"; });
        EXPECT_EQ (engine.getSettings().serverBaseUrl, "https://example.test/api");
    }
    // Left behind, the file would hand Brush Kit to later engines that are built without settings.
    file.deleteFile();
}

// Sets both libraries and checks where their text lands. In the catalogue the installed VST list
// stands between templates and collections; in the blueprint and lane prompts both come before
// INSTRUMENT SELECTION.
TEST (SystemPrompts, LibrarySectionsTakeTheirPlaces)
{
    InstrumentTemplateManager templates;   // the nine built-in templates
    VstCollectionManager collections;
    VstEntry entry;
    entry.label = "Dark Keys";
    entry.instrument.pluginId = "Keys.vst3";
    // front() relies on a new manager starting with at least one collection.
    collections.collections.front().addEntry (entry);

    auto engine = fullyConfiguredEngine();
    // The settings receive addresses of locals. Both managers are declared before the engine, so
    // they are destroyed after it.
    engine = reconfigured (engine, [&] (auto& s) { s.templateManager = &templates; });
    engine = reconfigured (engine, [&] (auto& s) { s.trackPresetManager = &collections; });
    const auto templatesSection = templates.buildPromptSection();
    const auto collectionsSection = collections.buildPromptSection();
    ASSERT_TRUE (templatesSection.isNotEmpty() && collectionsSection.isNotEmpty());
    // The library's section takes the place of the role presets, although this engine still has
    // its bass preset.
    EXPECT_EQ (engine.getInstrumentTemplatesPromptSection(), templatesSection);

    const auto project = songWithMeter (480, 4, 4);
    expectInOrder (engine.buildSystemPrompt (project, Format::markdownKv, {}),
                   { "# Role, MIDI, and Instrument Contract", templatesSection, "INSTALLED VST INSTRUMENTS", "- Synth3\n",
                     collectionsSection, "# User Instructions" });
    expectInOrder (engine.buildSystemPrompt (project, Format::markdownBlueprint, {}),
                   { "# Composition Rules", templatesSection, collectionsSection, "INSTRUMENT SELECTION", "# User Instructions" });
    // A 4/4 bar of 1920 ticks divided by 16 gives the step of 120.
    expectInOrder (engine.buildSystemPrompt (project, Format::laneScore, {}),
                   { "g16_step=120\n\n" + templatesSection, "\n" + collectionsSection, "INSTRUMENT SELECTION", "# User Instructions" });
    const auto compact = engine.buildSystemPrompt (project, Format::compactPitch, {});
    EXPECT_FALSE (compact.contains (templatesSection) || compact.contains (collectionsSection));

    // An empty template library falls back to the role presets.
    while (templates.removeTemplate (0)) {}
    // The library was emptied after being handed over, and the engine notices without another
    // reconfigure, so it asks the library at the time of the call. removeTemplate returns false
    // once nothing is left, which ends the loop.
    EXPECT_TRUE (engine.getInstrumentTemplatesPromptSection().startsWith ("\n## User Instrument Templates\n"));
}

// Entries 1 to 3 have no preset name and are skipped without using up the limit, so the twelve
// listed are Sound4 to Sound15 and entries 16 to 20 are left over.
TEST (SystemPrompts, RecentInstrumentsListTwelveNamedEntries)
{
    AISuggestionEngine engine;
    for (int i = 1; i <= 20; ++i)
    {
        RecentInstrumentEntry entry;
        entry.instrument.preset = i <= 3 ? juce::String() : "Sound" + juce::String (i);
        if (i == 4)
            entry.instrument.pluginId = "Strings.vst3";
        if (i == 5)
            entry.instrument.pluginProgramName = "Warm";
        // Entries accumulate because every call starts from the engine's current settings.
        // push_back leaves entry 1 at the front, and the section presents the list front first as
        // most recent first.
        engine = reconfigured (engine, [&] (auto& s) { s.recentInstruments.push_back (entry); });
    }

    const auto section = engine.buildInstrumentAccessPromptSection (true);
    EXPECT_TRUE (section.contains ("\nRecently used instruments (most recent first):\n"
                                   "- Sound4 (VST)\n- Sound5 program:Warm\n- Sound6\n"));
    EXPECT_TRUE (section.endsWith ("- Sound15\n"));   // no installed list follows
    EXPECT_FALSE (section.contains ("Sound16"));
    EXPECT_FALSE (section.contains ("\nInstalled VST instruments: "));
}

// Keeps the prompts and SuggestionApplier in step. A new action has to be added on both sides, or
// be put in the list of unnamed ones, for this test to pass.
TEST (SystemPrompts, EveryActionAPromptNamesIsOneTheApplierKnowsAndTheReverse)
{
    const auto engine = fullyConfiguredEngine();
    const auto song = songWithMeter (480, 4, 4);
    std::string prompts;
    // All five formats are joined into one text, so an action counts as named as soon as one
    // format mentions it.
    for (auto format : { Format::json, Format::markdownKv, Format::markdownBlueprint, Format::laneScore, Format::compactPitch })
        prompts += engine.buildSystemPrompt (song, format, "add a bass line and fix the timing").toStdString() + "\n";

    const auto isWordInPrompts = [&prompts] (const juce::String& name)
    {
        // Word boundaries stop a longer name from vouching for a shorter one: ADD_TRACK is not
        // found inside ADD_TRACKS, and the underscore counts as part of a word.
        return std::regex_search (prompts, std::regex ("\\b" + name.toStdString() + "\\b"));
    };

    // Upper-case words joined by underscores name actions, except the format and section markers
    // ("TESK_LANES", "COMPOSE_PLAN", ...).
    const auto known = SuggestionApplier::actionNames();
    // Needs at least two capital parts with an underscore between them, so headings such as RULES
    // or INTENT are passed over.
    const std::regex joinedWord ("\\b[A-Z]+(?:_[A-Z]+)+\\b");
    for (std::sregex_iterator it (prompts.begin(), prompts.end(), joinedWord), end; it != end; ++it)
        if (const juce::String name (it->str()); ! name.startsWith ("TESK_") && name != "COMPOSE_PLAN")
        {
            EXPECT_TRUE (known.contains (name)) << name << " is named by a prompt but the applier does not know it";
        }

    // Aliases of named actions, and the actions the assistant panel reads itself, need no mention.
    const juce::StringArray unnamed { "REMOVE_TRACK", "SET_TRACK_STATE", "MUTE_UNUSED_TRACKS", "SET_RECORD_TARGET",
                                      "SELECT_TRACK", "REMOVE_CLIP", "CREATE_TAB", "SWITCH_TAB" };
    for (const auto& name : known)
        if (! unnamed.contains (name))
        {
            EXPECT_TRUE (isWordInPrompts (name)) << name << " is known to the applier but no prompt names it";
        }
}
