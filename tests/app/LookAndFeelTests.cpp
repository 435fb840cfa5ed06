/*
 * Checks what the program's look-and-feel hands to the framework: faces, font sizes, title bar
 * layout, button painting, date text and the renderer for windows. LookAndFeelTest installs one
 * JapaneseLookAndFeel as the process-wide default, so fonts resolved without naming it go through
 * it too, and takes it out again after each test. Drawing is checked by painting into images in
 * memory and reading pixels back through isPainted and firstBrightColumn. The interface language
 * is also shared state, held in a setting with a cache over it, so tests that change it must
 * refresh or restore both. The button cursor test stands apart and needs no fixture.
 */
#include "app/ButtonCursorInstaller.h"
#include "app/JapaneseLookAndFeel.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

namespace
{
    // Installs the look-and-feel as the default, as start-up does, for the length of a test.
    class LookAndFeelTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The cache is cleared after the new default is in place, so faces found under the
            // former look-and-feel are looked up again through this one.
            juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
            juce::Typeface::clearTypefaceCache();
        }

        void TearDown() override
        {
            // Runs before the lookAndFeel member is destroyed, so the framework is not left with a
            // default that points to a dead object. Clearing the cache then drops the faces it
            // supplied.
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
            juce::Typeface::clearTypefaceCache();
            // Undoes the language choice for later tests. The setting is removed first, so that
            // the refresh reads the state without it.
            SettingsFile (0).removeValue ("ui.language");
            L10n::refreshLanguageCache();
        }

        JapaneseLookAndFeel lookAndFeel;
    };

    // True as soon as one pixel is not fully transparent, so the image must start out cleared.
    bool isPainted (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    return true;
        return false;
    }

    // The leftmost column in [from, to) holding a pixel brighter than `level`, or -1.
    int firstBrightColumn (const juce::Image& image, int from, int to, float level)
    {
        // Columns form the outer loop, so the first hit is the leftmost one whatever its row. The
        // comparison is strict, and an empty range gives -1.
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > level)
                    return x;
        return -1;
    }

    // Builds an enter event by hand, with the given component as both its target and its origin,
    // no button held and no clicks, so no real pointer has to move.
    juce::MouseEvent mouseEnterEvent (juce::Component& component)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, {}, now, 0, false);
    }
}

TEST_F (LookAndFeelTest, InterfaceTextUsesTheEmbeddedFacesInBothLanguages)
{
    for (auto* language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        SettingsFile (0).setValue ("ui.language", language);
        // Needed after the setting is written, or the cached language would stay in force.
        L10n::refreshLanguageCache();

        struct Case
        {
            juce::Font font;
            const char* style;
        };
        // The medium weight is expected to resolve to Bold, as only Regular and Bold are expected
        // here. The last two fonts name no family, as a framework control might ask for them, and
        // must still get the embedded face.
        const Case cases[] = {
            { Theme::fontOptions (14.0f, 0), "Regular" },
            { Theme::fontOptions (14.0f, 1), "Bold" },
            { Theme::mediumFontOptions (14.0f), "Bold" },
            { juce::Font (14.0f), "Regular" },
            { juce::Font (14.0f, juce::Font::bold), "Bold" },
        };
        for (const auto& c : cases)
        {
            auto typeface = lookAndFeel.getTypefaceForFont (c.font);
            ASSERT_NE (typeface, nullptr);
            EXPECT_EQ (typeface->getName(), "Noto Sans CJK JP");
            EXPECT_EQ (typeface->getStyle(), c.style) << c.font.getTypefaceStyle();
        }

        // The fixed-width family must come through under its own name and not be swapped for the
        // interface face.
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (Theme::monoFontOptions (14.0f))->getName(), Theme::monoFontFamily);
    }
}

TEST_F (LookAndFeelTest, JapaneseAndLatinTextHaveRealGlyphsNotBoxes)
{
    // A character the font lacks is drawn as its "missing glyph" box: no text may look like that.
    for (auto font : { Theme::fontOptions (14.0f, 0), Theme::fontOptions (14.0f, 1) })
    {
        auto typeface = font.getTypefacePtr();
        juce::Path missing;
        // U+E000 lies in the Private Use Area; its outline serves as the sample of the
        // missing-glyph box that the characters below are compared with.
        typeface->getOutlineForGlyph (0xe000, missing);

        // Mixes kanji, full-width and half-width katakana, the variant form 髙, accented Latin, the
        // euro sign and a music note, so that a face covering just the common characters would
        // fail.
        const auto text = juce::String::fromUTF8 ("日本語のトラック名 ｱﾙﾌｧ 髙橋 Piano ÄÉ €♪");
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            // A space has no outline and would fail the emptiness check.
            if (*p == ' ')
                continue;
            juce::Path outline;
            typeface->getOutlineForGlyph ((int) *p, outline);
            EXPECT_FALSE (outline.isEmpty()) << std::hex << (int) *p;
            EXPECT_NE (outline.toString(), missing.toString()) << std::hex << (int) *p;
        }
    }
}

TEST_F (LookAndFeelTest, SymbolsTheEmbeddedFacesLackComeFromTheSymbolFace)
{
    // The assistant's prefixes, buttons and cards: ✕ ☰ ➤ ✦ are not in the embedded faces.
    const auto symbols = juce::String::fromUTF8 ("✕⚠·●☰➤■♪♬✦◎");
    for (auto font : { Theme::fontOptions (16.0f, 0), Theme::fontOptions (22.0f, 1) })
    {
        auto typeface = font.getTypefacePtr();
        // The face keeps the embedded name even for text with symbols it lacks, so the fallback is
        // not visible in the name.
        EXPECT_EQ (typeface->getName(), "Noto Sans CJK JP");
        juce::Path missing;
        typeface->getOutlineForGlyph (0xe000, missing);

        for (auto p = symbols.getCharPointer(); ! p.isEmpty(); ++p)
        {
            juce::GlyphArrangement glyphs;
            // Lays the symbol out as drawn text would be, which is a different route from asking
            // the typeface for the outline directly, as is done further down. Both must give a
            // real shape.
            glyphs.addLineOfText (font, juce::String::charToString (*p), 0.0f, 0.0f);
            juce::Path outline;
            glyphs.createPath (outline);
            EXPECT_FALSE (outline.isEmpty()) << std::hex << (int) *p;
            // A symbol drawn with no advance would be overlapped by the text after it.
            EXPECT_GT (font.getStringWidthFloat (juce::String::charToString (*p)), 1.0f) << std::hex << (int) *p;

            juce::Path own;
            typeface->getOutlineForGlyph ((int) *p, own);
            EXPECT_NE (own.toString(), missing.toString()) << std::hex << (int) *p;
        }

        // A symbol in a line of text takes its own width, and the text after it keeps its place.
        const auto line = juce::String::fromUTF8 ("✕ Error");
        // The whole line must measure the same as its parts added up, within half a pixel, even
        // though the symbol and the text come from different faces.
        EXPECT_NEAR (font.getStringWidthFloat (line),
                     font.getStringWidthFloat (juce::String::fromUTF8 ("✕")) + font.getStringWidthFloat (" Error"), 0.5f);
    }
}

TEST_F (LookAndFeelTest, FontSizesOfButtonsAlertsMenusAndComboBoxes)
{
    juce::TextButton button;
    struct Case
    {
        int buttonHeight;
        float fontHeight;
    };
    // The sizes fit 0.38 of the button's height, kept between 12 and 15: a height of 32 gives
    // 12.16, while 24 would give 9.12 and is raised to 12, and 50 would give 19 and is lowered to
    // 15.
    for (const auto& c : { Case { 24, 12.0f }, Case { 32, 12.16f }, Case { 50, 15.0f } })
    {
        const auto font = lookAndFeel.getTextButtonFont (button, c.buttonHeight);
        EXPECT_NEAR (font.getHeight(), c.fontHeight, 1.0e-4f) << c.buttonHeight;
        // This is the style name the font asks for, which need not be the name of the face it
        // resolves to.
        EXPECT_EQ (font.getTypefaceStyle(), "W6");
    }

    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 34);
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowTitleFont().getHeight(), 17.0f);
    EXPECT_EQ (lookAndFeel.getAlertWindowTitleFont().getTypefaceStyle(), "W6");
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowMessageFont().getHeight(), 14.5f);
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowFont().getHeight(), 14.0f);
    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 13.0f);

    int width = 0, height = 0;
    // The first call is for an ordinary item with no standard height given; the second is for a
    // separator, which must come out 10 high although 80 is passed.
    lookAndFeel.getIdealPopupMenuItemSize ("Item", false, 0, width, height);
    EXPECT_EQ (height, 34);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 80, width, height);
    EXPECT_EQ (height, 10);
}

TEST_F (LookAndFeelTest, ButtonsTooSmallForARoundedShapeDrawNoBackground)
{
    struct Case
    {
        int width, height;
        bool painted;
    };
    // Puts the limit between 3 and 4 pixels and tries each side on its own: with the other side at
    // 40, a width or height of 3 paints nothing and 4 does.
    for (const auto& c : { Case { 40, 3, false }, Case { 3, 40, false }, Case { 40, 4, true }, Case { 4, 40, true } })
    {
        juce::TextButton button;
        button.setSize (c.width, c.height);
        // Starts cleared and is larger than each button tried, so any visible pixel comes from the
        // drawing call.
        juce::Image image (juce::Image::ARGB, 50, 50, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, Theme::field, false, false);
        EXPECT_EQ (isPainted (image), c.painted) << c.width << "x" << c.height;
    }
}

TEST_F (LookAndFeelTest, TitleBarPlacesIconTitleAndButtons)
{
    // The last argument keeps the window off the desktop, so the test needs no display.
    juce::DocumentWindow window ("Title", Theme::bgDarkest, juce::DocumentWindow::closeButton, false);

    juce::Image icon (juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g (icon);
        g.setColour (juce::Colours::orange);
        g.fillEllipse (0.0f, 0.0f, 64.0f, 64.0f);
    }

    // Paints a 600 by 40 bar with the title on the left, and differs between calls only in the
    // icon; a null pointer means no icon.
    auto drawBar = [&] (const juce::Image* barIcon)
    {
        juce::Image bar (juce::Image::ARGB, 600, 40, true);
        juce::Graphics g (bar);
        lookAndFeel.drawDocumentWindowTitleBar (window, g, 600, 40, 0, 600, barIcon, true);
        return bar;
    };

    const auto withIcon = drawBar (&icon);
    // The middle of the bar is plain background, so the short title must end before column 300.
    EXPECT_EQ (withIcon.getPixelAt (300, 20).getARGB(), 0xff0f0f10u);
    // At 24 pixels wide from column 12 the icon covers columns 12 to 35, which is why the next
    // search, from 36, must find nothing.
    EXPECT_EQ (firstBrightColumn (withIcon, 0, 40, 0.9f), 12);          // the white silhouette, 24 px square
    EXPECT_EQ (firstBrightColumn (withIcon, 36, 40, 0.9f), -1);
    // The icon is centred in height: (40 - 24) / 2 = 8, so row 8 is the top of the circle at its
    // middle column and row 5 is still background.
    EXPECT_GT (withIcon.getPixelAt (24, 8).getBrightness(), 0.5f);
    EXPECT_LT (withIcon.getPixelAt (24, 5).getBrightness(), 0.2f);
    // Starts beyond the icon so that only the title can be found. The icon ends at 36 and the
    // title begins about 8 pixels later; the range of 44 to 46 leaves room for the blank edge of
    // the first letter.
    const auto titleWithIcon = firstBrightColumn (withIcon, 37, 600, 0.5f);
    EXPECT_GE (titleWithIcon, 44);
    EXPECT_LE (titleWithIcon, 46);

    const auto withoutIcon = drawBar (nullptr);
    // With no icon the title moves left by 30 pixels, so no gap is kept for the missing picture.
    const auto titleWithoutIcon = firstBrightColumn (withoutIcon, 0, 600, 0.5f);
    EXPECT_GE (titleWithoutIcon, 14);
    EXPECT_LE (titleWithoutIcon, 16);

    JapaneseLookAndFeel::TitleBarButton minimise (1), maximise (2), close (4);
    // Buttons are 58 wide and as high as the bar, placed from the right edge: 800 - 58 = 742 for
    // close, then 684 and 626.
    lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 800, 40, nullptr, nullptr, &close, false);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (742, 0, 58, 40));
    // A null button takes up no place, so minimise moves next to close. Asking for the buttons on
    // the left, the final argument, still leaves them on the right.
    lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 800, 40, &minimise, nullptr, &close, true);
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (684, 0, 58, 40));
    lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 800, 40, &minimise, &maximise, &close, false);
    // With all three present, maximise stands next to close and minimise to the left of it.
    EXPECT_EQ (maximise.getX(), 684);
    EXPECT_EQ (minimise.getX(), 626);
}

TEST (ButtonCursorInstaller, OnlyEnabledButtonsWithTheNormalArrowGetAPointingHand)
{
    ButtonCursorInstaller installer;
    juce::TextButton plain, disabled, crosshair;
    juce::Label label;
    // Each of the other three breaks one condition: this one is a disabled button, the next has a
    // cursor of its own, and the label is not a button at all. Their cursors must stay as they
    // were.
    disabled.setEnabled (false);
    crosshair.setMouseCursor (juce::MouseCursor::CrosshairCursor);

    // The casts give the list one common element type, which the compiler cannot work out from the
    // mixed pointers.
    for (juce::Component* component : { (juce::Component*) &plain, (juce::Component*) &disabled,
                                        (juce::Component*) &crosshair, (juce::Component*) &label })
        installer.mouseEnter (mouseEnterEvent (*component));

    EXPECT_TRUE (plain.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE (disabled.getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_TRUE (crosshair.getMouseCursor() == juce::MouseCursor::CrosshairCursor);
    EXPECT_TRUE (label.getMouseCursor() == juce::MouseCursor::NormalCursor);
}

// The file box's rows give a file's time in the interface's language: Japanese in the order year,
// month, day with no English month name; English as the framework writes it.
TEST_F (LookAndFeelTest, TheFileBoxShowsDatesInTheInterfacesLanguage)
{
    struct Case { juce::Time time; const char* english; const char* japanese; };
    // juce::Time counts months from 0, so 11 is December and 0 is January. The second case has a
    // one-digit month, day, hour and minute to check the leading zeros.
    const Case cases[] = {
        { juce::Time (2026, 11, 16, 23, 18), "16 Dec '26 23:18", "2026/12/16 23:18" },
        { juce::Time (2027, 0, 3, 7, 5), "03 Jan '27 07:05", "2027/01/03 07:05" },
    };
    for (const auto& c : cases)
    {
        {
            // The inner block ends the English setting before the Japanese one starts, so the two
            // scopes do not overlap.
            const ScopedLanguage language (false);
            EXPECT_EQ (JapaneseLookAndFeel::fileTimeText (c.time), c.english);
        }
        const ScopedLanguage language (true);
        const auto japanese = JapaneseLookAndFeel::fileTimeText (c.time);
        EXPECT_EQ (japanese, c.japanese);
        for (const auto* month : { "Jan", "Dec" })
            EXPECT_FALSE (japanese.contains (month)) << japanese;
    }
}

// The program's windows paint through the renderer that fills each path within its own bounds.
TEST_F (LookAndFeelTest, WindowsPaintThroughThePathClippingRenderer)
{
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    // The test asks for the context directly and checks its type instead of pixels; a null context
    // would fail the cast as well.
    const auto context = lookAndFeel.createGraphicsContext (image, {}, image.getBounds());
    EXPECT_NE (dynamic_cast<PathClippingRenderer*> (context.get()), nullptr);
}
