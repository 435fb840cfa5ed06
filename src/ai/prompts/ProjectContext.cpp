/*
 * Renders a project as Markdown-style text for a prompt, in two forms. The full context holds song
 * settings, master and track processing, drum patterns and clips with note tables that include
 * note ids; the blueprint keeps to an outline of tracks and clips with shorter tables without
 * those ids. The helpers append to one string passed by reference, so the order of the calls is
 * the order of the text, and lines belong to a track or clip only by following its heading. The
 * project is only read.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/AppBrand.h"
#include "model/TrackKind.h"

namespace
{
    // These limits apply to each track and each clip; nothing here caps the whole text, which
    // still grows with the number of tracks.
    constexpr int kContextClipsPerTrack = 12;
    constexpr int kContextNotesPerClip = 384;
    constexpr int kBlueprintNotesPerClip = 64;

    // Indexed by semitones above C, from 0 to 11, so a keyRootNote of 9 reads "A".
    const char* const kNoteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    /** Shortest general form, at most six significant digits (120, 98.5, 1000). */
    juce::String plain (double value)
    {
        return juce::String (value);
    }

    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    juce::String flag (bool value)
    {
        return value ? "true" : "false";
    }

    void appendMetaLines (juce::String& text, const MusicProject& project)
    {
        // The root note is printed as stored, but the lookup of its name is clamped, because an
        // index outside 0 to 11 would read past the table. A stored 14 gives "14 (B)".
        text << "version: " << project.version << "\n"
             << "ppq: " << project.ppq << "\n"
             << "tempoBpm: " << plain (project.tempoBpm) << "\n"
             << "timeSignature: " << project.timeSigNumerator << "/" << project.timeSigDenominator << "\n"
             << "keyRootNote: " << project.keyRootNote << " (" << kNoteNames[juce::jlimit (0, 11, project.keyRootNote)] << ")\n"
             << "scale: " << project.scale << "\n";
    }

    // The word "enabled" is fixed text, so the caller must test eqEnabled first. The label lets
    // the master and the tracks share one format.
    juce::String eqLine (const char* label, const TrackEQParams& eq)
    {
        juce::String line;
        line << label << ": enabled low=" << fixed (eq.lowGainDb, 1) << "dB mid=" << fixed (eq.midGainDb, 1)
             << "dB high=" << fixed (eq.highGainDb, 1) << "dB lowFreq=" << plain (eq.lowFreq) << "Hz midFreq="
             << plain (eq.midFreq) << "Hz highFreq=" << plain (eq.highFreq) << "Hz\n";
        return line;
    }

    // As with eqLine, the caller checks that the compressor is on. The ratio is written against
    // one, so 4 reads "4.0:1".
    juce::String compLine (const char* label, const TrackCompParams& comp)
    {
        juce::String line;
        line << label << ": enabled threshold=" << fixed (comp.thresholdDb, 1) << "dB ratio=" << fixed (comp.ratio, 1)
             << ":1 attack=" << fixed (comp.attackMs, 1) << "ms release=" << plain (comp.releaseMs) << "ms makeup="
             << fixed (comp.makeupGainDb, 1) << "dB\n";
        return line;
    }

    // A stage that is switched off writes no line at all, so in this text a missing line means
    // off, not unknown.
    void appendMasterLines (juce::String& text, const MusicProject& project)
    {
        if (project.masterEq.eqEnabled)
            text << eqLine ("masterEq", project.masterEq);
        if (project.masterComp.enabled)
            text << compLine ("masterComp", project.masterComp);
        if (project.masterLimiter.enabled)
            text << "masterLimiter: enabled ceiling=" << fixed (project.masterLimiter.ceilingDbtp, 1) << "dBTP target="
                 << fixed (project.masterLimiter.targetLufs, 1) << "LUFS\n";
        if (project.masterStereo.enabled)
            text << "masterStereo: enabled width=" << plain (project.masterStereo.widthPercent) << "% monoBelowHz="
                 << plain (project.masterStereo.monoBelowHz) << "Hz\n";
        if (project.masterSaturation.enabled)
            text << "masterSaturation: enabled type=" << project.masterSaturation.type << " drive="
                 << fixed (project.masterSaturation.drive, 1) << " mix=" << plain (project.masterSaturation.mixPercent) << "%\n";
    }

    // Must run before the other helpers for the same track, since its heading is what ties their
    // lines to the track.
    void appendTrackHeader (juce::String& text, const MusicTrack& track)
    {
        const auto& instrument = track.instrument;
        const auto kind = TrackKind::describedKind (track);
        // The kind appears both joined to the preset and on a line of its own; both come from the
        // one value computed above, so they cannot disagree.
        text << "\n## Track " << track.id << "\n"
             << "name: " << track.name << "\n"
             << "role: " << track.role << "\n"
             << "instrument: " << kind << ":" << instrument.preset << "\n"
             << "instrumentKind: " << kind << "\n"
             << "instrumentPreset: " << instrument.preset << "\n";
        // The plugin id passes through redactPathForPrompt before it enters the prompt; any new
        // line that prints it needs the same call.
        if (instrument.pluginId.isNotEmpty())
            text << "instrumentPluginId: " << AppBrand::redactPathForPrompt (instrument.pluginId) << "\n";
        if (instrument.pluginProgramName.isNotEmpty())
            text << "instrumentProgram: " << instrument.pluginProgramName << "\n";
        // Index 0 is a real program, so the test is for negative values and not for zero.
        if (instrument.pluginProgramIndex >= 0)
            text << "instrumentProgramIndex: " << instrument.pluginProgramIndex << "\n";
        text << "instrumentMidiChannel: " << instrument.midiChannel << "\n"
             << "volume: " << fixed (track.volume, 3) << "\n"
             << "pan: " << fixed (track.pan, 3) << "\n"
             << "mute: " << flag (track.muted) << "\n"
             << "solo: " << flag (track.solo) << "\n";
    }

    void appendTrackEffects (juce::String& text, const MusicTrack& track)
    {
        if (track.eq.eqEnabled)
            text << eqLine ("eq", track.eq);
        if (track.comp.enabled)
            text << compLine ("comp", track.comp);
        if (track.reverb.enabled)
        {
            text << "reverb: enabled roomSize=" << fixed (track.reverb.roomSize, 2) << " damping=" << fixed (track.reverb.damping, 2)
                 << " width=" << fixed (track.reverb.width, 2) << " mix=" << fixed (track.reverb.mix, 2);
            // The preset is an optional tail of the same line, which is why the line break is
            // written separately after it. The delay below works the same way.
            if (track.reverb.preset.isNotEmpty())
                text << " preset=" << track.reverb.preset;
            text << "\n";
        }
        if (track.delay.enabled)
        {
            text << "delay: enabled time=" << fixed (track.delay.timeMs, 1) << "ms feedback=" << fixed (track.delay.feedback, 2)
                 << " mix=" << fixed (track.delay.mix, 2);
            if (track.delay.preset.isNotEmpty())
                text << " preset=" << track.delay.preset;
            text << "\n";
        }
    }

    void appendDrumPattern (juce::String& text, const MusicTrack& track)
    {
        const auto& pattern = track.drumPattern;
        // Both conditions are needed: a track may be marked as having a pattern that holds no
        // rows, and a heading alone would say nothing.
        if (! track.hasDrumPattern || pattern.rows.empty())
            return;

        text << "drumPattern: " << pattern.numSteps << " steps, " << (int) pattern.rows.size() << " rows\n";
        for (const auto& row : pattern.rows)
        {
            text << "  " << row.name << " (pitch=" << row.pitch << "): ";
            // Each row uses its own step count, which may differ from the pattern's count in the
            // heading. The clamp keeps the index below within kMaxSteps, and a negative count
            // gives an empty row.
            const int steps = juce::jlimit (0, DrumRow::kMaxSteps, row.numSteps);
            // One character for each step: a row of eight with steps 0 and 4 active reads
            // "x...x...".
            for (int i = 0; i < steps; ++i)
                text << (row.steps[(size_t) i].active ? "x" : ".");
            text << "\n";
        }
    }

    void appendClip (juce::String& text, const MusicClip& clip)
    {
        // The column titles and the rows written below must keep the same five fields in the same
        // order, because the reader knows a value only by its column.
        text << "\n### Clip " << clip.id << "\n"
             << "name: " << clip.name << "\n"
             << "startTick: " << clip.startTick << "\n"
             << "lengthTick: " << clip.lengthTick << "\n"
             << "\n#### Notes\n"
             << "| id | pitch | startTick | durationTick | velocity |\n"
             << "|----|-------|-----------|--------------|----------|\n";

        // Takes the notes in stored order, without sorting. A clip with 400 notes gives 384 rows
        // and a last row saying that 16 more were omitted.
        const int shown = std::min ((int) clip.notes.size(), kContextNotesPerClip);
        for (int i = 0; i < shown; ++i)
        {
            const auto& note = clip.notes[(size_t) i];
            text << "| " << note.id << " | " << note.pitch << " | " << note.startTick << " | " << note.durationTick
                 << " | " << note.velocity << " |\n";
        }
        if ((int) clip.notes.size() > shown)
            text << "| ... (" << ((int) clip.notes.size() - shown) << " more notes omitted) |\n";
    }
}

juce::String AISuggestionEngine::renderProjectContextMarkdown (const MusicProject& project) const
{
    juce::String text ("# TESK_CONTEXT v1\n\n");
    appendMetaLines (text, project);

    // Without a positive song end both lines are left out, so the text does not state a length for
    // an empty song.
    if (const auto songEnd = project.getSongEndTick(); songEnd > 0)
        text << "songEndTick: " << songEnd << "\n"
             << "songLengthBars: " << PromptMeasures::songBars (project) << "\n";

    text << "masterVolume: " << fixed (project.masterVolume, 3) << "\n";
    appendMasterLines (text, project);

    // Header first, then effects, drum pattern and clips, so that each part falls under its
    // track's heading.
    for (const auto& track : project.tracks)
    {
        appendTrackHeader (text, track);
        appendTrackEffects (text, track);
        appendDrumPattern (text, track);

        const int shown = std::min ((int) track.clips.size(), kContextClipsPerTrack);
        for (int i = 0; i < shown; ++i)
            appendClip (text, track.clips[(size_t) i]);
        // The count states that the list is incomplete: 15 clips give 12 sections and "3 more
        // clips omitted".
        if ((int) track.clips.size() > shown)
            text << "\n(... " << ((int) track.clips.size() - shown) << " more clips omitted)\n";
    }
    return text;
}

juce::String AISuggestionEngine::renderProjectBlueprintContextMarkdown (const MusicProject& project) const
{
    juce::String text ("# TESK_PROJECT_BLUEPRINT_CONTEXT v1\n\n## Project Meta\n");
    appendMetaLines (text, project);
    text << "masterVolume: " << fixed (project.masterVolume, 3) << "\n"
         << "\n## Existing Tracks\n";
    // The heading above is written in every case, so an empty project shows "- none" under it and
    // not a bare heading.
    if (project.tracks.empty())
        text << "- none\n";

    for (const auto& track : project.tracks)
    {
        // The note count is taken from the track and not from the rows printed below, so it can be
        // higher than the number of rows. Effects and mixer values are not part of this form.
        text << "\n### Track " << track.id << "\n"
             << "name: " << track.name << "\n"
             << "role: " << track.role << "\n"
             << "instrumentKind: " << TrackKind::describedKind (track) << "\n"
             << "instrumentPreset: " << track.instrument.preset << "\n"
             << "clipCount: " << (int) track.clips.size() << "\n"
             << "noteCount: " << PromptMeasures::noteCount (track) << "\n"
             << "endTick: " << PromptMeasures::latestClipEnd (track) << "\n";

        // Every clip gets a section here; only the notes inside it are limited.
        for (const auto& clip : track.clips)
        {
            text << "\n#### Clip " << clip.id << "\n"
                 << "name: " << clip.name << "\n"
                 << "startTick: " << clip.startTick << "\n"
                 << "lengthTick: " << clip.lengthTick << "\n"
                 << "| pitch | startTick | durationTick | velocity |\n"
                 << "|-------|-----------|--------------|----------|\n";
            // A clip with 100 notes shows its first 64 in stored order; a shorter one shows them
            // all.
            const int shown = std::min ((int) clip.notes.size(), kBlueprintNotesPerClip);
            for (int i = 0; i < shown; ++i)
            {
                const auto& note = clip.notes[(size_t) i];
                // These rows have four fields and no note id, so they show what is played but give
                // no handle for naming a single note.
                text << "| " << note.pitch << " | " << note.startTick << " | " << note.durationTick << " | "
                     << note.velocity << " |\n";
            }
        }
    }
    return text;
}
