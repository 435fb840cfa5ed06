/*
 * Paints the program's widgets and picks the faces for its interface text. The constructor builds
 * two embedded faces and sets the palette; after that JUCE calls the overrides whenever a
 * component needs a font, a size or a repaint. Buttons, combo boxes and text fields share one tint
 * helper, so hover, press and disabled states look alike. The title bar is split between three
 * methods: one paints the strip, one creates the buttons and one places them, while each button
 * draws its own glyph. State kept between paints is limited to the faces, the colours and a
 * title-bar icon made on first use.
 */
#include "app/JapaneseLookAndFeel.h"

#include "app/GlyphFallbackTypeface.h"
#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

#include <BinaryData.h>

#include <array>
#include <cmath>

namespace
{
    // positionDocumentWindowButtons uses this for each button and as the step from one to the
    // next, so they sit edge to edge.
    constexpr int kTitleBarButtonWidth = 58;
    constexpr const char* kSymbolFamily = "DejaVu Sans";
    // Half the side of the square that holds the cross, also used for the minimise line and the
    // maximise box: 2 * 5.4 gives glyphs 10.8 pixels wide.
    constexpr float kCloseGlyphHalf = 5.4f;

    // A font made without a family name carries JUCE's placeholder for the default sans-serif, not
    // a real family. Both that placeholder and the theme's own name must match, or plain text
    // would bypass the embedded faces.
    bool isInterfaceFamily (const juce::String& name)
    {
        return name == juce::Font::getDefaultSansSerifFontName() || name == Theme::appFontFamily;
    }

    // "W5" and heavier weight styles count as bold, "W3" does not.
    bool isBoldRequest (const juce::Font& font)
    {
        // The comparison is on characters, so "W5" to "W9" pass. The length test must come first,
        // and it also keeps longer style names that merely start with W from matching; names such
        // as "Bold" are left to isBold().
        const auto style = font.getTypefaceStyle();
        return font.isBold() || (style.length() == 2 && style[0] == 'W' && style[1] >= '5');
    }

    // The steps add up rather than exclude each other: a pressed button under the mouse is
    // brightened by 0.1, then darkened by 0.14. Disabling scales the opacity last, so an opaque
    // colour ends at 0.44 and lets what lies behind show through.
    juce::Colour hoverAndPressTint (juce::Colour base, bool over, bool down, bool enabled)
    {
        if (over)
            base = base.brighter (0.1f);
        if (down)
            base = base.darker (0.14f);
        if (! enabled)
            base = base.withMultipliedAlpha (0.44f);
        return base;
    }

    // The icon as a white silhouette, thickened by drawing it at nine small offsets, then halved
    // step by step to title-bar size: one large downscale would sample too few pixels and lose
    // the thin strokes.
    juce::Image makeSilhouette (const juce::Image& icon)
    {
        auto source = icon.convertedToFormat (juce::Image::ARGB);
        {
            // White at each of the 256 opacities, as the image stores it: a pixel keeps its opacity.
            std::array<juce::PixelARGB, 256> whiteAt;
            // PixelARGB holds colour already multiplied by opacity, so half-transparent white is
            // stored with colour channels near 128, not 255. Writing 255 there would give broken
            // blending at soft edges. The counter is wider than a byte because an 8-bit one would
            // wrap round before reaching 256 and the loop would not end.
            for (size_t alpha = 0; alpha < whiteAt.size(); ++alpha)
                whiteAt[alpha] = juce::Colours::white.withAlpha ((juce::uint8) alpha).getPixelARGB();

            // Direct pixel access lasts as long as this object. The surrounding block ends it
            // before the image is drawn below.
            juce::Image::BitmapData pixels (source, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < source.getHeight(); ++y)
                for (int x = 0; x < source.getWidth(); ++x)
                {
                    // The cast is valid only for ARGB pixels, which the conversion above ensures.
                    // The opacity is read before set() overwrites the pixel, and serves directly
                    // as the table index.
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                    pixel->set (whiteAt[pixel->getAlpha()]);
                }
        }

        // Cleared to transparent, since the shifted copies are blended over each other and leave
        // parts of the image untouched.
        juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
        juce::Graphics g (result);
        // The offset grows with the icon: 256 pixels wide gives 4, so copies land at -4, 0 and 4
        // on both axes. An icon narrower than 55 pixels would give 0, and a step of 0 would keep
        // the loops below running for ever; hence the minimum of 1.
        const auto d = juce::jmax (1, source.getWidth() / 55);
        for (int dy = -d; dy <= d; dy += d)
            for (int dx = -d; dx <= d; dx += d)
                g.drawImageAt (source, dx, dy);

        // Both sides must exceed 48 to go on: 256 becomes 128, 64, then 32 and stops, while an
        // icon of 48 is left alone. A square icon that starts larger therefore ends between 24 and
        // 48 pixels, close to the size the title bar draws.
        while (result.getWidth() > 48 && result.getHeight() > 48)
            result = result.rescaled (result.getWidth() / 2, result.getHeight() / 2, juce::Graphics::highResamplingQuality);
        return result;
    }
}

// Each face is created once and held by a reference-counted pointer, so getTypefaceForFont hands
// out the same objects on each call. The fallback faces are requested straight from the system by
// family name, which avoids passing through getTypefaceForFont while the members are still being
// set.
JapaneseLookAndFeel::JapaneseLookAndFeel()
{
    // Symbols the embedded faces lack (such as the dingbats the assistant shows) come from the
    // installed DejaVu Sans.
    regularTypeface = new GlyphFallbackTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansJPRegular_otf,
                                                                                          (size_t) BinaryData::NotoSansJPRegular_otfSize),
                                                 juce::Typeface::createSystemTypefaceFor (juce::Font (kSymbolFamily, "Book", 12.0f)));
    // Pairs with the bold symbol face, so symbols inside bold text keep a similar weight.
    mediumTypeface = new GlyphFallbackTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansJPMedium_otf,
                                                                                         (size_t) BinaryData::NotoSansJPMedium_otfSize),
                                                juce::Typeface::createSystemTypefaceFor (juce::Font (kSymbolFamily, "Bold", 12.0f)));

    setDefaultSansSerifTypefaceName (Theme::appFontFamily);

    // These are defaults: a component that sets its own colour for an id wins when asked through
    // its findColour. The drawing methods below read several of them back, so a change here
    // reaches them without further edits.
    setColour (juce::TextButton::buttonColourId, Theme::field);
    setColour (juce::TextButton::buttonOnColourId, Theme::bgTabActive);
    setColour (juce::TextButton::textColourOffId, Theme::textBright);
    setColour (juce::TextButton::textColourOnId, Theme::textBright);
    setColour (juce::ComboBox::backgroundColourId, Theme::field);
    setColour (juce::ComboBox::outlineColourId, Theme::outlineSoft);
    setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    setColour (juce::PopupMenu::backgroundColourId, Theme::bgDarker);
    setColour (juce::PopupMenu::textColourId, Theme::textBright);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Theme::bgTabActive);
    setColour (juce::PopupMenu::highlightedTextColourId, Theme::textBright);
    setColour (juce::AlertWindow::backgroundColourId, Theme::bgDarker);
    setColour (juce::AlertWindow::textColourId, Theme::textBright);
    setColour (juce::AlertWindow::outlineColourId, Theme::outline);
    setColour (juce::ScrollBar::thumbColourId, Theme::accentDark);
    // The leading 0x40 is the opacity, about a quarter, so the selection tints the field's
    // background instead of hiding it.
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40aebfd0));
    setColour (juce::TextEditor::highlightedTextColourId, Theme::textBright);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::CaretComponent::caretColourId, Theme::textBright);
}

//==============================================================================
juce::Typeface::Ptr JapaneseLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // A font that names another family keeps it and is resolved by the framework. Only interface
    // text is redirected, and of its style nothing but bold or not bold decides the face.
    if (! isInterfaceFamily (font.getTypefaceName()))
        return LookAndFeel_V4::getTypefaceForFont (font);

    // The embedded faces render the interface in both languages (they cover Latin and Japanese);
    // the symbols they lack come from their fallback face.
    return isBoldRequest (font) ? mediumTypeface : regularTypeface;
}

//==============================================================================
void JapaneseLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool isMouseOver, bool isMouseDown)
{
    // Corner radii follow the shorter side, so the bar keeps its rounded shape at different
    // thicknesses and in both directions.
    const auto m = (float) juce::jmin (width, height);
    const juce::Rectangle<float> bar ((float) x, (float) y, (float) width, (float) height);

    g.setColour (Theme::bgDarkest.brighter (0.18f));
    g.fillRoundedRectangle (bar, 0.38f * m);
    g.setColour (Theme::outline.withAlpha (0.72f));
    g.drawRoundedRectangle (bar.reduced (0.5f), 0.38f * m, 1.0f);

    // Hovering or dragging widens the thumb by one pixel on each side, across the bar only; its
    // position and length along the bar stay as JUCE computed them. For a vertical bar 12 pixels
    // wide, the thumb grows from 8 pixels at x + 2 to 10 pixels at x + 1.
    const auto k = (isMouseOver || isMouseDown) ? 1.0f : 0.0f;
    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<float> ((float) x + 2.0f - k, (float) thumbStartPosition, (float) width - 4.0f + 2.0f * k, (float) thumbSize)
        : juce::Rectangle<float> ((float) thumbStartPosition, (float) y + 2.0f - k, (float) thumbSize, (float) height - 4.0f + 2.0f * k);

    g.setColour (Theme::accentLight.withAlpha (isMouseDown ? 1.0f : (isMouseOver ? 0.88f : 0.7f)));
    g.fillRoundedRectangle (thumb, 0.36f * m);
    g.setColour (juce::Colours::white.withAlpha (isMouseOver ? 0.52f : 0.28f));
    g.drawRoundedRectangle (thumb.reduced (0.5f), 0.36f * m, 1.0f);
}

//==============================================================================
void JapaneseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool over, bool down)
{
    const auto b = button.getLocalBounds().toFloat();
    // A button 3 pixels or less in either direction draws nothing, as the insets and corners below
    // need more room.
    if (b.getWidth() - 1.0f <= 2.0f || b.getHeight() - 1.0f <= 2.0f)
        return;

    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp and
    // inside the component.
    auto r = juce::Rectangle<float> (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, b.getHeight() - 1.0f);
    // Pressing lowers the top edge and leaves the bottom where it was. At a height of 30 the shape
    // runs from 0.5 to 29.5, and from 1.5 to 29.5 when pressed. Changing only y would push the
    // lower outline out of the component.
    if (down)
        r = r.withY (r.getY() + 1.0f).withHeight (r.getHeight() - 1.0f);

    const auto toggled = button.getToggleState();
    // The colour for the on state is looked up in this look-and-feel, so a buttonOnColourId set on
    // a single button has no effect here. The off state uses the colour JUCE passes in.
    const auto base = toggled ? findColour (juce::TextButton::buttonOnColourId) : backgroundColour;
    const auto fill = hoverAndPressTint (base, over, down, button.isEnabled());

    if (over || down)
    {
        g.setColour (Theme::accentLight.withAlpha (down ? 0.22f : 0.14f));
        // The ring lies half a pixel outside the shape, with radius 6 around the fill's 5 so the
        // curves stay parallel. It is painted before the fill, which then covers whatever reaches
        // inward.
        g.drawRoundedRectangle (r.expanded (0.5f), 6.0f, down ? 1.4f : 1.0f);
        if (! down)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (r.reduced (1.0f), 4.0f);
        }
    }

    g.setGradientFill (juce::ColourGradient::vertical (fill.brighter (0.045f), r.getY(), fill.darker (0.13f), r.getBottom()));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (juce::Colours::white.withAlpha (over ? 0.1f : 0.055f));
    // Rounds to a whole pixel below the top edge: 1 at rest and 2 when pressed, so the highlight
    // moves with the shape. Its ends are inset by the corner radius to stay off the curves.
    const auto highlightY = std::floor (r.getY()) + 1.0f;
    g.drawLine (r.getX() + 5.0f, highlightY, r.getRight() - 5.0f, highlightY, 1.0f);

    g.setColour ((over || toggled) ? Theme::accent.withAlpha (0.4f) : juce::Colours::white.withAlpha (0.075f));
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

juce::Font JapaneseLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size is 38 percent of the height, held between 12 and 15: a height of 30 gives 11.4 and
    // so 12, 34 gives 12.92, and 40 gives 15.2 and so 15.
    return Theme::fontOptions (juce::jlimit (12.0f, 15.0f, 0.38f * (float) buttonHeight), 1);
}

//==============================================================================
void JapaneseLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                        const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto r = alert.getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (Theme::bgPanel);
    g.fillRoundedRectangle (r, 10.0f);

    g.setColour (juce::Colours::white.withAlpha (0.045f));
    // Inset by the corner radius of 10, so the highlight covers only the straight part of the top
    // edge.
    g.drawLine (r.getX() + 10.0f, 2.0f, r.getRight() - 10.0f, 2.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The layout arrives already wrapped for textArea; here it is only painted, in the colour set
    // just before where its text has none of its own.
    textLayout.draw (g, textArea.toFloat());
}

int JapaneseLookAndFeel::getAlertWindowButtonHeight()     { return 34; }
juce::Font JapaneseLookAndFeel::getAlertWindowTitleFont()   { return Theme::fontOptions (17.0f, 1); }
juce::Font JapaneseLookAndFeel::getAlertWindowMessageFont() { return Theme::fontOptions (14.5f, 0); }
juce::Font JapaneseLookAndFeel::getAlertWindowFont()        { return Theme::fontOptions (14.0f, 0); }

//==============================================================================
void JapaneseLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A component property lets a single editor opt out of the hover, focus and outline effects;
    // an editor without it counts as not flat. drawTextEditorOutline tests the same name, so the
    // two must change together.
    const bool flat = (bool) editor.getProperties().getWithDefault ("flatPromptEditor", false);
    // Passing true includes child components. The editor's text lies in children that cover it, so
    // the mouse would otherwise seem to leave while over the text.
    const bool hovered = editor.isMouseOver (true);
    const bool focused = editor.hasKeyboardFocus (true);

    auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    // A flat editor keeps its background colour exactly as set, even while disabled.
    if (! flat)
        colour = hoverAndPressTint (colour, hovered, false, editor.isEnabled());

    g.setColour (colour);
    g.fillRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 5.0f);

    if (! flat && (focused || hovered))
    {
        // Focus takes precedence over hover, so a focused field looks the same with or without the
        // mouse over it.
        g.setColour (Theme::accentLight.withAlpha (focused ? 0.1f : 0.055f));
        g.fillRoundedRectangle (1.5f, 1.5f, (float) width - 3.0f, (float) height - 3.0f, 4.0f);
    }
}

// JUCE calls this separately from the background, after the editor's children are painted, so the
// outline ends up above the text area. The rectangle and radius repeat those of the background
// fill; if they differed, the fill would show past the line or leave a gap.
void JapaneseLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if ((bool) editor.getProperties().getWithDefault ("flatPromptEditor", false))
        return;

    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    if (editor.hasKeyboardFocus (true))
    {
        g.setColour (Theme::accentLight.withAlpha (0.58f));
        g.drawRoundedRectangle (r, 5.0f, 1.4f);
    }
    else
    {
        g.setColour (editor.isMouseOver (true) ? Theme::accentLight.withAlpha (0.34f) : Theme::outlineSoft);
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }
}

//==============================================================================
void JapaneseLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The frame is drawn after the fill, which covers the whole menu and would otherwise hide it.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (0xff343439));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font JapaneseLookAndFeel::getPopupMenuFont()
{
    return Theme::fontOptions (16.0f, 0);
}

void JapaneseLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                     int& idealWidth, int& idealHeight)
{
    // The framework's result comes first because the width is only adjusted from it. The height of
    // an ordinary item is replaced, so standardMenuItemHeight has no influence on it.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    if (isSeparator)
    {
        // Separators keep the framework's width and get at least 10 pixels of height.
        idealHeight = juce::jmax (idealHeight, 10);
        return;
    }
    // The minimum of 34 holds until the font's height passes 20, since 20 + 14 = 34; a taller font
    // then enlarges the row instead of being cramped.
    idealHeight = juce::jmax (34, (int) std::ceil (getPopupMenuFont().getHeight() + 14.0f));
    idealWidth += 18;
}

//==============================================================================
void JapaneseLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool down,
                                        int, int, int, int, juce::ComboBox& box)
{
    const bool over = box.isMouseOver (true);
    const auto fill = hoverAndPressTint (box.findColour (juce::ComboBox::backgroundColourId), over, down, box.isEnabled());

    // As with buttons, pressing moves only the top edge: a box 30 high runs from 0.5 to 29.5, or
    // from 1.5 to 29.5 while pressed.
    auto r = down ? juce::Rectangle<float> (0.5f, 1.5f, (float) width - 1.0f, (float) height - 2.0f)
                  : juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);

    if (down || over)
    {
        g.setColour (Theme::accentLight.withAlpha (down ? 0.22f : 0.14f));
        g.drawRoundedRectangle (r.expanded (0.5f), 6.0f, down ? 1.4f : 1.0f);
        if (! down)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (r.reduced (1.0f), 4.0f);
        }
    }

    // Painted after the ring and before the outline and arrow, which must stay on top of it.
    g.setColour (fill);
    g.fillRoundedRectangle (r, 5.0f);

    // Keyboard focus brightens the outline as hovering does, but only hovering makes it thicker.
    g.setColour ((over || box.hasKeyboardFocus (true)) ? Theme::accentLight.withAlpha (0.42f)
                                                        : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, over ? 1.25f : 1.0f);

    // The arrow is placed from the box's right edge, not from the button area JUCE passes in, and
    // takes up the strip from 21 to 11 pixels before that edge. Because cy comes from r, it drops
    // half a pixel when pressed.
    const auto cx = r.getRight() - 16.0f;
    const auto cy = r.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (cx - 5.0f, cy - 2.0f);
    chevron.lineTo (cx, cy + 3.0f);
    chevron.lineTo (cx + 5.0f, cy - 2.0f);
    g.setColour ((over || down) ? Theme::textBright : Theme::textPrimary);
    g.strokePath (chevron, juce::PathStrokeType (1.6f));
}

juce::Font JapaneseLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::fontOptions (13.0f, 0);
}

//==============================================================================
void JapaneseLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width, int height,
                                                      int, int, const juce::Image* icon, bool)
{
    g.fillAll (juce::Colour (0xff0f0f10));
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (0, height - 1, width, 1);

    // Left edge of the title when there is no icon; the icon branch replaces it.
    int textX = 14;
    if (icon != nullptr && icon->isValid())
    {
        // Built once from the first valid icon and kept, also if a window later gets another one.
        if (! titleBarIcon.isValid())
            titleBarIcon = makeSilhouette (*icon);

        // The side follows the bar's height up to 36, less 12 for margins. A bar 32 high gives an
        // icon of 20 pixels, from x = 12 to 32, and a title at 40. The gap between icon and title
        // is 8 at any height, because the icon's right edge equals the capped height.
        const auto s = juce::jmin (height, 36) - 12;
        // Images are drawn with the current colour's opacity, which the separator line above left
        // at 0.05. Without this reset the icon would be nearly invisible.
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Centred placement keeps the proportions of an icon that is not square.
        g.drawImage (titleBarIcon, juce::Rectangle<float> (12.0f, (float) ((height - s) / 2), (float) s, (float) s),
                     juce::RectanglePlacement::centred);
        textX = juce::jmin (height, 36) + 8;
    }

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (13.0f, 0));
    // The final argument shortens a name too long for its space with an ellipsis.
    g.drawText (window.getName(), textX, 0, width - textX - 150, height, juce::Justification::centredLeft, true);
}

juce::Button* JapaneseLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The caller takes ownership; DocumentWindow deletes its title-bar buttons itself.
    return new TitleBarButton (buttonType);
}

juce::String JapaneseLookAndFeel::fileTimeText (juce::Time time)
{
    // The language is asked on each call, so no text in an earlier form is kept here.
    return time.formatted (L10n::isJapanese() ? "%Y/%m/%d %H:%M" : "%d %b '%y %H:%M");
}

void JapaneseLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file, const juce::String& filename,
                                              juce::Image* icon, const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                              bool isDirectory, bool isItemSelected, int itemIndex, juce::DirectoryContentsDisplayComponent& list)
{
    // The framework writes the date in English month names whatever the language.
    const auto shownTime = fileTimeDescription.isNotEmpty() ? fileTimeText (file.getLastModificationTime()) : fileTimeDescription;
    // An empty date text stays empty, so a row the framework shows without a date remains so.
    // Otherwise the time is read from the file itself, because the text passed in is already
    // formatted; painting a row therefore queries the file system.
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, fileSizeDescription, shownTime,
                                        isDirectory, isItemSelected, itemIndex, list);
}

void JapaneseLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                      juce::DirectoryContentsDisplayComponent* fileList,
                                                      juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                      juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // Must run first: the code below corrects the bounds this sets. It also relies on the path box
    // and the name field both being present, as it uses them without a test.
    LookAndFeel_V4::layoutFileBrowserComponent (browser, fileList, preview, currentPathBox, filenameBox, goUpButton);

    // The framework leaves the name field's label a fixed width, too narrow for a translated
    // label ("ファイル:"): the label takes the width of its text, which the field's left edge caps.
    const auto left = currentPathBox->getX();
    // The label is not among the arguments, so it is found among the browser's children as the one
    // attached to the name field.
    for (auto* child : browser.getChildren())
    {
        auto* label = dynamic_cast<juce::Label*> (child);
        if (label == nullptr || label->getAttachedComponent() != filenameBox)
            continue;
        const auto needed = (int) std::ceil (getLabelFont (*label).getStringWidthFloat (label->getText())) + 1;
        // The field only ever moves right. With the path box at 8, a field at 58 and a label
        // needing 70, it moves to 78; a label needing 40 leaves it at 58.
        const auto fieldX = std::max (filenameBox->getX(), left + needed);
        // withLeft keeps the right edge, so the field gets narrower rather than running into what
        // follows it. The attached label follows the field's new position by itself.
        filenameBox->setBounds (filenameBox->getBounds().withLeft (fieldX));
    }
}

void JapaneseLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                         int titleBarW, int titleBarH,
                                                         juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                         juce::Button* closeButton, bool)
{
    auto right = titleBarX + titleBarW;
    // Works from the right edge inwards, so the order of this list is the order on screen read
    // backwards. In a bar 600 wide starting at 0, close lands at 542, maximise at 484 and minimise
    // at 426. A button the window lacks is skipped without using up a place, and the request to
    // put buttons on the left is ignored.
    for (auto* button : { closeButton, maximiseButton, minimiseButton })
    {
        if (button == nullptr)
            continue;
        right -= kTitleBarButtonWidth;
        button->setBounds (right, titleBarY, kTitleBarButtonWidth, titleBarH);
    }
}

//==============================================================================
JapaneseLookAndFeel::TitleBarButton::TitleBarButton (int buttonType)
    : juce::Button ("titlebar"), type (buttonType)
{
}

// The background is filled only while the mouse is involved; at rest the title bar's own painting
// shows through. The glyph is then built around the centre as one path and stroked once, so the
// shapes share the same thickness.
void JapaneseLookAndFeel::TitleBarButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool isClose = type == juce::DocumentWindow::closeButton;
    if (highlighted || down)
    {
        const auto alpha = highlighted && ! down ? 1.0f : 0.85f;
        // Only the close button turns red, and its glyph goes white on hover to stand out against
        // it. Pressing weakens either fill slightly, which separates it from hovering.
        g.fillAll (isClose ? juce::Colour (0xffe0402a).withAlpha (alpha)
                           : juce::Colours::white.withAlpha (highlighted && ! down ? 0.085f : 0.05f));
    }

    g.setColour (! highlighted ? Theme::textSecondary : (isClose ? juce::Colours::white : Theme::textBright));
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto cx = centre.x, cy = centre.y;
    const auto h = kCloseGlyphHalf;
    const juce::PathStrokeType stroke (1.2f);

    juce::Path glyph;
    if (type == juce::DocumentWindow::minimiseButton)
    {
        glyph.startNewSubPath (cx - h, cy);
        glyph.lineTo (cx + h, cy);
    }
    else if (type == juce::DocumentWindow::maximiseButton)
    {
        // The window's state is read at each paint, so the glyph changes with the next repaint
        // after maximising. If the top-level component is not a resizable window, the plain box is
        // drawn.
        auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
        if (window != nullptr && window->isFullScreen())
        {
            // Two overlapping windows: a full box in front, and behind it, 2 pixels right and up,
            // only the top and right edges that would be visible.
            glyph.addRoundedRectangle (cx - h, cy - 2.4f, 8.8f, 8.8f, 1.5f);
            glyph.startNewSubPath (cx - 3.4f, cy - 4.4f);
            glyph.lineTo (cx + h, cy - 4.4f);
            glyph.lineTo (cx + h, cy + 2.4f);
        }
        else
        {
            glyph.addRoundedRectangle (cx - h, cy - h, 2.0f * h, 2.0f * h, 1.5f);
        }
    }
    else
    {
        // The cross is the fallback for any type other than minimise and maximise, not just for
        // close.
        glyph.startNewSubPath (cx - h, cy - h);
        glyph.lineTo (cx + h, cy + h);
        glyph.startNewSubPath (cx + h, cy - h);
        glyph.lineTo (cx - h, cy + h);
    }
    g.strokePath (glyph, stroke);
}
