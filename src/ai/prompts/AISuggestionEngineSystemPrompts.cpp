/*
 * Builds the system prompt that tells the model which reply format to write and which grid,
 * instruments and policies apply. buildSystemPrompt picks one builder by format; each starts from
 * a fixed base text, adds the project's tick grid and ends with closingSections, and three of them
 * add instrument sections in between. A section without data is an empty string, so it can be
 * appended without harm. Project, request and settings are read and not changed, and parts reach
 * the model in the order they are appended.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptMeasures.h"
#include "ai/prompts/SystemPromptTexts.h"
#include "model/InstrumentTemplateManager.h"
#include "model/VstCollectionManager.h"

namespace
{
    constexpr int kCatalogueVstNames = 48;
    constexpr int kSelectionVstNames = 40;
    constexpr int kRecentInstrumentLines = 12;

    int writtenMeter (int value)
    {
        // Values below 2 are written as 1, so a zero or negative metre does not reach the prompt.
        return value < 2 ? 1 : value;
    }

    // The tick grid in four-quarter bars, whatever the time signature.
    juce::String gridLineA (const MusicProject& project)
    {
        // The 64-bit copy keeps 4 * ppq and 3 * ppq out of int arithmetic. With ppq 480 the line
        // gives 1bar=1920, e=240, s=120 and dq=720; fractions are cut by the integer division.
        const std::int64_t ppq = project.ppq;
        juce::String line;
        line << "- ppq=" << ppq << "  1bar=" << 4 * ppq << " ticks" << "  q=" << ppq << " e=" << ppq / 2
             << " s=" << ppq / 4 << " dq=" << 3 * ppq / 2 << "\n";
        return line;
    }

    juce::String gridLineB (const MusicProject& project)
    {
        const auto bar = PromptMeasures::barTicks (project);
        juce::String line;
        // g16_step is a sixteenth of the bar, not a sixteenth note: a bar of 1440 ticks gives 90.
        // The floor of 1 keeps a very short bar from giving a step of 0.
        line << "- Current project grid: ts" << writtenMeter (project.timeSigNumerator) << "/"
             << writtenMeter (project.timeSigDenominator) << " 1bar=" << bar << " ticks q=" << project.ppq
             << " g16_step=" << std::max (1, bar / 16) << "\n";
        return line;
    }

    juce::String gridLineC (const MusicProject& project)
    {
        // Note lengths are worked out as in gridLineA, but the bar comes from PromptMeasures and
        // the metre is written out. The leading line feed separates the line from the contract
        // text before it.
        const std::int64_t ppq = project.ppq;
        juce::String line;
        line << "\n- ppq=" << ppq << "  ts=" << writtenMeter (project.timeSigNumerator) << "/"
             << writtenMeter (project.timeSigDenominator) << "  1bar=" << PromptMeasures::barTicks (project) << " ticks"
             << "  q=" << ppq << " e=" << ppq / 2 << " s=" << ppq / 4 << " dq=" << 3 * ppq / 2 << "\n";
        return line;
    }

    juce::String collectionsSection (const VstCollectionManager* manager)
    {
        // A missing manager gives an empty section, so callers need no null test of their own.
        return manager != nullptr ? manager->buildPromptSection() : juce::String();
    }

    // Every format ends the same way: the user's standing instructions, then intent and policies.
    juce::String closingSections (const AISuggestionEngine& engine, const MusicProject& project, const juce::String& request)
    {
        juce::String sections;
        if (engine.getSettings().userInstructions.isNotEmpty())
            sections << "\n# User Instructions\n" << engine.getSettings().userInstructions << "\n";
        sections << AISuggestionEngine::buildIntentProtocolSection (project, engine.getSettings().editLock)
                 << AISuggestionEngine::buildArrangeEditPolicySection (request, project, engine.getSettings().editLock)
                 << AISuggestionEngine::buildAccompanimentPolicySection (request, project, false);
        return sections;
    }
}

juce::String AISuggestionEngine::buildSystemPrompt (const MusicProject& project, SuggestionFormat format,
                                                    const juce::String& request) const
{
    switch (format)
    {
        case SuggestionFormat::markdownBlueprint: return buildMarkdownBlueprintSystemPrompt (project, request);
        case SuggestionFormat::laneScore:         return buildLaneScoreSystemPrompt (project, request);
        case SuggestionFormat::compactPitch:      return buildCompactPitchSystemPrompt (project, request);
        // Both formats and any unknown value share the catalogue prompt, so every call returns a
        // prompt.
        case SuggestionFormat::json:
        case SuggestionFormat::markdownKv:
        default:                                  return buildCatalogueSystemPrompt (project, request);
    }
}

juce::String AISuggestionEngine::buildCatalogueSystemPrompt (const MusicProject& project, const juce::String& request) const
{
    auto prompt = SystemPromptTexts::catalogueBase();
    prompt << gridLineA (project) << SystemPromptTexts::roleInstrumentContract() << getInstrumentTemplatesPromptSection();

    if (! settings.installedVstInstruments.isEmpty())
    {
        prompt << "\nINSTALLED VST INSTRUMENTS. When a listed VST fits a track's role, set\n"
               << "details.pluginId to the exact list name and instrumentKind=vst3.\n"
               << "Keep instrumentPreset as a musical name (e.g. Viola) only when no listed\n"
               << "VST is a good match. Installed VST instruments:\n";
        // Names past the first 48 are dropped in list order, which keeps a large plug-in
        // collection from filling the prompt.
        for (int i = 0; i < std::min (kCatalogueVstNames, settings.installedVstInstruments.size()); ++i)
            prompt << "- " << settings.installedVstInstruments[i] << "\n";
    }
    prompt << collectionsSection (settings.trackPresetManager);

    return prompt + closingSections (*this, project, request);
}

juce::String AISuggestionEngine::buildMarkdownBlueprintSystemPrompt (const MusicProject& project, const juce::String& request) const
{
    auto prompt = SystemPromptTexts::blueprintBase();
    // Unlike in the catalogue prompt, installed plug-ins come through
    // buildInstrumentAccessPromptSection, which adds recent instruments too; false selects the
    // ADD_TRACK wording.
    prompt << gridLineA (project) << getInstrumentTemplatesPromptSection() << collectionsSection (settings.trackPresetManager)
           << buildInstrumentAccessPromptSection (false);

    return prompt + closingSections (*this, project, request);
}

juce::String AISuggestionEngine::buildLaneScoreSystemPrompt (const MusicProject& project, const juce::String& request) const
{
    auto prompt = SystemPromptTexts::laneBase();
    prompt << "\n- Use ppq" << project.ppq << " unless the user specifies another PPQ.\n" << gridLineB (project);

    // The extra line feed belongs to a non-empty section, so a missing one leaves no gap in the
    // prompt.
    if (const auto templates = getInstrumentTemplatesPromptSection(); templates.isNotEmpty())
        prompt << "\n" << templates;
    if (const auto collections = collectionsSection (settings.trackPresetManager); collections.isNotEmpty())
        prompt << "\n" << collections;
    prompt << buildInstrumentAccessPromptSection (true);

    return prompt + closingSections (*this, project, request);
}

juce::String AISuggestionEngine::buildCompactPitchSystemPrompt (const MusicProject& project, const juce::String& request) const
{
    auto prompt = SystemPromptTexts::compactBase();
    prompt << "- Use PPQ " << project.ppq << " unless the user specifies otherwise.\n"
           << SystemPromptTexts::compactContract() << gridLineC (project);

    // With no tracks in the song, the rule to use only the listed ones would leave the model
    // nothing to write to.
    if (! project.tracks.empty())
    {
        prompt << "\nEXISTING PROJECT POLICY\n"
               << "- The user prompt contains the active-tab project context.\n"
               << "- Use only the listed active-tab tracks unless the user explicitly asks to create new tracks.\n";
        // The two branches contradict each other, so exactly one is sent: an edit rewrites inside
        // the present length, an extension starts at or after endTick. The edit lock forces the
        // first, whatever the request says.
        if (settings.editLock || promptLooksLikeArrangeEditRequest (request))
            prompt << "- This is an arrangement/edit request: rewrite phrases in place on the existing timeline.\n"
                   << "- Do not start a second full arrangement after the listed endTick.\n"
                   << "- Keep the song length unless the user explicitly asks to change it.\n";
        else
            prompt << "- When extending, start new phrases at or after the listed endTick. Do not re-output existing notes.\n";
    }

    return prompt + closingSections (*this, project, request);
}

juce::String AISuggestionEngine::getInstrumentTemplatesPromptSection() const
{
    // The template manager wins when it has something to say. A missing manager or an empty
    // section falls through to the role presets, so the two sources are not mixed.
    if (settings.templateManager != nullptr)
        if (auto section = settings.templateManager->buildPromptSection(); section.isNotEmpty())
            return section;

    if (settings.rolePresetMap.size() == 0)
        return {};

    juce::String section;
    section << "\n## User Instrument Templates\n"
            << "When creating tracks, prefer these instruments for each role/type:\n";
    for (int i = 0; i < settings.rolePresetMap.size(); ++i)
        section << "- " << settings.rolePresetMap.getAllKeys()[i] << ": " << settings.rolePresetMap.getAllValues()[i] << "\n";
    section << "(Use these as the `preset` field in ADD_TRACK suggestions.)\n";
    return section;
}

juce::String AISuggestionEngine::buildInstrumentAccessPromptSection (bool laneSyntax) const
{
    // Without recent or installed instruments the whole section goes, including the syntax rules
    // that refer to them.
    if (settings.recentInstruments.empty() && settings.installedVstInstruments.isEmpty())
        return {};

    juce::String section ("\nINSTRUMENT SELECTION\n");
    // Both branches offer templates, collections, recent instruments and plug-ins; they differ in
    // where the model has to write its choice.
    if (laneSyntax)
        section << "- inst=template:<name> uses an instrument template.\n"
                << "- inst=collection:<label> uses a saved instrument from the user's collections.\n"
                << "- inst=<name> matching a recently used instrument below reuses that exact VST setup.\n"
                << "- inst=vst3:<plugin name> loads an installed VST instrument by name.\n"
                << "- For names listed under Installed VST instruments, use inst=vst3:<exact name from the list>.\n"
                << "  Per track, if a listed VST fits the role, prefer it over built-in GM (gm:).\n"
                << "  Multi-timbral workstations (e.g. SampleTank) may be used for any role.\n";
    else
        section << "- ADD_TRACK details may set templateName, collectionEntryId (id or label),\n"
                << "  instrumentPreset matching a recently used instrument, or pluginId with instrumentKind=vst3.\n";
    section << "- Prefer the user's collections and recently used instruments when they fit the requested style; "
               "otherwise use gm:<program>.\n";

    if (! settings.recentInstruments.empty())
    {
        section << "\nRecently used instruments (most recent first):\n";
        // Counts lines written, not entries seen: an entry without a preset name does not use up
        // one of the 12.
        int lines = 0;
        for (const auto& entry : settings.recentInstruments)
        {
            const auto& instrument = entry.instrument;
            if (instrument.preset.isEmpty())
                continue;
            section << "- " << instrument.preset;
            if (instrument.pluginId.isNotEmpty())
                section << " (VST)";
            if (instrument.pluginProgramName.isNotEmpty())
                section << " program:" << instrument.pluginProgramName;
            section << "\n";
            if (++lines == kRecentInstrumentLines)
                break;
        }
    }

    if (! settings.installedVstInstruments.isEmpty())
    {
        // A copy, because removeRange changes the array and settings must keep the full list. The
        // second argument is a count that JUCE cuts at the end of the array: 50 names leave the
        // first 40, and 30 stay as they are.
        juce::StringArray listed (settings.installedVstInstruments);
        listed.removeRange (kSelectionVstNames, listed.size());
        section << "\nInstalled VST instruments: " << listed.joinIntoString (", ") << "\n";
    }
    return section;
}
