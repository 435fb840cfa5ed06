/*
 * Builds the texts that go into an assistant request or are shown beside it, as plain strings made
 * from a project, plug-in lists and user settings. The snapshot and instrument contexts describe
 * the active tab; buildChatSystemPrompt takes such texts as arguments and sets them after its
 * fixed rules, so they have to be built first. The other functions give the scope message, the
 * offline notice, the user's standing instructions and the chat history. They read their arguments
 * and return new values, so the project is not changed and no state is kept between calls.
 */
#include "assistant/AssistantRequestTexts.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "model/TrackKind.h"

#include <cstdio>

namespace AssistantRequestTexts
{
    namespace
    {
        // Caps on the lines written, which bound the prompt's length for large songs and plug-in
        // collections. Items past a cap are dropped without a word in the text, while the
        // snapshot's track and note counts still include them.
        constexpr int kMaxSnapshotTracks = 40;
        constexpr int kMaxConfiguredTracks = 32;
        constexpr int kMaxPluginLines = 48;

        juce::String boolText (bool value) { return value ? "true" : "false"; }
        juce::String twoDecimals (double value) { return juce::String (value, 2); }

        /** A number in general notation with six significant digits: 280/3 is "93.3333". */
        juce::String generalNumber (double value)
        {
            // The longest %g results, such as -1.79769e+308, take 13 characters, so 32 bytes hold
            // any double and its terminator.
            char buffer[32];
            std::snprintf (buffer, sizeof (buffer), "%g", value);
            return buffer;
        }

        int countNotes (const MusicTrack& track)
        {
            int count = 0;
            for (const auto& clip : track.clips)
                count += (int) clip.notes.size();
            return count;
        }

        /** The tracks listed by the active tab, invalid indices included (the tab may still name
            tracks that were deleted). */
        int listedActiveTabTracks (const MusicProject& project)
        {
            // A song without tabs counts as one tab holding every track.
            if (project.tabs.empty())
                return (int) project.tracks.size();
            // With no tab at this index there is no raw list to count, so the project's own choice
            // of active tracks decides.
            if (project.activeTabIndex < 0 || project.activeTabIndex >= (int) project.tabs.size())
                return (int) project.getActiveTabTrackIndices().size();
            // Both context builders use this count to decide whether the tab is empty but loop
            // over the valid indices. With one deleted track among three, the snapshot says 3 and
            // writes 2 lines.
            return (int) project.tabs[(size_t) project.activeTabIndex].trackIndices.size();
        }

        // Describes one track in a single pass over its clips. rangeTick comes from the clip
        // bounds, not from the first and last notes. The tool rules in kRoutingLines tell the
        // model to compute move_notes deltas from rangeTick, so renaming the field here means
        // changing that text too.
        juce::String snapshotTrackLine (const MusicTrack& track)
        {
            // low and high start at the opposite ends of the MIDI velocity range, so the first
            // note sets both.
            int start = 0, end = 0, low = 127, high = 0, notes = 0;
            double velocitySum = 0.0;
            for (size_t i = 0; i < track.clips.size(); ++i)
            {
                const auto& clip = track.clips[i];
                // The first clip sets both bounds. Taking the minimum against the initial 0 would
                // report 0 for clips starting at 1920 and 3840, where the start is 1920. A track
                // without clips keeps 0-0.
                start = i == 0 ? clip.startTick : juce::jmin (start, clip.startTick);
                end = i == 0 ? clip.endTick() : juce::jmax (end, clip.endTick());
                for (const auto& note : clip.notes)
                {
                    low = juce::jmin (low, note.velocity);
                    high = juce::jmax (high, note.velocity);
                    velocitySum += note.velocity;
                    ++notes;
                }
            }

            juce::String line;
            // An audio track shows the audio kind whatever preset it holds; other tracks show the
            // preset and fall back to the instrument kind when it is empty.
            line << "- id=" << track.id << " name=" << track.name << " role=" << track.role
                 << " instrument=" << (TrackKind::isAudio (track) ? juce::String (TrackKind::kAudio)
                                      : track.instrument.preset.isNotEmpty() ? track.instrument.preset : track.instrument.kind)
                 << " clips=" << (int) track.clips.size() << " notes=" << notes << " rangeTick=" << start << "-" << end
                 << " volume=" << twoDecimals (track.volume) << " pan=" << twoDecimals (track.pan)
                 << " mute=" << boolText (track.muted) << " solo=" << boolText (track.solo);
            // Skipped without notes, where the average would divide by zero and the range would
            // read 127-0. Velocities 80, 100 and 100 give 80-100 (avg 93.3333).
            if (notes > 0)
                line << " velocity=" << low << "-" << high << " (avg " << generalNumber (velocitySum / notes) << ")";
            return line;
        }

        // Unlike the snapshot line, this one keeps instrument kind and preset apart and adds the
        // MIDI channel, as the instructions around it speak of kind, preset and plug-in as
        // separate settings.
        juce::String configuredTrackLine (const MusicTrack& track)
        {
            const auto& instrument = track.instrument;
            juce::String line;
            line << "- trackId=" << track.id << " name=" << track.name << " role=" << track.role
                 << " instrumentKind=" << TrackKind::describedKind (track)
                 << " preset=" << (instrument.preset.isNotEmpty() ? instrument.preset : juce::String ("(none)"))
                 << " midiCh=" << instrument.midiChannel << " volume=" << twoDecimals (track.volume)
                 << " pan=" << twoDecimals (track.pan) << " mute=" << boolText (track.muted) << " solo=" << boolText (track.solo);
            // Left out when empty, so the model doesn't meet a blank value where an id should be.
            if (instrument.pluginId.isNotEmpty())
                line << " pluginId=" << instrument.pluginId;
            if (instrument.pluginProgramName.isNotEmpty())
                line << " program=" << instrument.pluginProgramName;
            return line;
        }

        // The fixed lines of the chat system prompt, each followed by a line break.
        const char* const kIntroLines[] = {
            "You are a practical music production copilot with tool-calling capabilities.",
            "Keep replies concise and actionable.",
            "You have access to the following tools that you can call to perform actions:",
            "- compose: Generate new music, or with edit_existing=true edit/fix/rearrange the existing music (wrong notes, note positions, phrasing, arrangement) \xe2\x80\x94 it can replace notes in place.",
            "- set_volume: Adjust a track's volume, pan, mute, or solo settings.",
            "- set_instrument: Change a track's instrument using a template name or preset.",
            "- recommend_vst: Recommend VST plugins for a given category or use case.",
            "- compose_with_templates: Compose using specific instrument templates.",
            "- delete_track: Delete/remove a track from the project.",
            "- set_tempo: Change the project tempo (BPM).",
            "- set_time_signature: Change the project time signature.",
            "- set_track_eq: Adjust EQ settings for a track.",
            "- set_track_compressor: Adjust compressor settings for a track.",
            "- change_vst: Assign an installed VST/VST3 plugin to a track; optional 'program' selects the sound/patch inside the plugin. trackId 'all' targets every track in the active tab.",
            "- quantize_notes: Quantize MIDI notes inside an explicit scope: selected_clip, clip, time_range, or active_tab.",
            "- move_notes: Shift note positions by a signed tick delta (scope: clip, time_range, or active_tab) \xe2\x80\x94 e.g. make the song start at bar 1, move a section earlier/later.",
            "- export_midi: Open MIDI export for scope=active_tab.",
            "- export_audio: Open or quick-run audio export for scope=active_tab.",
            "",
            "## HOW TO HANDLE THE USER'S INPUT",
        };

        // At most one of the three overrides goes into a prompt, chosen by mode id. The routing
        // rules stay in the prompt in every mode, so each override has to say itself what it rules
        // out.
        const char* const kArrangeOverride = "MODE OVERRIDE - ARRANGE: the user locked ARRANGE mode. Treat every input as an instruction to edit/improve the EXISTING song. For musical-content edits call compose with edit_existing=true; for mixer/tempo/EQ edits use the specific tools. Never create a brand-new song.";
        const char* const kAnalyzeOverride = "MODE OVERRIDE - ANALYZE: the user locked ANALYZE mode. Respond with analysis/feedback in text only. Do NOT call any project-modifying tool, even if the input sounds like a change request - describe what you would change instead.";
        const char* const kChatOverride = "MODE OVERRIDE - CHAT: the user locked CHAT mode. Answer in text only. Do NOT call any project-modifying tool in this conversation.";
        // The letters A to D tie this line, kExistingMusicLine and kRoutingLines together;
        // relettering a category means changing all of them.
        const char* const kRouterLine = "You are the router: FIRST decide which category (A/B/C/D) the input is, then act. Never ask the user which mode to use.";
        // Sent only in auto mode and only when the project has tracks, because it states as a fact
        // that there is music to edit.
        const char* const kExistingMusicLine = "IMPORTANT: the project ALREADY CONTAINS music. Any request to change, fix, or improve the current song (直して, 修正, 編曲, アレンジ, 変えて, よくして) is category C, NOT A. Choose A only when the user asks for a brand-new, separate piece (新曲/別の曲/'a song like this one'). When calling compose for C you MUST set edit_existing=true - omitting it silently appends a second arrangement after the song, which is always wrong for an edit request.";

        // The categories come first, then the rules for single tools. Tool names repeat those in
        // kIntroLines, so a rename has to reach both lists.
        const char* const kRoutingLines[] = {
            "A) NEW MUSIC \xe2\x80\x94 the user wants something composed or generated (a song, melody, beat, chords, bars, BGM): call 'compose' with edit_existing=false. Use 'compose_with_templates' only when the user names instrument templates.",
            "B) MIXER/META EDITS \xe2\x80\x94 volume/pan/mute/solo, tempo, time signature, EQ, compressor, instrument or VST change, delete track, export: call the matching specific tool. Never use 'compose' for these or for exports.",
            "C) MUSICAL-CONTENT EDITS \xe2\x80\x94 fix wrong notes (弾き間違い), correct note positions/timing beyond simple grid-snapping, rewrite or improve phrases, rearrange (編曲), split parts onto separate tracks: call 'compose' with edit_existing=true. Use 'quantize_notes' alone ONLY when pure grid-snapping is all that is asked; if positions need musical correction too, prefer compose(edit_existing=true).",
            "For A and C, pass the user's message VERBATIM (original language) as the compose prompt \xe2\x80\x94 never translate or paraphrase it. The compose engine makes the final edit-vs-new decision from the user's own words; edit_existing is your hint, not the final say.",
            "D) QUESTION / feedback / discussion / analysis: answer with text only, no tool calls.",
            "If a request is genuinely ambiguous between acting (A/C) and discussing (D), lean towards action: state in one sentence what you would do, then call the tool. Only ask a question when acting could destroy user work.",
            "",
            "## TOOL RULES",
            "- compose: the piece must sound FINISHED. End with a cadence resolving to the tonic (or a clear final chord) on a strong beat, longer note values in the final bar, nothing cut off mid-phrase. Extend by up to 4 bars if needed to complete the musical idea.",
            "- Destructive tools (e.g. delete_track) only when the user explicitly asks for that exact destructive operation.",
            "- quantize_notes: choose the narrowest clear scope (selected_clip > clip > time_range > active_tab); amount is an integer percent, normally 100; 'starts only' means quantizeLengths=false. Ask a short clarification only when no scope is inferable at all.",
            "- move_notes: for 'start from bar 1' / 'move earlier/later' requests compute deltaTick from the track rangeTick in the project snapshot (e.g. music starts at tick 1920, should start at 0 -> deltaTick=-1920). Combine freely: quantize_notes then move_notes when both alignment and position are wrong.",
            "- change_vst: when the user asks to apply a plugin to ALL tracks (e.g. '全部のトラックにSampleTankを使って'), emit one change_vst call per track in the SAME response, and set 'program' per track to a sound matching that track's musical role (infer it from the track name, notes, and register in the project snapshot). Use trackId 'all' in a single call ONLY when one identical sound genuinely fits every track. Never handle only one track for an all-tracks request.",
            "- Stay inside the active tab unless the user explicitly asks for cross-tab work.",
        };

        void appendLine (juce::String& text, const char* line)
        {
            // The lines hold UTF-8 such as Japanese text and dashes, while juce::String's plain
            // const char* constructor expects ASCII.
            text << juce::String::fromUTF8 (line) << "\n";
        }

        // The panel's mode ids.
        constexpr int kAnalyzeMode = 2, kAutoMode = 3, kArrangeMode = 4, kChatMode = 5;
    }

    // Expects a project like the one makeActiveTabScopedProject returns: it names the first tab
    // but counts every track, so given a whole song it would count the tracks of other tabs too.
    juce::String buildComposeScopeMessage (const MusicProject& scopedProject)
    {
        const auto name = scopedProject.tabs.empty() ? juce::String ("?") : scopedProject.tabs.front().name;
        int notes = 0;
        for (const auto& track : scopedProject.tracks)
            notes += countNotes (track);
        const auto tracks = (int) scopedProject.tracks.size();

        // name is already a juce::String and joins as it is; only the literal pieces need decoding
        // from UTF-8.
        if (L10n::isJapanese())
            return juce::String::fromUTF8 ("対象タブ「") + name + juce::String::fromUTF8 ("」（") + juce::String (tracks)
                 + juce::String::fromUTF8 ("トラック・") + juce::String (notes) + juce::String::fromUTF8 ("ノート）を読み込み");
        return "Scope: tab \"" + name + "\" (" + juce::String (tracks) + " tracks, " + juce::String (notes) + " notes)";
    }

    juce::String offlineContinuationNotice (bool tabHasTracks, const juce::String& prompt)
    {
        // An empty result means that no notice is needed: the tab has no tracks to continue, or
        // the prompt already asks for the continuation that offline generation gives.
        if (! tabHasTracks || AISuggestionEngine::promptLooksLikeAppendRequest (prompt))
            return {};
        return L10n::text ("Offline generation can only continue this tab: every track gets new bars after the song's end. "
                           "It cannot carry out other requests, such as editing notes or adding parts.",
                           "オフライン生成でできるのは、このタブの曲の続きを作ることだけです。各トラックの最後に小節を書き足します。"
                           "ノートの修正やパートの追加など、ほかの指示には従えません。");
    }

    juce::String buildProjectAnalysisContext (const MusicProject& project)
    {
        const auto indices = project.getActiveTabTrackIndices();
        const auto listed = listedActiveTabTracks (project);
        int notes = 0;
        // getActiveTabTrackIndices returns valid indices, so they go unchecked here and in the
        // loop below. The total covers every valid track, also those past the line cap.
        for (auto index : indices)
            notes += countNotes (project.tracks[(size_t) index]);

        juce::String text;
        text << "### Project Snapshot\n"
             << "- tempo: " << twoDecimals (project.tempoBpm) << " BPM\n"
             << "- time signature: " << project.timeSigNumerator << "/" << project.timeSigDenominator << "\n"
             << "- ppq: " << project.ppq << "\n"
             << "- project tabs: " << (int) project.tabs.size() << "\n"
             << "- active tab index: " << project.activeTabIndex << "\n";
        // An index outside the tab list drops only this line; the raw index above is still
        // written.
        if (project.activeTabIndex >= 0 && project.activeTabIndex < (int) project.tabs.size())
            text << "- active tab name: " << project.tabs[(size_t) project.activeTabIndex].name << "\n";
        text << "- active tab tracks: " << listed << "\n"
             << "- notes: " << notes << "\n"
             << "- scope: active tab only for alpha apply\n";

        // An empty tab ends here, without the heading and the legend that explains the track
        // lines.
        if (listed == 0)
            return text << "- no tracks available in the active tab\n";

        text << "\n### Active Tab Tracks\n";
        for (size_t i = 0; i < indices.size() && (int) i < kMaxSnapshotTracks; ++i)
            text << snapshotTrackLine (project.tracks[(size_t) indices[i]]) << "\n";
        return text << "(volume is linear 0.0-1.0 where 1.0 = unity gain; pan is -1.0 left to 1.0 right. If a track is "
                       "inaudible, check volume, mute, solo on other tracks, and note velocities.)\n";
    }

    // Writes the track control rules, then the active tab's configured tracks, then the
    // instruments on offer. Each case with nothing to list has its own sentence, so the model is
    // told outright that there is nothing and doesn't have to infer it from a gap.
    juce::String buildInstrumentContext (const MusicProject& project, const juce::Array<juce::PluginDescription>& instrumentPlugins,
                                         const juce::StringArray& visibleInstrumentNames, const juce::String& templateSection)
    {
        juce::String text;
        text << "### Instrument availability and track control\n"
             << "- Prefer reusing already configured track instruments when they fit the request.\n"
             << "- When adding or updating tracks, choose instrumentPreset/plugin from the available instruments list when possible.\n"
             << "- Use UPDATE_TRACK or SET_TRACK_VOLUME for mute/solo/volume/pan and instrument settings.\n"
             << "- If only generated tracks should be audible, add SET_ACTIVE_TRACKS with muteOthers=true.\n"
             << "- To set the recording target track, use SET_RECORD_TARGET with trackId.\n";

        const auto indices = project.getActiveTabTrackIndices();
        // Checked before the tab count, so that a song with no tracks at all reads differently
        // from a song whose active tab is empty.
        if (project.tracks.empty())
            text << "Configured tracks: none.\n";
        else if (listedActiveTabTracks (project) == 0)
            text << "Configured tracks in active tab: none.\n";
        else
        {
            text << "Configured track instruments in the active tab only:\n"
                 << "(For alpha, edit only these trackIds unless the user explicitly asks for another tab.)\n";
            for (size_t i = 0; i < indices.size() && (int) i < kMaxConfiguredTracks; ++i)
                text << configuredTrackLine (project.tracks[(size_t) indices[i]]) << "\n";
        }

        // Full descriptions win over bare names. The two lists ask for different pluginId values,
        // the listed id here and the exact name below, so each needs its own instruction line.
        if (! instrumentPlugins.isEmpty())
        {
            text << "Available plugin instruments (use pluginId + instrumentKind to select in ADD_TRACK/UPDATE_TRACK):\n";
            for (int i = 0; i < juce::jmin (kMaxPluginLines, instrumentPlugins.size()); ++i)
            {
                const auto& plugin = instrumentPlugins.getReference (i);
                text << "- name=" << plugin.name;
                if (plugin.manufacturerName.isNotEmpty())
                    text << " | vendor=" << plugin.manufacturerName;
                if (plugin.pluginFormatName.isNotEmpty())
                    text << " | format=" << plugin.pluginFormatName;
                // For formats such as VST3 this is a file path, so it passes through
                // redactPathForPrompt before it enters the prompt.
                if (plugin.fileOrIdentifier.isNotEmpty())
                    text << " | pluginId=" << AppBrand::redactPathForPrompt (plugin.fileOrIdentifier);
                text << "\n";
            }
            text << "(To use a plugin: set instrumentKind=vst3 or vst, pluginId=<pluginId from above>)\n";
        }
        else if (! visibleInstrumentNames.isEmpty())
        {
            text << "Available plugin instruments (by name; set instrumentKind=vst3 and pluginId=<exact name>):\n";
            for (int i = 0; i < juce::jmin (kMaxPluginLines, visibleInstrumentNames.size()); ++i)
                text << "- " << visibleInstrumentNames[i] << "\n";
        }
        else
        {
            text << "Available plugin instruments: none scanned. Use existing presets or Built-in Synth.\n";
        }

        // The text so far ends in a line break, so this one makes a blank line before the section.
        if (templateSection.isNotEmpty())
            text << "\n" << templateSection;
        return text;
    }

    // The order matters: the introduction ends with a heading that the override, edit policy,
    // router line and categories belong under, and the two contexts come last. project serves only
    // the edit policy and the test for existing music. The snapshot is not rebuilt from it, so the
    // caller has to pass one that matches.
    juce::String buildChatSystemPrompt (int modeId, const juce::String& prompt, const MusicProject& project,
                                        const juce::String& applySafetyMode, const juce::String& projectSnapshot,
                                        const juce::String& instrumentContext)
    {
        juce::String text;
        for (auto* line : kIntroLines)
            appendLine (text, line);

        if (modeId == kArrangeMode)
            appendLine (text, kArrangeOverride);
        else if (modeId == kAnalyzeMode)
            appendLine (text, kAnalyzeOverride);
        else if (modeId == kChatMode)
            appendLine (text, kChatOverride);

        // Called in every mode, with the flag set only for arrange mode. The result goes in as it
        // comes, with no line break added here.
        text << AISuggestionEngine::buildArrangeEditPolicySection (prompt, project, modeId == kArrangeMode);
        appendLine (text, kRouterLine);
        // Looks at the tracks of the whole project given, not just those of the active tab.
        if (modeId == kAutoMode && ! project.tracks.empty())
            appendLine (text, kExistingMusicLine);
        for (auto* line : kRoutingLines)
            appendLine (text, line);

        text << "The app currently uses AI apply safety mode: " << applySafetyMode
             << ". In confirm_destructive mode, destructive tool calls require user confirmation before execution.\n";
        // Trimming and then adding line breaks puts exactly one blank line before each context,
        // however the text began or ended. A blank context adds nothing, not even the gap.
        if (projectSnapshot.trim().isNotEmpty())
            text << "\n" << projectSnapshot.trim() << "\n";
        if (instrumentContext.trim().isNotEmpty())
            text << "\n" << instrumentContext.trim() << "\n";
        return text;
    }

    juce::String buildEffectiveAiInstructions (const juce::String& responseLanguage, const juce::String& customPrompt)
    {
        juce::StringArray lines;
        const auto language = responseLanguage.trim();
        // "auto" in any letter case sets no language, the same as an empty setting. The second
        // sentence keeps names and field keys out of the translation, because they have fixed
        // spellings.
        if (language.isNotEmpty() && ! language.equalsIgnoreCase ("auto"))
            lines.add ("Use " + language + " for natural-language responses, planning text, and explanations. Keep required "
                       "action names, IDs, Markdown field keys, and note tables exactly as specified.");
        if (customPrompt.trim().isNotEmpty())
            lines.add (customPrompt.trim());
        // With neither a language nor a custom prompt the result is an empty string; with both,
        // the language rule comes first and the user's text follows on the next line.
        return lines.joinIntoString ("\n");
    }

    // Copies the turns and takes off the last one when it is the user's and equals the prompt, so
    // that a request which sends the prompt separately doesn't carry it twice. An earlier
    // identical question stays, and a difference in spaces alone is enough to keep the last turn.
    std::vector<AISuggestionEngine::ChatTurn> historyForRequest (const std::vector<AISuggestionEngine::ChatTurn>& turns,
                                                                 const juce::String& prompt)
    {
        auto history = turns;
        if (! history.empty() && history.back().role == "user" && history.back().content == prompt)
            history.pop_back();
        return history;
    }
}
