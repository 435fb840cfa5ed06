#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The settings dialog's own dark look: a small palette taken from Theme, the look-and-feel the
// dialog installs on itself (so every page and control inherits it) and the helpers that give the
// pages' labels, text fields and panels one appearance. Message thread only.
namespace SettingsUi
{
    extern const juce::Colour primaryButton;
    extern const juce::Colour secondaryButton;
    extern const juce::Colour controlAccent;
    extern const juce::Colour accentLink;
    extern const juce::Colour instBadge;
    extern const juce::Colour fxBadge;
    extern const juce::Colour tabActiveFill;
    extern const juce::Colour tabActiveBorder;
    extern const juce::Colour selectedRow;

    /** Base colour brighter under the mouse, darker while pressed, fainter when disabled. */
    juce::Colour stateColour (juce::Colour base, bool highlighted, bool down, bool enabled);

    /** Draws buttons, toggles, text fields, combo boxes, popup menus, scroll bars and the tab column
        of the dialog. Every label inside the dialog is drawn in its 18-pixel regular font, whatever
        font the label holds. */
    class SettingsLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        /** Sets the interface family as default typeface and the dialog's colour table. */
        SettingsLookAndFeel();
        ~SettingsLookAndFeel() override;

        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                            int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        /** Bold, 0.42 of the button's height held to 16..18. */
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        juce::Font getPopupMenuFont() override;
        /** Items at least 36 high and 18 wider than the standard measure; separators at least 10. */
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getLabelFont (juce::Label&) override;
        /** 52 along a vertical bar whatever the text; else the text's bold width plus 48. */
        int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
        void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (SettingsLookAndFeel)
    };

    void stylePageTitle (juce::Label&);
    void styleHintLabel (juce::Label&);
    void styleStatusLabel (juce::Label&);
    void styleSectionLabel (juce::Label&);
    void styleFieldLabel (juce::Label&);
    /** Field colours and the 18-pixel font; a one-line field (make a field multi-line before) gets its
        text centred vertically; a non-empty placeholder becomes the empty-text hint. */
    void styleTextEditor (juce::TextEditor& editor, const juce::String& placeholder);
    /** A page panel: rounded fill, a faint top highlight, outline and (unless transparent) an
        accent stripe along the left edge. */
    void drawSettingsPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent);
}
