#pragma once

#include "model/InstrumentTemplateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

// How the add-track and template dialogs show an instrument template in their lists: the row
// background, the category pill and the detail line.
namespace TemplateRows
{
    /** The categories and plug-in formats a template form offers, in order. */
    inline constexpr const char* kCategories[] = { "strings", "brass", "woodwinds", "keys", "drums", "synth", "other" };
    inline constexpr const char* kFormats[] = { "vst3", "vst", "builtin_synth" };

    struct CategoryBadge
    {
        juce::Colour colour;
        juce::String label;   // in the interface language
    };

    /** The pill of a category, compared exactly ("Strings" is not "strings"); any other text is "Other". */
    CategoryBadge categoryBadge (const juce::String& category);

    /** Selected rows in a blue tint, the others alternating between two greys. */
    void paintBackground (juce::Graphics& g, int row, int width, int height, bool selected);
    /** The category pill at the row's left, 70 x 20, vertically centred; its label white, or dark
        on a light pill. */
    void paintCategoryPill (juce::Graphics& g, const juce::String& category, int height);

    /** "Program: <name>", the format ("Built-in Synth" or upper case) and, when asked, the plug-in
        file's name, joined by "  |  "; parts without a value are left out. */
    juce::String detailLine (const InstrumentTemplate& instrumentTemplate, bool withPluginFile);
}
