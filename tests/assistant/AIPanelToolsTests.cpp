/*
 * Runs the assistant's tool calls against a real main component and checks what they report and
 * what they change. A test calls startTools() first, which opens a song and sets the panel pointer
 * that the other helpers use. run() then executes one batch and returns the collected result
 * lines, and outcome() does the same for a call that should yield a single line. Around those
 * calls the tests compare the project, the undo history and the last backup file, so a refusal can
 * be told from a change by more than its text. Many tables run on one song, with each row starting
 * from the state the row before it left.
 */
#include "export/dialog/ExportDialogComponent.h"
#include "main/MainComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include "AssistantPanelFixture.h"

#include <limits>

namespace
{
    // Prefix that the transcript puts before the name of a tool that was run. It is written as
    // UTF-8 bytes, so it has to go through fromUTF8.
    juce::String toolLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x97\x8f ") + text; }

    // JSON text has no way to write NaN, so this value is put into the arguments as a juce::var
    // instead of being parsed.
    juce::var nanValue() { return std::numeric_limits<double>::quiet_NaN(); }

    /** An object with one property. */
    juce::var objectWith (const char* key, const juce::var& value, const char* trackId = "Bass")
    {
        // The object is reference counted, and the juce::var returned below takes it over, so
        // nobody deletes it by hand. "trackId" is set in each object made here, even for tools
        // such as set_tempo that have no track.
        auto* object = new juce::DynamicObject();
        object->setProperty ("trackId", trackId);
        object->setProperty (key, value);
        return juce::var (object);
    }
}

// The tool executors on the real main component with the two-tab song: tab "B" (active) holds
// Bass (track 2) and Pad (track 3); Keys (track 1, id "track-keys") lies in tab "A" only.
class AssistantToolsTest : public AssistantPanelTest
{
protected:
    // Must run before run() or outcome(), which use the panel pointer without a check. The song is
    // taken by value and moved into the main component, so a test can pass a changed song such as
    // noteSong().
    AIPanelComponent& startTools (MusicProject song = SongBuilders::twoTabSong())
    {
        panel = &start();
        UiTestSupport::openSong (main(), std::move (song));
        // No follow-up requests: these tests look at one batch at a time.
        AIPanelTestAccess::setAgentStepCount (*panel, 3);
        return *panel;
    }

    /** Runs one batch and gives back the lines it collected for the next agent step. */
    juce::StringArray run (std::vector<ToolCall> calls)
    {
        // The lines are returned as a copy, so a later batch does not alter what a test still
        // holds. Each batch starts with an empty list; otherwise the check for a single line in
        // outcome() would fail from the second call on.
        panel->executeToolCalls (calls, "the request");
        return AIPanelTestAccess::toolResults (*panel);
    }

    juce::StringArray run (const char* name, const juce::var& args) { return run ({ { name, args } }); }
    // Parses the text first. Without this overload a literal would turn into a juce::var holding a
    // string, and the tool would see text where it expects an object.
    juce::StringArray run (const char* name, const char* json) { return run (name, juce::JSON::parse (json)); }

    /** The one line a single-tool batch collected. */
    juce::String outcome (const char* name, const juce::var& args)
    {
        // A count other than one is reported with all lines joined, and the last line is still
        // returned for the caller's comparison. An empty batch gives an empty string instead of an
        // index out of range.
        const auto lines = run (name, args);
        EXPECT_EQ (lines.size(), 1) << lines.joinIntoString ("|");
        return lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
    }
    juce::String outcome (const char* name, const char* json) { return outcome (name, juce::JSON::parse (json)); }

    // Callers take this count before and after a call and compare the difference, since opening a
    // song or an earlier row may already have left steps.
    int undoCount() { return main().getProject().getUndoManager()->getHistory().getUndoDescriptions().size(); }
    // Index 0 is the newest step, the one the next undo would take back.
    juce::String lastUndo() { return main().getProject().getUndoManager()->getHistory().getUndoDescriptions()[0]; }
    // Counts from 0 over the whole project, not over the active tab: 0 is Keys, 1 is Bass, 2 is
    // Pad. The tools' messages count from 1, so track (1) is reported as "Track 2".
    MusicTrack& track (int index) { return main().getProject().tracks[(size_t) index]; }

    AIPanelComponent* panel = nullptr;
};

TEST_F (AssistantToolsTest, AnalyzeAndChatRunOnlyTheReadingToolsAndUnknownToolsAreReported)
{
    ScopedLanguage english (false);
    startTools();
    panel->handleModeMenuResult (AIPanelComponent::analyzeMode);
    const auto tempo = main().getProject().tempoBpm;

    // Three calls in one batch give three lines in the same order. The first is stopped by the
    // mode; the other two are let through, and export_audio then fails on its own argument.
    const auto lines = run ({ { "set_tempo", juce::JSON::parse (R"({"bpm":96})") },
                              { "export_audio", juce::JSON::parse (R"({"scope":"tracks"})") },
                              { "recommend_vst", juce::JSON::parse (R"({"category":"piano"})") } });
    EXPECT_EQ (lines, juce::StringArray ({ "'set_tempo' is disabled in Analyze/Chat mode. Switch to Auto or Arrange to change the project.",
                                           "[error] export_audio: only scope=active_tab is currently supported.",
                                           "VST recommendation provided in the response above." }));
    const auto transcript = panel->getTranscriptText();
    // A tool stopped by the mode leaves no tool line in the transcript, while one that ran and
    // reported an error does.
    EXPECT_FALSE (transcript.contains (toolLine ("set_tempo")));
    EXPECT_TRUE (transcript.contains (toolLine ("export_audio(scope: tracks)")));
    EXPECT_TRUE (transcript.contains (toolLine ("recommend_vst(category: piano)")));
    EXPECT_EQ (main().getProject().tempoBpm, tempo);

    {
        // The Japanese text is needed for one check, so the setting lives in its own block and the
        // English lines below are compared after it has ended.
        ScopedLanguage japanese (true);
        panel->handleModeMenuResult (AIPanelComponent::chatMode);
        EXPECT_EQ (run ("move_notes", R"({"deltaTick":480})")[0],
                   juce::String::fromUTF8 ("Analyze/Chatモードでは 'move_notes' は実行しません。変更するにはAutoまたはArrangeに切り替えてください。"));
    }

    panel->handleModeMenuResult (AIPanelComponent::autoMode);
    // An unknown tool does not end the batch: set_tempo after it still runs. The unknown call also
    // gets its tool line in the transcript.
    EXPECT_EQ (run ({ { "set_pan", juce::JSON::parse (R"({"pan":0.5})") }, { "set_tempo", juce::JSON::parse (R"({"bpm":96})") } }),
               juce::StringArray ({ "Unknown tool: set_pan", "Tempo changed to 96.0 BPM." }));
    EXPECT_TRUE (panel->getTranscriptText().contains (toolLine ("set_pan(pan: 0.5)")));
}

TEST_F (AssistantToolsTest, TempoAndMetreAcceptTheirRangeAndRefuseTheRest)
{
    ScopedLanguage english (false);
    startTools();

    // The rows build on each other. The second leaves the tempo at 300, so 299.995 differs by
    // 0.005 and counts as no change, without an undo step. Numbers written as text are accepted. A
    // missing "bpm" is read as 0 and fails the range check, whereas a word, NaN or arguments that
    // are not an object are refused as invalid.
    const struct { juce::var args; const char* line; float tempo; int undoSteps; } tempos[] = {
        { juce::JSON::parse (R"({"bpm":20})"), "Tempo changed to 20.0 BPM.", 20.0f, 1 },
        { juce::JSON::parse (R"({"bpm":"300"})"), "Tempo changed to 300.0 BPM.", 300.0f, 1 },
        { juce::JSON::parse (R"({"bpm":299.995})"), "Tempo is already 300.0 BPM.", 300.0f, 0 },
        { juce::JSON::parse (R"({"bpm":19.9})"), "[error] set_tempo: BPM must be between 20 and 300. Got: 19.9", 300.0f, 0 },
        { juce::JSON::parse (R"({"bpm":300.5})"), "[error] set_tempo: BPM must be between 20 and 300. Got: 300.5", 300.0f, 0 },
        { juce::JSON::parse (R"({"tempo":96})"), "[error] set_tempo: BPM must be between 20 and 300. Got: 0", 300.0f, 0 },
        { juce::JSON::parse (R"({"bpm":"fast"})"), "[error] set_tempo: invalid arguments.", 300.0f, 0 },
        { objectWith ("bpm", nanValue()), "[error] set_tempo: invalid arguments.", 300.0f, 0 },
        { juce::var ("96"), "[error] set_tempo: invalid arguments.", 300.0f, 0 },
    };
    for (const auto& c : tempos)
    {
        SCOPED_TRACE (c.line);
        // Taken anew for each row, so the difference below belongs to this call alone.
        const auto before = undoCount();
        EXPECT_EQ (outcome ("set_tempo", c.args), c.line);
        EXPECT_FLOAT_EQ (main().getProject().tempoBpm, c.tempo);
        EXPECT_EQ (undoCount() - before, c.undoSteps);
    }
    // The newest step is still the change to 300, because the seven rows after it added none.
    EXPECT_EQ (lastUndo(), "chat-set-tempo");
    EXPECT_FLOAT_EQ (main().getTransport().getTempoBpm(), 300.0f) << "the transport follows";

    // The denominator may be any whole number from 1 to 32, so 5/3 is accepted. Text is converted
    // and fractions are cut off: "5" and 3.9 become 5/3, which is already set. The remaining rows
    // must leave that metre in place.
    const struct { const char* json; const char* line; int numerator, denominator; } metres[] = {
        { R"({"numerator":7,"denominator":8})", "Time signature changed to 7/8.", 7, 8 },
        { R"({"numerator":5,"denominator":3})", "Time signature changed to 5/3.", 5, 3 },
        { R"({"numerator":"5","denominator":3.9})", "Time signature is already 5/3.", 5, 3 },
        { R"({"numerator":0,"denominator":4})", "[error] set_time_signature: invalid values. numerator/denominator must be 1-32.", 5, 3 },
        { R"({"numerator":4,"denominator":33})", "[error] set_time_signature: invalid values. numerator/denominator must be 1-32.", 5, 3 },
        // 2^32 + 7 would wrap to 7 when cast; it saturates and is refused.
        { R"({"numerator":4294967303,"denominator":4})", "[error] set_time_signature: invalid values. numerator/denominator must be 1-32.", 5, 3 },
        { R"({"numerator":"seven","denominator":4})", "[error] set_time_signature: invalid arguments.", 5, 3 },
    };
    for (const auto& c : metres)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (outcome ("set_time_signature", c.json), c.line);
        EXPECT_EQ (main().getProject().timeSigNumerator, c.numerator);
        EXPECT_EQ (main().getProject().timeSigDenominator, c.denominator);
    }
}

TEST_F (AssistantToolsTest, TrackToolsFindTheirTrackOnlyInTheActiveTab)
{
    ScopedLanguage english (false);
    startTools();
    const auto backup = AIPanelTestAccess::lastAiBackupFile (*panel);
    const auto steps = undoCount();

    // Keys is refused both by its ID and by its name, with a different message from a track that
    // does not exist. A trackId of blanks counts as missing. In several rows one value is good and
    // another is not, such as volume 0.2 with pan true; these show that arguments are checked as a
    // whole before anything is written.
    const struct { const char* tool; const char* json; const char* line; } refusals[] = {
        { "set_volume", R"({"trackId":"track-keys","volume":0.1})", "[error] set_volume: refusing to edit a track outside the active tab in alpha." },
        { "set_track_eq", R"({"trackId":"Keys","preset":"flat"})", "[error] set_track_eq: refusing to edit a track outside the active tab in alpha." },
        { "set_volume", R"({"trackId":"Ghost","volume":0.1})", "[error] set_volume: track not found: Ghost" },
        { "set_instrument", R"({"trackId":"  ","templateName":"Violin"})", "[error] set_instrument: trackId is required." },
        { "set_track_compressor", R"(["Bass"])", "[error] set_track_compressor: invalid arguments." },
        { "set_volume", R"({"trackId":"Bass"})", "[error] set_volume: provide at least one of volume, pan, mute, or solo." },
        { "set_volume", R"({"trackId":"Bass","volume":"loud"})", "[error] set_volume: invalid arguments." },
        { "set_volume", R"({"trackId":"Bass","volume":{"level":1}})", "[error] set_volume: invalid arguments." },
        { "set_volume", R"({"trackId":"Bass","volume":0.2,"pan":true})", "[error] set_volume: invalid arguments." },
        { "set_track_eq", R"({"trackId":"Bass","preset":"warm"})", "[error] set_track_eq: unknown preset: warm" },
        { "set_track_eq", R"({"trackId":"Bass"})", "[error] set_track_eq: provide a preset or at least one EQ parameter." },
        { "set_track_eq", R"({"trackId":"Bass","preset":"vocal","lowGainDb":"lots"})", "[error] set_track_eq: invalid arguments." },
        { "set_track_compressor", R"({"trackId":"Bass","preset":"glue"})", "[error] set_track_compressor: unknown preset: glue" },
        { "set_track_compressor", R"({"trackId":"Bass"})", "[error] set_track_compressor: provide a preset or at least one compressor parameter." },
        { "set_instrument", R"({"trackId":"Bass"})", "[error] set_instrument: no templateName or instrumentPreset provided." },
    };
    for (const auto& c : refusals)
        EXPECT_EQ (outcome (c.tool, c.json), c.line) << c.json;
    EXPECT_EQ (outcome ("set_volume", objectWith ("volume", nanValue())), "[error] set_volume: invalid arguments.");

    EXPECT_EQ (undoCount(), steps) << "a refusal writes nothing";
    EXPECT_EQ (AIPanelTestAccess::lastAiBackupFile (*panel), backup);
    // Would be 0.2 if the row with the bad pan had applied its volume before it refused.
    EXPECT_FLOAT_EQ (track (1).volume, MusicTrack::kNewVolume) << "as the track was made";
    EXPECT_FLOAT_EQ (track (0).volume, MusicTrack::kNewVolume);
}

TEST_F (AssistantToolsTest, VolumeEqAndCompressorValuesAreClampedAndReported)
{
    ScopedLanguage english (false);
    startTools();

    // 1.7 is cut to 1.00, and the pan given as text is converted. The report names the values that
    // were passed, so solo is absent here.
    EXPECT_EQ (outcome ("set_volume", R"({"trackId":"Bass","volume":1.7,"pan":"-0.5","mute":false})"),
               "Track 2 (Bass): volume=1.00 pan=-0.50 mute=off");
    EXPECT_FLOAT_EQ (track (1).volume, 1.0f);
    EXPECT_FLOAT_EQ (track (1).pan, -0.5f);
    EXPECT_EQ (lastUndo(), "chat-set-volume");
    // A number as trackId is a position in the active tab, counted from 1. There Bass is 1 and Pad
    // is 2, although the report gives Pad its project number, 3.
    EXPECT_EQ (outcome ("set_volume", R"({"trackId":"2","solo":true})"), "Track 3 (Pad): solo=on") << "2 is the tab's second track";
    EXPECT_TRUE (track (2).solo);

    const auto backupBefore = AIPanelTestAccess::lastAiBackupFile (*panel);
    // The preset name is matched without regard to case and sets the gains; parameters given
    // beside it win over the preset. 30 dB is cut to 18, and a middle frequency of 50 is raised to
    // 200.
    EXPECT_EQ (outcome ("set_track_eq", R"({"trackId":"Bass","preset":"Vocal","highGainDb":30,"midFreq":50})"), "EQ updated on track 2 (Bass).");
    const auto& eq = track (1).eq;
    EXPECT_FLOAT_EQ (eq.lowGainDb, -3.0f);
    EXPECT_FLOAT_EQ (eq.midGainDb, 2.0f);
    EXPECT_FLOAT_EQ (eq.highGainDb, 18.0f);
    EXPECT_FLOAT_EQ (eq.midFreq, 200.0f);
    EXPECT_FLOAT_EQ (eq.lowFreq, 100.0f) << "presets leave the frequencies alone";
    EXPECT_TRUE (eq.eqEnabled);
    EXPECT_EQ (lastUndo(), "chat-set-eq");

    const auto stepsBefore = undoCount();
    // "enabled" alone is enough to count as an EQ parameter, and it leaves the gains as they were,
    // so the 18 dB from the step before must still be there.
    EXPECT_EQ (outcome ("set_track_eq", R"({"trackId":"Bass","enabled":false})"), "EQ updated on track 2 (Bass).");
    EXPECT_FALSE (track (1).eq.eqEnabled);
    EXPECT_FLOAT_EQ (track (1).eq.highGainDb, 18.0f);
    EXPECT_EQ (undoCount(), stepsBefore + 1);
    // The EQ tool saves a backup of its own besides the undo step, and the file name ends with the
    // kind of edit.
    const auto eqBackup = AIPanelTestAccess::lastAiBackupFile (*panel);
    EXPECT_NE (eqBackup, backupBefore);
    EXPECT_TRUE (eqBackup.existsAsFile());
    EXPECT_TRUE (eqBackup.getFileName().endsWith ("-ai-tool-set-eq.tesk")) << eqBackup.getFileName();

    // A reference to the live track, not a copy, so the checks in the loop below see what each
    // call wrote.
    auto& comp = track (1).comp;
    // Set by hand to a value that none of the rows expect, so the -18 after the "drums" preset
    // must come from the preset.
    comp.thresholdDb = -30.0f;
    // "off" just disables: threshold and ratio stay at -18 and 6. An explicit "enabled" wins over
    // it. The fourth row switches the compressor off again so that the last one can show that
    // setting a parameter turns it on. That row also hits both limits: ratio 50 becomes 20, and
    // threshold -100 becomes -60.
    const struct { const char* json; bool enabled; float threshold, ratio; } comps[] = {
        { R"({"trackId":"Bass","preset":"drums"})", true, -18.0f, 6.0f },
        { R"({"trackId":"Bass","preset":"OFF"})", false, -18.0f, 6.0f },
        { R"({"trackId":"Bass","preset":"off","enabled":true})", true, -18.0f, 6.0f },
        { R"({"trackId":"Bass","preset":"off"})", false, -18.0f, 6.0f },
        { R"({"trackId":"Bass","ratio":50,"thresholdDb":-100})", true, -60.0f, 20.0f },
    };
    for (const auto& c : comps)
    {
        SCOPED_TRACE (c.json);
        EXPECT_EQ (outcome ("set_track_compressor", c.json), "Compressor updated on track 2 (Bass).");
        EXPECT_EQ (comp.enabled, c.enabled);
        EXPECT_FLOAT_EQ (comp.thresholdDb, c.threshold);
        EXPECT_FLOAT_EQ (comp.ratio, c.ratio);
    }
    EXPECT_EQ (lastUndo(), "chat-set-comp");
}

TEST_F (AssistantToolsTest, InstrumentsComeFromTemplatesOrPresets)
{
    ScopedLanguage english (false);
    startTools();
    const auto* violin = main().getTemplateManager().findByName ("violin");
    // The format of this template is part of a message expected below, so the test cannot go on
    // without it.
    ASSERT_NE (violin, nullptr);

    const auto steps = undoCount();
    // With no instrumentPreset to fall back to, the notice is the one line collected, and neither
    // the track nor the undo history changes.
    EXPECT_EQ (run ("set_instrument", R"({"trackId":"Bass","templateName":"Theremin"})"),
               juce::StringArray ({ "Template 'Theremin' not found, falling back to preset." }));
    EXPECT_EQ (undoCount(), steps);
    EXPECT_EQ (track (1).name, "Bass");

    // The template is found without regard to case, but the track and its preset take the
    // template's own spelling, "Violin".
    EXPECT_EQ (outcome ("set_instrument", R"({"trackId":"Bass","templateName":"VIOLIN"})"),
               "Track 2 instrument set to template: Violin (" + violin->pluginFormat + ")");
    EXPECT_EQ (track (1).name, "Violin");
    EXPECT_EQ (track (1).instrument.preset, "Violin");
    EXPECT_EQ (lastUndo(), "chat-set-instrument");

    // The call before renamed the track, so it now has to be addressed as "Violin"; "Bass" is
    // gone. The fallback yields two lines, the notice and the result, which is why run() is used
    // here and not outcome().
    EXPECT_EQ (run ("set_instrument", R"({"trackId":"Violin","templateName":"Theremin","instrumentPreset":"Warm Lead"})"),
               juce::StringArray ({ "Template 'Theremin' not found, falling back to preset.", "Track 2 instrument set to: Warm Lead" }));
    EXPECT_EQ (track (1).name, "Warm Lead");
    EXPECT_EQ (track (1).instrument.preset, "Warm Lead");
}

TEST_F (AssistantToolsTest, ExportToolsOpenTheExportsWithoutAnUndoStep)
{
    ScopedLanguage english (false);
    startTools();
    const auto steps = undoCount();
    auto& dialog = *main().getExportDialog();
    EXPECT_EQ (outcome ("export_midi", R"({"scope":"song"})"), "[error] export_midi: only scope=active_tab is currently supported.");
    EXPECT_FALSE (dialog.isVisible());
    // The scope is trimmed and compared without regard to case, so " Active_Tab " passes where
    // "song" was refused.
    EXPECT_EQ (outcome ("export_midi", R"({"scope":" Active_Tab "})"), "Opening MIDI export for the active tab...");
    EXPECT_TRUE (dialog.isVisible());
    // Arguments of null are accepted and mean the defaults: the active tab, with no quick export.
    EXPECT_EQ (outcome ("export_audio", "null"), "Opening audio export for the active tab...");
    EXPECT_EQ (outcome ("export_audio", R"({"quick":true})"), "Starting quick audio export for the active tab...");
    EXPECT_TRUE (dialog.isExportRunning()) << "the quick export started";
    // The export goes on after the tool has returned, so messages are pumped until it stops, for
    // at most 20000 ms. Ending the test earlier would leave it running.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! dialog.isExportRunning(); }, 20000));
    EXPECT_EQ (undoCount(), steps);
    // The quick export says it is done, and the box goes with the test rather than blocking the next.
    EXPECT_NE (UiInput::waitForAlert ("Export Complete", 10000), nullptr);
    UiInput::closeAlerts();
}

//==============================================================================
namespace
{
    /** Notes of a clip, as start ticks relative to the clip, in order. */
    std::vector<int> startsOf (const MusicClip& clip)
    {
        std::vector<int> starts;
        for (const auto& note : clip.notes)
            starts.push_back (note.startTick);
        // Sorted so that two states of a clip compare equal when they have the same starts,
        // whatever order the notes are stored in.
        std::sort (starts.begin(), starts.end());
        return starts;
    }

    /** The two-tab song with off-grid notes, and a second and third clip on Pad. */
    MusicProject noteSong()
    {
        auto song = SongBuilders::twoTabSong();
        for (auto& track : song.tracks)
            for (auto& clip : track.clips)
                for (auto& note : clip.notes)
                    note.startTick += 7;
        auto& pad = song.tracks[2];
        for (const auto* name : { "Pad two", "Pad three" })
        {
            // A copy of the first clip, with its own ID and name so that it can be looked up by
            // either.
            auto clip = pad.clips.front();
            clip.id = "clip-" + juce::String (name).removeCharacters (" ");
            clip.name = name;
            // Counted from the first clip's start: the list has one clip and then two when this
            // runs, so the copies lie 1920 and 3840 ticks later.
            clip.startTick += 1920 * (int) pad.clips.size();
            pad.clips.push_back (clip);
        }
        return song;
    }
}

TEST_F (AssistantToolsTest, QuantizeReadsGridAmountAndScope)
{
    ScopedLanguage english (false);
    startTools (noteSong());

    // Without arguments the selected clip is quantised to 120 ticks at 100%. "1/8" is 240 ticks,
    // and 5000 is cut to 1920. A tick value wins over "grid": with "1/4" the notes 7 ticks off
    // would have moved, but grid_ticks 0 finds nothing to change. Amounts above 100 are cut, while
    // negative or fractional text is refused. "range" is another name for time_range, and errors
    // use the latter.
    const struct { const char* json; const char* line; } cases[] = {
        { "{}", "Quantized selected_clip: grid=120 ticks, amount=100%." },
        { R"({"grid":"1/8"})", "Quantized selected_clip: grid=240 ticks, amount=100%." },
        { R"({"grid":"1/16"})", "Quantized selected_clip: grid=120 ticks, amount=100%." },
        { R"({"gridTicks":5000})", "Quantized selected_clip: grid=1920 ticks, amount=100%." },
        { R"({"grid_ticks":0,"grid":"1/4"})", "quantize_notes: all notes in the requested scope were already on the grid - nothing to change." },
        { R"({"amount":"75%"})", "Quantized selected_clip: grid=120 ticks, amount=75%." },
        { R"({"amount":150,"scope":"selected"})", "Quantized selected: grid=120 ticks, amount=100%." },
        { R"({"amount":0})", "quantize_notes: all notes in the requested scope were already on the grid - nothing to change." },
        { R"({"amount":"-10"})", "[error] quantize_notes: amount must be a number from 0 to 100." },
        { R"({"amount":"50.5"})", "[error] quantize_notes: amount must be a number from 0 to 100." },
        { R"({"startTick":{"bar":2}})", "[error] quantize_notes: invalid arguments." },
        { R"({"scope":"bars"})", "[error] quantize_notes: unsupported scope 'bars'." },
        { R"({"scope":"time_range","startTick":960,"endTick":960})", "[error] quantize_notes: endTick must be greater than startTick." },
        { R"({"scope":"range","endTick":960})", "[error] quantize_notes: scope=time_range requires startTick." },
        { R"({"scope":"clip","trackId":"Pad"})", "[error] quantize_notes: scope=clip requires trackId and clipId." },
        { R"({"scope":"clip","trackId":"track-keys","clipId":"1"})", "[error] quantize_notes: refusing to edit a clip outside the active tab." },
        { R"({"scope":"clip","trackId":"Ghost","clipId":"1"})", "[error] quantize_notes: track not found: Ghost" },
        { R"({"scope":"clip","trackId":"Pad","clipId":"-1"})", "[error] quantize_notes: clip not found: -1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        // Each row needs notes that are off the grid again, since a row that succeeded has moved
        // them. The selection is set after opening, because the default scope depends on it: track
        // index 1 is Bass.
        UiTestSupport::openSong (main(), noteSong());
        main().setSelectedTrackIndex (1);
        main().setSelectedClipIndex (0);
        const auto backup = AIPanelTestAccess::lastAiBackupFile (*panel);
        const auto line = outcome ("quantize_notes", c.json);
        EXPECT_EQ (line, c.line);
        if (line.startsWith ("[error]"))
        {
            EXPECT_EQ (AIPanelTestAccess::lastAiBackupFile (*panel), backup) << "a refusal writes no backup";
        }
        else
        {
            EXPECT_TRUE (AIPanelTestAccess::lastAiBackupFile (*panel).getFileName().endsWith ("-ai-tool-quantize-selected-clip.tesk"));
        }
    }

    // Clip numbers count from 1; 0 is the first clip.
    const struct { const char* clipId; size_t changedClip; } clips[] = { { "2", 1 }, { "0", 0 }, { "Pad THREE", 2 } };
    for (const auto& c : clips)
    {
        SCOPED_TRACE (c.clipId);
        UiTestSupport::openSong (main(), noteSong());
        // A copy, because the call below changes the clips in place; a reference would compare the
        // new state with itself.
        const auto before = main().getProject().tracks[2].clips;
        auto* args = new juce::DynamicObject();
        args->setProperty ("scope", "clip");
        args->setProperty ("trackId", "Pad");
        args->setProperty ("clipId", c.clipId);
        EXPECT_EQ (outcome ("quantize_notes", juce::var (args)), "Quantized clip: grid=120 ticks, amount=100%.");
        const auto& after = main().getProject().tracks[2].clips;
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ (startsOf (after[i]) != startsOf (before[i]), i == c.changedClip) << "clip " << i;
        EXPECT_EQ (lastUndo(), "Quantize Clip");
    }

    // A range of the active tab from tick 960 on: Bass starts at 960, Pad's first clip before it.
    UiTestSupport::openSong (main(), noteSong());
    // No end is given, so the range is open. Bass's first note lies at 960 + 7 = 967 and rounds to
    // 960, which is 0 within its clip. Pad's first note at 7 is outside and keeps its place.
    EXPECT_EQ (outcome ("quantize_notes", R"({"scope":"time_range","start_tick":960})"), "Quantized time_range: grid=120 ticks, amount=100%.");
    EXPECT_EQ (startsOf (track (1).clips[0]).front(), 0);
    EXPECT_EQ (startsOf (track (2).clips[0]).front(), 7) << "before the range";
    EXPECT_TRUE (AIPanelTestAccess::lastAiBackupFile (*panel).getFileName().endsWith ("-ai-tool-quantize-time-range.tesk"));
}

TEST_F (AssistantToolsTest, ATabWideQuantiseOrMoveIsOneUndoStepOverEveryClip)
{
    ScopedLanguage english (false);
    startTools (noteSong());

    // Three calls that reach all clips of the active tab. The time range starts at 0 and has no
    // end, so it covers the same clips as active_tab.
    const struct { const char* tool; const char* json; } cases[] = {
        { "quantize_notes", R"({"scope":"active_tab"})" },
        { "quantize_notes", R"({"scope":"time_range","start_tick":0,"meterNumerator":3,"meterDenominator":4})" },
        { "move_notes", R"({"deltaTick":480})" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        UiTestSupport::openSong (main(), noteSong());
        // The whole project as JSON, compared after the undo, so anything the undo fails to
        // restore shows up and not just the note positions.
        const auto before = main().getProject().toJson();
        const auto padBefore = track (2).clips;
        const auto steps = undoCount();

        EXPECT_FALSE (outcome (c.tool, c.json).startsWith ("[error]"));
        for (size_t i = 0; i < padBefore.size(); ++i)
        {
            const auto& clip = track (2).clips[i];
            // Either kind of change counts: quantising shifts notes within the clip, while moving
            // shifts the start of the clip itself.
            EXPECT_TRUE (clip.startTick != padBefore[i].startTick || startsOf (clip) != startsOf (padBefore[i]))
                << "Pad's clip " << i << " changed";
        }
        EXPECT_EQ (undoCount(), steps + 1) << "one request, one undo step";

        // A single undo call for three Pad clips and the Bass clip; one step per clip would leave
        // some of them changed.
        ASSERT_TRUE (main().getProject().undo());
        EXPECT_TRUE (main().getProject().toJson() == before) << "one undo takes every clip back";
    }
}

TEST_F (AssistantToolsTest, MoveNeedsAnOffsetAndMovesClipsOfTheActiveTab)
{
    ScopedLanguage english (false);
    startTools();

    // The offset is checked first: with none, or with 0, the missing trackId is not mentioned yet.
    // 0.4 is cut to 0 and refused in the same way, before the unknown scope matters. Pad has a
    // single clip in this song, so clip "2" is not found.
    const struct { const char* json; const char* line; } refusals[] = {
        { R"({"scope":"clip"})", "[error] move_notes: deltaTick must be a non-zero tick offset." },
        { R"({"deltaTick":0,"scope":"clip"})", "[error] move_notes: deltaTick must be a non-zero tick offset." },
        { R"({"delta_tick":0.4,"scope":"nowhere"})", "[error] move_notes: deltaTick must be a non-zero tick offset." },
        { R"({"deltaTick":"soon"})", "[error] move_notes: invalid arguments." },
        { R"({"deltaTick":480,"scope":"clip"})", "[error] move_notes: scope=clip requires trackId." },
        { R"({"deltaTick":480,"scope":"clip","trackId":"track-keys"})", "[error] move_notes: refusing to edit a clip outside the active tab." },
        { R"({"deltaTick":480,"scope":"clip","trackId":"Pad","clipId":"2"})", "[error] move_notes: clip not found: 2" },
        { R"({"deltaTick":480,"scope":"range"})", "[error] move_notes: scope=time_range requires startTick." },
    };
    const auto steps = undoCount();
    for (const auto& c : refusals)
        EXPECT_EQ (outcome ("move_notes", c.json), c.line) << c.json;
    EXPECT_EQ (undoCount(), steps);

    // Bass starts at 960, Pad's first clip at 0: neither may start before 0, so nothing moves.
    EXPECT_EQ (outcome ("move_notes", R"({"deltaTick":-1200})"),
               "move_notes: nothing to move in the requested scope (already at the target position or empty).");
    EXPECT_EQ (track (1).clips[0].startTick, 960);
    // No scope was given, and the backup's name shows that the active tab was assumed.
    EXPECT_TRUE (AIPanelTestAccess::lastAiBackupFile (*panel).getFileName().endsWith ("-ai-tool-move-notes-active-tab.tesk"));

    // Moving takes "bars" as a scope, which quantising refuses, and here it reaches the clips of
    // the active tab: Bass goes from 960 to 1440.
    EXPECT_EQ (outcome ("move_notes", R"({"deltaTick":480,"scope":"bars"})"), "Moved notes by 480 ticks (bars).");
    EXPECT_EQ (track (1).clips[0].startTick, 1440);
    EXPECT_EQ (track (0).clips[0].startTick, 0) << "Keys lies outside the active tab";
    EXPECT_EQ (lastUndo(), "Move Notes");

    // Continues from the move before: 1440 + 240 = 1680. Bass has one clip, so naming the track is
    // enough to identify it.
    EXPECT_EQ (outcome ("move_notes", R"({"deltaTick":240,"scope":"clip","trackId":"Bass"})"), "Moved notes by 240 ticks (clip).")
        << "an only clip needs no clipId";
    EXPECT_EQ (track (1).clips[0].startTick, 1680);
}
