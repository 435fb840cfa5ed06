#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the assistant panel's buttons from three properties of each button: "aiButtonStyle"
    ("tab", "primary", any other text; missing: the framework's standard drawing), "aiIconGlyph"
    (true: the text is one large symbol) and "aiTextAlign" ("left": left-aligned text). A text that
    begins with the paperclip character, which no installed face holds, starts with a drawn
    paperclip instead. Holds no state; one instance serves every panel. Message thread only. */
class AIPanelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The one shared instance, made on first use and kept until the program ends. */
    static AIPanelLookAndFeel& shared();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    /** The paperclip character (U+1F4CE). */
    static juce::juce_wchar paperclipCharacter() noexcept { return 0x1f4ce; }
    /** A paperclip outline to stroke, fitted into `area`. */
    static juce::Path paperclipPath (juce::Rectangle<float> area);
};
