/*
 * Draws the parts of a template's list row and builds its detail text, from the arguments alone:
 * nothing is stored between calls. The row's owner paints the background first, then the pill,
 * which takes its colour and label from categoryBadge(), and draws the texts itself.
 */
#include "main/TemplateRows.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

namespace TemplateRows
{
    namespace
    {
        juce::String builtInSynthText() { return L10n::text ("Built-in Synth", "内蔵シンセ"); }

        // Puts the separator in front of each part but the first, so a left-out part never leaves
        // a stray one behind.
        void append (juce::String& line, const juce::String& part)
        {
            if (line.isNotEmpty())
                line << "  |  ";
            line << part;
        }
    }

    CategoryBadge categoryBadge (const juce::String& category)
    {
        if (category == "strings")   return { Theme::textSecondary, L10n::text ("Strings", "弦") };
        if (category == "brass")     return { juce::Colour (0xffb87333), L10n::text ("Brass", "金管") };
        if (category == "woodwinds") return { juce::Colour (0xff6b8e23), L10n::text ("Woodwinds", "木管") };
        if (category == "keys")      return { juce::Colour (0xff4169e1), L10n::text ("Keys", "鍵盤") };
        if (category == "drums")     return { juce::Colour (0xffdc143c), L10n::text ("Drums", "ドラム") };
        if (category == "synth")     return { juce::Colour (0xff7c3aed), L10n::text ("Synth", "シンセ") };
        // "other" has no test of its own: it ends here together with unknown and empty categories.
        return { juce::Colour (0xff646469), L10n::text ("Other", "その他") };
    }

    void paintBackground (juce::Graphics& g, int row, int width, int height, bool selected)
    {
        g.setColour (selected ? juce::Colour (0xff0a84ff).withAlpha (0.18f)
                              : juce::Colour (row % 2 != 0 ? 0xff111113 : 0xff19191b));
        g.fillRect (0, 0, width, height);
    }

    void paintCategoryPill (juce::Graphics& g, const juce::String& category, int height)
    {
        const auto badge = categoryBadge (category);
        // In a row 56 pixels high the pill runs from 18 to 38.
        const juce::Rectangle<int> pill (8, height / 2 - 10, 70, 20);
        g.setColour (badge.colour);
        g.fillRoundedRectangle (pill.toFloat(), 4.0f);
        // The strings pill is nearly white in this palette: its label is dark.
        g.setColour (badge.colour.getPerceivedBrightness() > 0.6f ? Theme::zinc900 : juce::Colours::white);
        g.setFont (Theme::fontOptions (13.0f, 1));
        g.drawFittedText (badge.label, pill, juce::Justification::centred, 1);
    }

    juce::String detailLine (const InstrumentTemplate& instrumentTemplate, bool withPluginFile)
    {
        juce::String line;
        // The synth's name is matched in any case and shown in the interface language; other
        // program names appear as stored.
        if (const auto& program = instrumentTemplate.pluginProgramName; program.isNotEmpty())
            append (line, L10n::text ("Program: ", "プログラム: ")
                              + (program.equalsIgnoreCase ("Built-in Synth") ? builtInSynthText() : program));

        // Program "Grand" with format "vst3" gives "Program: Grand  |  VST3".
        if (const auto& format = instrumentTemplate.pluginFormat; format.isNotEmpty())
            append (line, format == "builtin_synth" ? builtInSynthText() : format.toUpperCase());

        // Cuts after the last backslash and then after the last slash, so paths of either style
        // work: "C:\Plugins\Piano.dll" gives "Piano.dll". An id with neither is shown whole.
        if (withPluginFile && instrumentTemplate.pluginId.isNotEmpty())
            append (line, instrumentTemplate.pluginId.fromLastOccurrenceOf ("\\", false, false)
                              .fromLastOccurrenceOf ("/", false, false));
        return line;
    }
}
