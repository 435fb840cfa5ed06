/*
 * Builds three optional prompt sections as text: the intent protocol, the rules for editing an
 * arrangement in place and the rules for adding accompaniment. Each builder first decides whether
 * its section applies and returns an empty string when it does not. The project is only read and
 * the builders share no state, so they can be called in any order. Two of them judge the wording
 * of the request, and their force flag replaces that judgement.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptMeasures.h"
#include "ai/prompts/SystemPromptTexts.h"

juce::String AISuggestionEngine::buildIntentProtocolSection (const MusicProject& project, bool editLocked)
{
    // This test comes before the lock, so a project without tracks gets no protocol even when
    // editLocked is set.
    if (project.tracks.empty())
        return {};

    auto section = SystemPromptTexts::intentProtocol();
    if (editLocked)
        section << "The user LOCKED edit mode for this request: declare INTENT: edit_in_place and follow its rules.\n";
    return section;
}

juce::String AISuggestionEngine::buildArrangeEditPolicySection (const juce::String& request, const MusicProject& project, bool force)
{
    // force skips only the wording test; without tracks there is nothing to edit in place, so the
    // result stays empty.
    if (project.tracks.empty() || ! (force || promptLooksLikeArrangeEditRequest (request)))
        return {};

    // The adjacent literals join into one string: a rule split over two literals needs its
    // trailing space, and each rule its own line break.
    return juce::String (
        "\nARRANGEMENT EDIT POLICY (MANDATORY)\n"
        "- Edit or replace existing notes, clips, and tracks in place.\n"
        "- Do NOT append a separate new arrangement after the end of the song.\n"
        "- Keep the song length unless the user explicitly asks to change it.\n"
        "- Prefer REPLACE_NOTES / in-place phrase updates over ADD_CLIP placed at endTick.\n"
        "- Reuse trackId/clipId from the supplied project context; avoid duplicate parallel parts.\n"
        "- Each musical part (melody, chords, bass, drums, counter-line...) lives on its OWN track. Never place "
        "different parts sequentially in one track; use ADD_TRACK when a new part needs a home.\n"
        "- To fix wrong or badly placed notes: REPLACE_NOTES on that clip with the corrected note table (correct "
        "pitches, correct startTicks). Do not add corrected copies next to the wrong notes.\n");
}

juce::String AISuggestionEngine::buildAccompanimentPolicySection (const juce::String& request, const MusicProject& project, bool force)
{
    // The song end is never below one bar: without clips there is no length to cover.
    if (! PromptMeasures::holdsClips (project) || ! (force || promptLooksLikeAccompanimentRequest (request)))
        return {};

    const auto songEnd = project.getSongEndTick();
    // The bar count goes into the text twice, as the song's length and as the last bar to fill:
    // for 32 bars the model reads "from bar 1 through bar 32".
    const auto bars = juce::String (PromptMeasures::songBars (project));
    juce::String section;
    section << "\nACCOMPANIMENT POLICY (MANDATORY)\n"
            << "- The project already contains the user's recorded material (see context). Treat it as the LEAD part.\n"
            << "- Do NOT modify, replace, shorten, or rewrite the existing tracks or their notes.\n"
            << "- Create NEW tracks with DIFFERENT instruments that play ALONGSIDE the existing material\n"
            << "  (chords, bass, drums, pad... whatever fits the style). Write at least 2-3 new parts\n"
            << "  unless the user asks for exactly one specific part.\n"
            << "- TIMING: the new parts play IN PARALLEL with the existing music. Start them together with\n"
            << "  the existing content at bar 1. NEVER place them after the end of the song.\n"
            << "- FULL COVERAGE: the existing song is " << bars << " bars long (" << songEnd << " ticks).\n"
            << "  EVERY new track must contain events from bar 1 through bar " << bars << ". Do not stop\n"
            << "  after 16 bars. Use placements with repeat counts and derived phrases to cover the whole length.\n"
            << "- Derive the key, harmony, and rhythm from the existing notes in the context so the new parts fit.\n";
    return section;
}
