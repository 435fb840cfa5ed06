// PluginHost: the inspection of one plug-in (what the framework can see of it) and its report.
#include "audio/PluginHost.h"

namespace
{
    // Upper bound on characters requested for parameter names and step texts.
    constexpr int kMaxTextLength = 128;
    // A discrete parameter with more steps than this gets no choice list, so describing one
    // parameter never costs more than 256 getText calls.
    constexpr int kMaxListedSteps = 256;

    // Tries the hosted-parameter interface first, then JUCE's own parameter class with an ID. A
    // parameter that is neither yields an empty string, and buildReport then leaves out the id
    // part.
    juce::String parameterIdOf (juce::AudioProcessorParameter& parameter)
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
            return withId->paramID;
        return {};
    }

    /** The distinct texts of a discrete parameter's steps, lowest step first. */
    std::vector<PluginHost::ParameterChoiceInfo> choicesOf (juce::AudioProcessorParameter& parameter, int numSteps)
    {
        // numSteps must be at least 2, because the loop divides by numSteps - 1; describeParameter
        // checks this before calling.
        std::vector<PluginHost::ParameterChoiceInfo> choices;
        juce::StringArray seen;
        for (int step = 0; step < numSteps; ++step)
        {
            // Spreads the steps evenly over the normalised range: with 5 steps, steps 0 to 4 ask
            // for 0, 0.25, 0.5, 0.75 and 1. The cap keeps rounding from passing 1.
            const auto value = juce::jmin (1.0f, (float) step / (float) (numSteps - 1));
            const auto text = parameter.getText (value, kMaxTextLength).trim();
            // Only the first step with a given text is kept, so indexes can have gaps: the texts
            // A, A, B, B give choices 0 and 2. The comparison is case-sensitive.
            if (text.isNotEmpty() && ! seen.contains (text))
            {
                seen.add (text);
                choices.push_back ({ step, text });
            }
        }
        return choices;
    }

    // Copies what the parameter reports into plain values, so the result stays usable after
    // inspectPlugin has destroyed the instance.
    PluginHost::ParameterInfo describeParameter (juce::AudioProcessorParameter& parameter)
    {
        PluginHost::ParameterInfo info;
        info.id = parameterIdOf (parameter);
        info.name = parameter.getName (kMaxTextLength);
        info.label = parameter.getLabel();
        info.currentValueText = parameter.getCurrentValueAsText();
        info.numSteps = parameter.getNumSteps();
        info.isDiscrete = parameter.isDiscrete();
        info.isBoolean = parameter.isBoolean();
        info.isAutomatable = parameter.isAutomatable();
        // The lower bound protects the division in choicesOf. The upper bound matters because
        // JUCE's default step count is 0x7fffffff, which would make the loop there endless in
        // practice.
        if (info.isDiscrete && info.numSteps >= 2 && info.numSteps <= kMaxListedSteps)
            info.choices = choicesOf (parameter, info.numSteps);
        return info;
    }

    // Reads nothing but info, not the plug-in, so inspectPlugin must have filled in the programs
    // and parameters before calling this.
    juce::String buildReport (const PluginHost::PluginInspectionInfo& info)
    {
        const auto& description = info.description;
        juce::String report;
        const auto line = [&report] (const juce::String& text) { report << text << "\n"; };

        line ("Plugin Inspection (JUCE-visible)");
        line ("================================");
        line ({});
        line ("Name: " + description.name);
        line ("Reported Name: " + info.reportedName);
        line ("Vendor: " + description.manufacturerName);
        line ("Category: " + description.category);
        line ("Version: " + description.version);
        line ("Format: " + description.pluginFormatName);
        line ("Identifier: " + description.createIdentifierString());
        if (description.fileOrIdentifier.isNotEmpty())
            line ("File: " + description.fileOrIdentifier);
        line ("Instrument: " + juce::String (description.isInstrument ? "yes" : "no"));
        line ("Programs (getNumPrograms): " + juce::String (info.numPrograms));
        line ("Current Program Index: " + juce::String (info.currentProgram));
        line ({});

        line ("[Programs]");
        if (info.programNames.isEmpty())
            line ("- (none exposed via getNumPrograms/getProgramName)");
        // A currentProgram of -1 equals no index, so no entry is marked as current then.
        for (int k = 0; k < info.programNames.size(); ++k)
            line ("- [" + juce::String (k) + "] " + info.programNames[k] + (k == info.currentProgram ? "  <current>" : ""));

        line ({});
        line ("[Parameters] count=" + juce::String ((int) info.parameters.size()));
        // The number printed is the position in info.parameters. Since inspectPlugin skips null
        // parameters, it can be lower than the plug-in's own index.
        for (size_t i = 0; i < info.parameters.size(); ++i)
        {
            const auto& parameter = info.parameters[i];
            juce::String text ("- #" + juce::String ((int) i));
            if (parameter.id.isNotEmpty())
                text << " id=" << parameter.id;
            text << " name=" << (parameter.name.isNotEmpty() ? parameter.name : "(unnamed)");
            if (parameter.label.isNotEmpty())
                text << " [" << parameter.label << "]";
            text << " current=\"" << parameter.currentValueText << "\"";
            text << " steps=" << parameter.numSteps;
            if (parameter.isDiscrete)
                text << " discrete";
            if (parameter.isBoolean)
                text << " boolean";
            if (parameter.isAutomatable)
                text << " automatable";
            line (text);

            // choice.index is the step number, not the position in the list, so the printed
            // numbers can jump where choicesOf dropped a repeated text.
            for (const auto& choice : parameter.choices)
                line ("    choice[" + juce::String (choice.index) + "] = " + choice.text);
        }
        return report;
    }
}

// Loads a temporary instance, copies out what it reports and lets it go on return. When loading
// fails, the result still carries the description, an error and a short failure report, so callers
// can show report either way.
PluginHost::PluginInspectionInfo PluginHost::inspectPlugin (const juce::PluginDescription& description, double sampleRate,
                                                            int blockSize)
{
    PluginInspectionInfo info;
    info.description = description;

    juce::String loadError;
    auto instance = loadPlugin (description, sampleRate, blockSize, loadError);
    if (instance == nullptr)
    {
        // Guarantees a non-empty error text, which the failure report below quotes.
        info.error = loadError.isNotEmpty() ? loadError : juce::String ("Failed to create plugin instance");
        info.report = "Plugin inspection failed\n\nPlugin: " + description.name + "\nError: " + info.error + "\n";
        return info;
    }

    instance->prepareToPlay (sampleRate, blockSize);
    info.ok = true;
    info.reportedName = instance->getName();

    // The raw count is kept apart from the clamped one: with no programs, or a negative count, the
    // plug-in isn't asked for its current program and the index becomes -1.
    const auto numPrograms = instance->getNumPrograms();
    info.numPrograms = juce::jmax (0, numPrograms);
    info.currentProgram = numPrograms >= 1 ? instance->getCurrentProgram() : -1;
    for (int j = 0; j < info.numPrograms; ++j)
    {
        const auto name = instance->getProgramName (j).trim();
        // A blank name gets a placeholder such as "(program 3)" instead of being dropped, so that
        // an index in programNames stays the plug-in's program number.
        info.programNames.add (name.isNotEmpty() ? name : "(program " + juce::String (j) + ")");
    }

    for (auto* parameter : instance->getParameters())
        if (parameter != nullptr)
            info.parameters.push_back (describeParameter (*parameter));

    // Built last, since it prints the fields gathered above.
    info.report = buildReport (info);
    // Balances prepareToPlay before the instance is destroyed at the end of this function.
    instance->releaseResources();
    return info;
}
