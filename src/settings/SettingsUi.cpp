/*
 * Paints the settings dialog's controls and supplies the fonts and colours of its labels, text
 * fields and panels. The look-and-feel's constructor fills a colour table; JUCE then calls the
 * measuring and drawing methods back, and these combine that table, the palette constants and
 * Theme. stateColour and drawHoverGlow hold the hover, press and disabled effects that several
 * controls share. Measuring and painting must agree, since tab widths and menu item heights are
 * derived from the fonts the controls are drawn in. The drawing methods keep no state between
 * calls, so each repaint works from its arguments and the component alone.
 */
#include "settings/SettingsUi.h"

#include "app/foundation/Theme.h"

namespace SettingsUi
{
    // The palette entries are copies of Theme values made when these constants are initialised,
    // and several share one source: controlAccent, tabActiveBorder and selectedRow are all
    // Theme::accent.
    const juce::Colour primaryButton   = Theme::buttonPrimaryBg;
    const juce::Colour secondaryButton = Theme::buttonSecondaryBg;
    const juce::Colour controlAccent   = Theme::accent;
    const juce::Colour accentLink      = Theme::textSecondary;
    const juce::Colour instBadge       = Theme::outlineSoft;
    const juce::Colour fxBadge         = Theme::outline;
    // Also the background of the highlighted popup menu item, so a change here shows in menus as
    // well as in tabs.
    const juce::Colour tabActiveFill   = Theme::bgSection;
    // Besides the front tab's border, this colours the hover glow, the focus wash and the hover
    // outlines of buttons, toggles, fields and combo boxes.
    const juce::Colour tabActiveBorder = Theme::accent;
    const juce::Colour selectedRow     = Theme::accent;
}

namespace
{
    // Shared by text fields, toggles, combo boxes, menus, labels and the front tab. Horizontal tab
    // widths are measured with it too, so raising it widens those tabs.
    constexpr float kControlFontHeight = 18.0f;
    // Length along the bar, which for a vertical bar is the height of each tab.
    constexpr int kVerticalTabLength = 52;

    // The second argument of fontOptions is the JUCE style flag: 0 is plain and 1 is bold.
    juce::Font regular (float height) { return Theme::fontOptions (height, 0); }
    juce::Font bold (float height)    { return Theme::fontOptions (height, 1); }

    /** The glow around a pressed or hovered control, and the sheen of a hovered one. */
    void drawHoverGlow (juce::Graphics& g, juce::Rectangle<float> r, bool highlighted, bool down)
    {
        // A control at rest gets no glow, so callers can call this unconditionally.
        if (! highlighted && ! down)
            return;

        g.setColour (SettingsUi::tabActiveBorder.withAlpha (down ? 0.22f : 0.14f));
        // Growing by 1 and shrinking by 0.5 puts the line's centre half a pixel outside r on each
        // side, so part of the glow stays visible around an opaque fill painted over r afterwards.
        g.drawRoundedRectangle (r.expanded (1.0f).reduced (0.5f), 7.0f, down ? 1.4f : 1.0f);
        if (highlighted && ! down)
        {
            g.setColour (juce::Colours::white.withAlpha (0.055f));
            g.fillRoundedRectangle (r.reduced (1.0f), 5.0f);
        }
    }

    bool mouseIsOverOrInside (juce::Component& c)
    {
        // True includes child components. A text editor or combo box has children covering much of
        // its area, and without the flag the hover look would drop out whenever the mouse was over
        // one of them.
        return c.isMouseOver (true);
    }

    bool hasFocusInside (juce::Component& c)
    {
        // Counts focus held by a child as well as by the component itself.
        return c.hasKeyboardFocus (true);
    }
}

// The effects stack in a fixed order, so a control pressed under the mouse is first brightened and
// then darkened. Disabling multiplies the alpha instead of replacing it: an opaque base ends at
// 0.44, a half-transparent one at 0.22, and a fully transparent one stays invisible.
juce::Colour SettingsUi::stateColour (juce::Colour base, bool highlighted, bool down, bool enabled)
{
    if (highlighted)
        base = base.brighter (0.1f);
    if (down)
        base = base.darker (0.14f);
    if (! enabled)
        base = base.withMultipliedAlpha (0.44f);
    return base;
}

//==============================================================================
SettingsUi::SettingsLookAndFeel::SettingsLookAndFeel()
{
    // The family resolves through the program's typeface rule to the embedded faces.
    setDefaultSansSerifTypefaceName (Theme::appFontFamily);

    // These are defaults for components using this look-and-feel. A colour set on a component
    // itself wins over them in findColour, which is how styleLabel gives single labels another
    // text colour.
    setColour (juce::Label::textColourId, Theme::textPrimary);
    setColour (juce::TextButton::buttonColourId, secondaryButton);
    setColour (juce::TextButton::textColourOffId, Theme::textBright);
    // drawComboBox reads the background and outline back through findColour, so one combo box can
    // override them.
    setColour (juce::ComboBox::backgroundColourId, Theme::field);
    setColour (juce::ComboBox::outlineColourId, Theme::outlineSoft);
    setColour (juce::ComboBox::textColourId, Theme::textBright);
    setColour (juce::PopupMenu::backgroundColourId, Theme::bgDarker);
    setColour (juce::PopupMenu::textColourId, Theme::textBright);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, tabActiveFill);
    setColour (juce::PopupMenu::highlightedTextColourId, Theme::textBright);
    setColour (juce::TabbedButtonBar::tabTextColourId, Theme::textPrimary);
    setColour (juce::TabbedButtonBar::frontTextColourId, Theme::textBright);
    setColour (juce::TabbedButtonBar::tabOutlineColourId, Theme::outlineSoft);
    setColour (juce::TabbedButtonBar::frontOutlineColourId, tabActiveBorder);
    setColour (juce::ScrollBar::thumbColourId, controlAccent);
    setColour (juce::GroupComponent::textColourId, Theme::textPrimary);
    setColour (juce::GroupComponent::outlineColourId, Theme::outlineSoft);
}

SettingsUi::SettingsLookAndFeel::~SettingsLookAndFeel() = default;

// The track fills the whole bar, while the thumb is inset 2 pixels on each long side and keeps the
// start and size JUCE passes along the bar. A vertical bar 12 wide gets a track radius of 4.56 and
// a thumb 8 wide. The thumb is drawn in controlAccent and does not consult the bar's own thumb
// colour.
void SettingsUi::SettingsLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                                     bool isMouseOver, bool isMouseDown)
{
    const auto shortSide = (float) juce::jmin (width, height);
    g.setColour (Theme::bgDarkest.brighter (0.2f));
    g.fillRoundedRectangle ((float) x, (float) y, (float) width, (float) height, 0.38f * shortSide);

    // Pressed is tested before hover, because the mouse is usually over the thumb while it is
    // dragged.
    g.setColour (controlAccent.withAlpha (isMouseDown ? 0.95f : (isMouseOver ? 0.82f : 0.68f)));
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<float> ((float) x + 2.0f, (float) thumbStartPosition, (float) width - 4.0f, (float) thumbSize)
                           : juce::Rectangle<float> ((float) thumbStartPosition, (float) y + 2.0f, (float) thumbSize, (float) height - 4.0f);
    g.fillRoundedRectangle (thumb, 0.36f * shortSide);
}

void SettingsUi::SettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                            const juce::Colour& backgroundColour,
                                                            bool highlighted, bool down)
{
    // Half a pixel is taken off each side, so a button 3 pixels high leaves a height of 2 and is
    // skipped by the test below.
    auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    if (r.getWidth() <= 2.0f || r.getHeight() <= 2.0f)
        return;
    // Only the top edge moves down; the bottom stays put, so the pressed button looks one pixel
    // shorter.
    if (down)
        r.removeFromTop (1.0f);

    // backgroundColour arrives already chosen for the button by JUCE; only the state effects are
    // added here.
    const auto fill = stateColour (backgroundColour, highlighted, down, button.isEnabled());
    drawHoverGlow (g, r, highlighted, down);

    // Painted after the glow and sheen, so they show only through a translucent fill.
    g.setColour (fill);
    g.fillRoundedRectangle (r, 6.0f);

    if (highlighted)
    {
        g.setColour (tabActiveBorder.withAlpha (0.55f));
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.25f);
    }
    else
    {
        g.setColour (Theme::outlineSoft);
        // The stroke is centred on its path, so moving the path in by half the line width puts the
        // outer edge of this outline on the edge of the fill.
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
    }
}

juce::Font SettingsUi::SettingsLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 30 high would get 12.6 and is lifted to 16, one 40 high gets 16.8, and one 50 high
    // would get 21 and is held at 18.
    return bold (juce::jlimit (16.0f, 18.0f, 0.42f * (float) buttonHeight));
}

void SettingsUi::SettingsLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                        bool highlighted, bool down)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // The box is centred in a left column of up to 26 pixels and the text starts 8 after it. With
    // a full column the box spans 3 to 23 and the text begins at 34.
    const auto column = (float) juce::jmin (width, 26);
    // The outline, tick and text do not pass through stateColour, so they need their own fading
    // when the button is disabled. The box fill gets both factors.
    const auto fade = button.isEnabled() ? 1.0f : 0.45f;

    const juce::Rectangle<float> box ((column - 20.0f) * 0.5f, ((float) height - 20.0f) * 0.5f, 20.0f, 20.0f);
    g.setColour (stateColour (Theme::field, highlighted, down, button.isEnabled()).withMultipliedAlpha (fade));
    g.fillRoundedRectangle (box, 4.0f);

    g.setColour ((highlighted ? tabActiveBorder : Theme::outlineSoft).withMultipliedAlpha (fade));
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, 19.0f, 19.0f, 4.0f, 1.1f);

    if (button.getToggleState())
    {
        // The tick's points are offsets inside the 20-pixel box: down from (4, 10) to (9, 15),
        // then up to (16, 5).
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 4.0f, box.getY() + 10.0f);
        tick.lineTo (box.getX() + 9.0f, box.getY() + 15.0f);
        tick.lineTo (box.getX() + 16.0f, box.getY() + 5.0f);
        g.setColour (Theme::accentLight.withMultipliedAlpha (fade));
        g.strokePath (tick, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour ((button.getToggleState() ? Theme::textBright : Theme::textPrimary).withMultipliedAlpha (fade));
    g.setFont (regular (kControlFontHeight));
    const auto textX = (int) column + 8;
    // The width is held at zero or more, since a toggle narrower than its text offset would
    // otherwise ask for a negative one.
    g.drawFittedText (button.getButtonText(), textX, 0, juce::jmax (width - textX, 0), height,
                      juce::Justification::centredLeft, 1);
}

// JUCE paints a text editor in two passes: this background before the text, and
// drawTextEditorOutline over it afterwards. The colour follows the hover and disabled steps of
// stateColour; a text field has no pressed look.
void SettingsUi::SettingsLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    const auto over = mouseIsOverOrInside (editor);
    auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    if (over)
        colour = colour.brighter (0.1f);
    if (! editor.isEnabled())
        colour = colour.withMultipliedAlpha (0.44f);
    g.setColour (colour);
    g.fillRoundedRectangle (r, 6.0f);

    const auto focused = hasFocusInside (editor);
    if (over || focused)
    {
        // A thin accent wash over the fill. Focus takes precedence, so a focused field keeps the
        // stronger tint whether or not the mouse is over it.
        g.setColour (tabActiveBorder.withAlpha (focused ? 0.12f : 0.06f));
        g.fillRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (width - 3, 0), (float) juce::jmax (height - 3, 0), 5.0f);
    }
}

void SettingsUi::SettingsLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    // Focus is tested before hover, so moving the mouse over the focused field leaves its outline
    // unchanged.
    if (hasFocusInside (editor))
    {
        g.setColour (tabActiveBorder.withAlpha (0.72f));
        g.drawRoundedRectangle (r, 6.0f, 1.5f);
    }
    else
    {
        g.setColour (mouseIsOverOrInside (editor) ? tabActiveBorder.withAlpha (0.4f) : Theme::outlineSoft);
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }
}

// getIdealPopupMenuItemSize measures this font, so a larger one can also make the menu items
// taller.
juce::Font SettingsUi::SettingsLookAndFeel::getPopupMenuFont()
{
    return regular (kControlFontHeight);
}

void SettingsUi::SettingsLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                                 int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // The base class must run first: it fills in both sizes, which are then adjusted.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    if (isSeparator)
    {
        // Separators return here, before the 36-pixel minimum that would turn them into
        // full-height rows.
        idealHeight = juce::jmax (idealHeight, 10);
        return;
    }
    // Replaces the base height. An 18-high font gives 18 + 14 = 32, which is raised to 36; the
    // font only starts to decide once it is higher than 22.
    idealHeight = juce::jmax ((int) std::ceil (getPopupMenuFont().getHeight() + 14.0f), 36);
    idealWidth += 18;
}

// The button rectangle JUCE passes is ignored: the whole box is one surface and the arrow is
// placed from its right edge.
void SettingsUi::SettingsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                                    int, int, int, int, juce::ComboBox& box)
{
    const auto hover = mouseIsOverOrInside (box);
    const auto colour = stateColour (box.findColour (juce::ComboBox::backgroundColourId), hover, isButtonDown, box.isEnabled());
    // While pressed, the top moves from 0.5 to 1.5 but the bottom stays at height - 0.5, matching
    // the press effect of the buttons.
    const auto r = isButtonDown ? juce::Rectangle<float> (0.5f, 1.5f, (float) width - 1.0f, (float) juce::jmax (height - 2, 0))
                                : juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);

    drawHoverGlow (g, r, hover, isButtonDown);
    g.setColour (colour);
    g.fillRoundedRectangle (r, 6.0f);

    // False restricts the test to the box itself, so focus inside a child, such as the text label
    // while it is edited, does not light the outline.
    g.setColour (hover || box.hasKeyboardFocus (false) ? tabActiveBorder.withAlpha (0.55f)
                                                       : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, hover ? 1.25f : 1.0f);

    // The arrow is placed relative to r, so it follows a press: in a box 40 high its centre goes
    // from 20 to 20.5.
    const auto ax = r.getRight() - 18.0f;
    const auto cy = r.getCentreY();
    juce::Path arrow;
    arrow.startNewSubPath (ax - 5.0f, cy - 2.0f);
    arrow.lineTo (ax, cy + 3.0f);
    arrow.lineTo (ax + 5.0f, cy - 2.0f);
    g.setColour (hover || isButtonDown ? Theme::textBright : Theme::textPrimary);
    g.strokePath (arrow, juce::PathStrokeType (1.8f));
}

// A combo box shows its text through a child label, so this font and the one from getLabelFont
// should stay the same.
juce::Font SettingsUi::SettingsLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return regular (kControlFontHeight);
}

juce::Font SettingsUi::SettingsLookAndFeel::getLabelFont (juce::Label&)
{
    return regular (kControlFontHeight);
}

int SettingsUi::SettingsLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    if (button.getTabbedButtonBar().isVertical())
        return kVerticalTabLength;
    // Measured in bold, the front tab's font, so a tab has room for its text in either state and
    // keeps its width when selected. Text 70 wide gives 118.
    return juce::roundToInt (bold (kControlFontHeight).getStringWidthFloat (button.getButtonText()) + 48.0f);
}

void SettingsUi::SettingsLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto front = button.isFrontTab();
    const auto vertical = button.getTabbedButtonBar().isVertical();
    const auto a = button.getActiveArea().toFloat();

    // A vertical tab becomes an inset tile: 52 along the bar less 4 at each end leaves 44. The
    // jmax calls keep very small tabs from getting negative sizes.
    auto r = vertical ? juce::Rectangle<float> (a.getX() + 8.0f, a.getY() + 4.0f, juce::jmax (a.getWidth() - 16.0f, 0.0f),
                                                juce::jmax (a.getHeight() - 8.0f, 0.0f))
                      : juce::Rectangle<float> (a.getX() + 1.0f, a.getY() + 2.0f, juce::jmax (a.getWidth() - 2.0f, 0.0f),
                                                juce::jmax (a.getHeight() - 4.0f, 0.0f));
    if (isMouseDown)
        r.translate (0.0f, 1.0f);
    const auto radius = vertical ? 8.0f : 6.0f;

    // Vertical tabs that are not in front have no fill at rest, so the bar's background shows
    // through. Hover gives them a real one.
    auto fill = front ? tabActiveFill : (vertical ? juce::Colours::transparentBlack : Theme::bgTab);
    if (isMouseOver && ! front)
        fill = Theme::bgTab.brighter (vertical ? 0.1f : 0.08f);
    // darker keeps the alpha, so a transparent fill stays transparent and is still skipped below.
    if (isMouseDown)
        fill = fill.darker (0.1f);
    if (! fill.isTransparent())
    {
        g.setColour (fill);
        g.fillRoundedRectangle (r, radius);
    }

    if (front)
    {
        // A light accent tint over the fill; its radius is one less because the rectangle is one
        // pixel further in.
        g.setColour (controlAccent.withAlpha (0.16f));
        g.fillRoundedRectangle (r.reduced (1.0f), radius - 1.0f);
        if (vertical)
        {
            g.setColour (Theme::accentLight);
            // The marker stops 10 short of the tile at both ends, so a tile 44 high gets a stripe
            // of 24.
            g.fillRoundedRectangle (r.getX() + 2.0f, r.getY() + 10.0f, 3.0f, r.getHeight() - 20.0f, 1.5f);
        }
        else
        {
            g.setColour (tabActiveBorder.withAlpha (0.72f));
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.4f);
        }
    }
    else if (! vertical)
    {
        g.setColour (Theme::outlineSoft);
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
    }

    // Taken from r after the press offset, so the text moves down with the tab.
    auto textArea = r.toNearestInt();
    if (vertical)
        textArea = textArea.withTrimmedLeft (juce::jmin (18, textArea.getWidth()));
    g.setColour (front ? Theme::textBright : Theme::textPrimary);
    g.setFont (front ? bold (kControlFontHeight) : regular (17.0f));
    g.drawFittedText (button.getButtonText(), textArea, vertical ? juce::Justification::centredLeft : juce::Justification::centred, 1);
}

//==============================================================================
namespace
{
    // The colour is stored on the label itself and so takes precedence over the look-and-feel's
    // default text colour.
    void styleLabel (juce::Label& label, juce::Font font, juce::Colour colour)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
    }
}

void SettingsUi::stylePageTitle (juce::Label& label)    { styleLabel (label, bold (26.0f), Theme::textBright); }
void SettingsUi::styleHintLabel (juce::Label& label)    { styleLabel (label, regular (17.0f), Theme::textSecondary); }
void SettingsUi::styleStatusLabel (juce::Label& label)  { styleLabel (label, regular (17.0f), Theme::textSecondary); }
void SettingsUi::styleSectionLabel (juce::Label& label) { styleLabel (label, bold (17.0f), Theme::textBright); }
void SettingsUi::styleFieldLabel (juce::Label& label)   { styleLabel (label, regular (18.0f), Theme::textPrimary); }

void SettingsUi::styleTextEditor (juce::TextEditor& editor, const juce::String& placeholder)
{
    // In JUCE the font and text colour apply to text inserted afterwards, so style the editor
    // before filling it.
    editor.setFont (regular (kControlFontHeight));
    // fillTextEditorBackground reads this colour back from the editor and adds the hover and
    // disabled effects.
    editor.setColour (juce::TextEditor::backgroundColourId, Theme::field);
    editor.setColour (juce::TextEditor::textColourId, Theme::textBright);
    editor.setColour (juce::TextEditor::outlineColourId, Theme::outlineSoft);
    // Escape (and Return where the field has no use for it) goes on to the dialog, which closes.
    editor.setEscapeAndReturnKeysConsumed (false);
    // A one-line field's text sits in the middle of its box, however tall the box is.
    if (! editor.isMultiLine())
        editor.setJustification (juce::Justification::centredLeft);
    // An empty placeholder leaves any hint set earlier in place.
    if (placeholder.isNotEmpty())
        editor.setTextToShowWhenEmpty (placeholder, Theme::textTertiary);
}

void SettingsUi::drawSettingsPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent)
{
    const auto full = area.toFloat();
    // Half a pixel in on each side, with sizes held at zero or more so an empty area gives no
    // negative rectangle.
    const auto r = juce::Rectangle<float> (full.getX() + 0.5f, full.getY() + 0.5f, juce::jmax (full.getWidth() - 1.0f, 0.0f),
                                           juce::jmax (full.getHeight() - 1.0f, 0.0f));
    g.setColour (Theme::bgPanel);
    g.fillRoundedRectangle (r, 7.0f);

    g.setColour (juce::Colours::white.withAlpha (0.045f));
    // Starts and ends 8 pixels in, just clear of the corners, whose radius is 7.
    g.drawHorizontalLine (area.getY() + 1, (float) area.getX() + 8.0f, (float) area.getRight() - 8.0f);

    g.setColour (Theme::outlineSoft);
    g.drawRoundedRectangle (r, 7.0f, 1.0f);

    // This test is needed because withAlpha replaces the alpha: a transparent accent would
    // otherwise come out as a stripe at 0.9.
    if (! accent.isTransparent())
    {
        g.setColour (accent.withAlpha (0.9f));
        // The stripe leaves out the 7-pixel corners at both ends. A panel 100 high has r 99 high
        // and a stripe of 85.
        g.fillRoundedRectangle (r.getX() + 1.5f, r.getY() + 7.0f, 3.0f, r.getHeight() - 14.0f, 1.5f);
    }
}
