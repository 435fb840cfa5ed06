/*
 * Turns a request and the current project into the user message of a prompt, shaped by the
 * suggestion format. JSON gets the bare request, and the Markdown formats add a rendered project
 * context. The lane and compact formats instead get a plan of key=value lines with a guessed
 * intent and bar count, then a short list of tracks; single notes are listed only for an edit or
 * an accompaniment. A separate function wraps an earlier prompt in remix instructions.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptMeasures.h"
#include "model/TrackKind.h"

namespace
{
    constexpr int kDefaultTargetBars = 16;
    // Caps the length taken from the song itself; a count read from the request is at most 64.
    constexpr int kMaxInferredBars = 256;
    // Counted in notes and shared by all tracks. With three tracks of 500 notes the listing takes
    // 400, 400 and 100, and a fourth track gets no line at all.
    constexpr int kExistingNotesBudget = 900;
    constexpr int kExistingNotesPerTrack = 400;

    // Whether `text` holds `pattern` at a place where no digit comes before it, so that "14 bars"
    // is not read as "4 bars".
    bool containsCountAt (const juce::String& text, const juce::String& pattern)
    {
        // A rejected hit moves the search on by one character: in "14 bars, then 4 bars" the first
        // "4 bar" follows a 1 and the second a space, so the count is found.
        for (int index = text.indexOf (pattern); index >= 0; index = text.indexOf (index + 1, pattern))
            if (index == 0 || ! juce::CharacterFunctions::isDigit (text[index - 1]))
                return true;
        return false;
    }

    int inferRequestedBarCount (const juce::String& request, const MusicProject& project)
    {
        const auto lower = request.toLowerCase();
        // Size decides, not position: "add 4 bars to the 16 bars" gives 16. The suffix "bar" also
        // matches the start of "bars".
        for (int bars : { 64, 32, 24, 16, 12, 8, 4 })
        {
            const juce::String number (bars);
            for (const auto& suffix : { juce::String (" bar"), juce::String ("-bar"), juce::String ("bar"),
                                        juce::String::fromUTF8 ("小節") })
                if (containsCountAt (lower, number + suffix))
                    return bars;
        }

        // Parts that join the existing song cover its whole length. The song end is never below one
        // bar, so only a song that holds clips has a length to cover.
        if (PromptMeasures::holdsClips (project)
            && (AISuggestionEngine::promptLooksLikeAccompanimentRequest (request)
                || AISuggestionEngine::promptLooksLikeArrangeEditRequest (request)))
            return std::min (PromptMeasures::songBars (project), kMaxInferredBars);

        // Also reached by a request to add parts when the project has no clips.
        return kDefaultTargetBars;
    }

    void appendExistingNotesContext (juce::String& text, const MusicProject& project)
    {
        text << "\nExisting notes per track (pitch@absStartTick/durationTick):\n";

        int budget = kExistingNotesBudget;
        for (size_t t = 0; t < project.tracks.size() && budget > 0; ++t)
        {
            const auto& track = project.tracks[t];
            text << "T" << (int) (t + 1) << " " << track.name << ":";

            int written = 0;
            int leftOut = 0;
            for (const auto& clip : track.clips)
                for (const auto& note : clip.notes)
                {
                    if (budget > 0 && written < kExistingNotesPerTrack)
                    {
                        // Ticks are absolute here: a note of pitch 60 at tick 480, 240 long, in a
                        // clip that starts at 1920 prints as 60@2400/240. The cast comes first so
                        // that the sum is formed in 64 bits.
                        text << " " << note.pitch << "@" << ((std::int64_t) clip.startTick + note.startTick) << "/"
                             << note.durationTick;
                        ++written;
                        --budget;
                    }
                    else
                    {
                        // Counting goes on past the limit so that the closing figure is exact.
                        ++leftOut;
                    }
                }

            if (leftOut > 0)
                text << " ...(+" << leftOut << " more)";
            text << "\n";
        }
    }
}

juce::String AISuggestionEngine::buildUserPrompt (const juce::String& request, const MusicProject& project,
                                                  SuggestionFormat format) const
{
    switch (format)
    {
        case SuggestionFormat::json:
            return request;

        case SuggestionFormat::markdownBlueprint:
            return "# USER_REQUEST\n" + request.trim() + "\n\n" + "# CURRENT_PROJECT_BLUEPRINT_CONTEXT\n"
                 + renderProjectBlueprintContextMarkdown (project).trimEnd() + "\n";

        case SuggestionFormat::laneScore:
        case SuggestionFormat::compactPitch:
            break;

        case SuggestionFormat::markdownKv:
        default:
            return "User request:\n" + request.trim() + "\n\n" + "Project context (TESK_CONTEXT Markdown):\n" + "```md\n"
                 + renderProjectContextMarkdown (project).trimEnd() + "\n```\n";
    }

    // The lane and compact formats get a compose plan and a summary instead of the full context.
    const int targetBars = inferRequestedBarCount (request, project);
    const bool hasTracks = ! project.tracks.empty();
    // Both flags need at least one track. Edit is settled first and rules out accompaniment, so
    // the plan never holds the instructions of both; the edit lock forces an edit whatever the
    // wording.
    const bool edit = hasTracks && (settings.editLock || promptLooksLikeArrangeEditRequest (request));
    const bool accompaniment = hasTracks && ! edit && promptLooksLikeAccompanimentRequest (request);

    juce::String prompt;
    prompt << "# USER_REQUEST\n" << request.trim() << "\n\n" << "COMPOSE_PLAN\n"
           << "intent_hint=" << (edit ? "arrange_edit" : accompaniment ? "add_accompaniment" : "compose_music")
           << " (heuristic - your INTENT declaration decides)\n"
           << "targetBars=" << targetBars << "\n" << "startBar=1\n";
    // An accompaniment is spared the four required roles, so a request for one bass part is not
    // told to write drums and melody too.
    if (accompaniment)
        prompt << "keepExistingTracksUntouched=true\n" << "newTracksPlayInParallel=true\n"
               << "coverBars=1.." << targetBars << "\n";
    else
        prompt << "requiredRoles=drums,bass,chords,melody\n";
    prompt << "minSectionContrast=a_vs_b\n";
    if (format == SuggestionFormat::laneScore)
        prompt << "requireExplicitVelocityLane=true\n" << "outputFormat=lane_score\n";
    else
        prompt << "requireVelocityVariation=true\n" << "outputFormat=compact_pitch\n";
    prompt << "allowProse=false\n";
    if (edit)
        prompt << "editInPlace=true\nappendAfterEnd=false\npreserveLengthUnlessAsked=true\n";

    if (hasTracks)
    {
        prompt << "\nCurrent project context:\n"
               << "PPQ " << project.ppq << "\n"
               << "Tempo: " << juce::String (project.tempoBpm) << " BPM\n"
               << "Time signature: " << project.timeSigNumerator << "/" << project.timeSigDenominator << "\n"
               << "Existing tracks: " << (int) project.tracks.size() << "\n";
        for (size_t t = 0; t < project.tracks.size(); ++t)
        {
            const auto& track = project.tracks[t];
            prompt << "  Track " << (int) (t + 1) << ": " << track.name << " (" << track.role << ") - ";
            if (TrackKind::isAudio (track))
                prompt << "audio track of recorded sound, never write notes to it, ";
            prompt << (int) track.clips.size() << " clips, " << PromptMeasures::noteCount (track) << " notes, endTick "
                   << PromptMeasures::latestClipEnd (track) << "\n";
        }
        // An edit or an added part has to fit the notes already there; a fresh composition gets
        // the summary alone.
        if (edit || accompaniment)
            appendExistingNotesContext (prompt, project);
    }
    return prompt;
}

// Works from the earlier prompt's text alone and passes on no notes, so the draft is varied only
// through its description.
juce::String AISuggestionEngine::buildHistoryRemixPrompt (const juce::String& previousPrompt)
{
    juce::String prompt;
    prompt << "Remix this previous Brindlestave MIDI draft.\n"
           << "Keep the core style and purpose, but change rhythm, melodic contour, register, section density, fills, "
              "and voicings enough that it becomes a new arrangement.\n"
           << "Preserve the requested length unless the previous prompt says otherwise.\n"
           << "Return a fresh editable MIDI arrangement with drums, bass, chords, and melody. Do not describe an "
              "external mp3/wav audio file.\n\n"
           << "Previous prompt:\n" << previousPrompt.trim();
    return prompt.trim();
}
