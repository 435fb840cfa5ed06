#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's one dark look: named colours, font helpers, the track palette and the drawing
// helpers several panels share. Message thread only (drawing).
namespace Theme
{
    // Backgrounds
    inline const juce::Colour bgDarkest   { 0xff0e0e10 };
    inline const juce::Colour bgDarker    { 0xff151517 };
    inline const juce::Colour bgGrid      { 0xff18181a };
    inline const juce::Colour bgEditor    { 0xff1d1d1f };
    inline const juce::Colour bgPanel     { 0xff1a1a1c };
    inline const juce::Colour bgMenu      { 0xff1b1b1d };
    inline const juce::Colour bgSection   { 0xff232326 };
    inline const juce::Colour bgToolbar   { 0xff131315 };
    inline const juce::Colour bgTab       { 0xff171719 };
    inline const juce::Colour bgTabActive { 0xff242427 };
    inline const juce::Colour field       { 0xff1b1b1e };
    inline const juce::Colour fieldDark   { 0xff101012 };
    inline const juce::Colour outline     { 0xff3a3a3e };
    inline const juce::Colour outlineSoft { 0xff2b2b2f };

    // Accents. amber500, emerald500, cyan500 and cyan600 are neutral greys despite their names;
    // only the warm accents, clipBlue and rose500 carry colour.
    inline const juce::Colour accent           { 0xff96969b };
    inline const juce::Colour accentDark       { 0xff646469 };
    inline const juce::Colour accentLight      { 0xffc9c9cd };
    inline const juce::Colour accentBright     { 0xffefeff1 };
    inline const juce::Colour accentWarm       { 0xffe2a55e };
    inline const juce::Colour accentWarmBright { 0xfff3c489 };
    inline const juce::Colour accentWarmDim    { 0xffa87c46 };
    inline const juce::Colour sliderThumb      { 0xffb0b0b6 };
    inline const juce::Colour clipBlue         { 0xff2e8cff };
    inline const juce::Colour rose500          { 0xffef4444 };
    inline const juce::Colour amber500         { 0xff909095 };
    inline const juce::Colour emerald500       { 0xff8e8e94 };
    inline const juce::Colour cyan500          { 0xffc9c9cd };
    inline const juce::Colour cyan600          { 0xff75757b };

    // Text and buttons
    inline const juce::Colour textBright          { 0xffffffff };
    inline const juce::Colour textPrimary         { 0xfff2f2f3 };
    inline const juce::Colour textSecondary       { 0xffe4e4e7 };
    inline const juce::Colour textTertiary        { 0xffdbdbdf };
    inline const juce::Colour textDim             { 0xffcfcfd5 };
    inline const juce::Colour textFaint           { 0xffb8b8c0 };
    inline const juce::Colour zinc800             { 0xff28282b };
    inline const juce::Colour zinc900             { 0xff1c1c1e };
    inline const juce::Colour buttonPrimaryBg     { 0xff27272b };
    inline const juce::Colour buttonPrimaryText   { 0xfff2f2f3 };
    inline const juce::Colour buttonSecondaryBg   { 0xff27272b };
    inline const juce::Colour buttonSecondaryText { 0xffe6e6e9 };

    /** The interface family. No such family is installed here: the default look-and-feel renders
        it (and the default sans-serif) with the embedded Noto Sans JP faces, which cover Latin too. */
    inline constexpr const char* appFontFamily = "Hiragino Sans";

    /** Monospaced read-outs (an installed family: an uninstalled one would draw nothing). */
    inline constexpr const char* monoFontFamily = "DejaVu Sans Mono";

    /** The interface font: height at least 12, style "W6" when bit 0 of flags is set, else "W3". */
    juce::Font fontOptions (float height, int flags = 0);

    /** The interface font in style "W5" (medium), height at least 12. */
    juce::Font mediumFontOptions (float height);

    /** The monospaced font, height at least 12, with the framework's style flags (bold, italic, underlined). */
    juce::Font monoFontOptions (float height, int flags = 0);

    /** Entry index modulo 12 of the track palette (negative indices wrap too). */
    juce::Colour trackColour (int index);

    /** True for the colours that automatic colourings assigned (0xff4a90d9, a new track's colour,
        among them): a track with such a colour is drawn in trackColour of its index. */
    bool isGeneratedOrLegacyTrackColour (juce::uint32 argb);
    /** The colour a track at `index` is given for good: its own, or trackColour of the index for
        one of those colours. */
    juce::uint32 settledTrackColour (juce::uint32 argb, int index);

    /** One small mute ("M") or solo ("S") button of a track; pressed draws it 1 px lower. */
    void drawTrackStateIconButton (juce::Graphics& g, juce::Rectangle<int> bounds, bool active,
                                   juce::Colour colour, bool solo, bool hover, bool pressed);

    /** One centred bold letter, sized by trackStateLetterHeight. */
    void drawTrackStateLetter (juce::Graphics& g, juce::Rectangle<float> bounds, const char* letter, juce::Colour colour);

    /** The letter's font height for a rectangle of the given height: 0.72 of it, limited to 11..14.5. */
    float trackStateLetterHeight (float rectangleHeight);

    /** Thin rounded scroll bars for the timeline and the piano rolls; overrides drawScrollbar only. */
    class ThinScrollBarLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                            bool isMouseOver, bool isMouseDown) override;
    };

    /** The one shared ThinScrollBarLookAndFeel, made on first use and kept until the process ends. */
    ThinScrollBarLookAndFeel& thinScrollBarLookAndFeel();
}
