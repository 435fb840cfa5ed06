#include "app/foundation/Theme.h"
#include "mixing/InspectorLookAndFeel.h"
#include "support/ScopedLanguage.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace
{
    /** A component with the inspector's look, as the inspector is, holding the control under test. */
    struct Host : juce::Component
    {
        explicit Host (juce::Component& child, juce::Rectangle<int> bounds)
        {
            setLookAndFeel (&getInspectorLookAndFeel());
            setBounds (bounds.withPosition (0, 0));
            child.setBounds (bounds.withPosition (0, 0));
            addAndMakeVisible (child);
        }
        ~Host() override
        {
            removeAllChildren();
            setLookAndFeel (nullptr);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    float brightness (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); }
}

TEST (InspectorLookAndFeel, ButtonFontsFollowTheStyleAndHeight)
{
    const struct
    {
        const char* style;
        int height;
        float size;
        const char* face;
    } cases[] = {
        { "toggle", 30, 12.5f, "W5" },        // 12 is raised to the least size
        { "effectCard", 60, 16.5f, "W5" },    // 19.2 is lowered to the largest
        { "effectCard", 50, 16.0f, "W5" },
        { "compactCta", 32, 14.0f, "W5" },
        { "utility", 34, 13.6f, "W3" },
        { nullptr, 80, 15.5f, "W3" },         // no style: the default, regular face
    };
    auto& look = getInspectorLookAndFeel();
    for (const auto& c : cases)
    {
        juce::TextButton button;
        if (c.style != nullptr)
            button.getProperties().set ("inspectorStyle", c.style);
        const auto font = look.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.size) << (c.style ? c.style : "default") << " " << c.height;
        EXPECT_EQ (font.getTypefaceStyle(), c.face) << (c.style ? c.style : "default");
    }
}

TEST (InspectorLookAndFeel, AnEffectCardShowsItsSwitchOnTheRightWhenOnAndOnTheLeftWhenOff)
{
    const ScopedLanguage english (false);
    juce::TextButton card ("Reverb");
    card.getProperties().set ("inspectorStyle", "effectCard");
    card.setColour (juce::TextButton::buttonColourId, Theme::bgPanel);
    card.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    card.setColour (juce::TextButton::textColourOnId, Theme::textPrimary);
    Host host (card, { 0, 0, 220, 64 });

    // The switch column is the right 58 pixels of the area inside the 12 x 9 margins; the pill
    // is 44 x 22 at (157, 21), its knob 16 pixels at +25 (on) or +3 (off).
    const juce::Point<int> rightKnob { 157 + 25 + 8, 21 + 11 }, leftKnob { 157 + 3 + 8, 21 + 11 };
    const juce::Rectangle<int> stripe { 12, 9, 4, 46 };
    for (const bool on : { true, false })
    {
        card.setToggleState (on, juce::dontSendNotification);
        const auto image = UiInput::paintEntire (host);
        const auto knob = on ? rightKnob : leftKnob, pillOnly = on ? leftKnob : rightKnob;
        EXPECT_GT (brightness (image, knob.x, knob.y), 0.9f) << "knob, on " << on;
        EXPECT_LT (brightness (image, pillOnly.x, pillOnly.y), brightness (image, knob.x, knob.y) - 0.05f) << "pill, on " << on;
        EXPECT_GT (UiInput::brightestIn (image, { 157, 3, 44, 18 }), 0.6f) << "the On/Off caption above the pill";
        const auto stripeColour = image.getPixelAt (stripe.getCentreX(), stripe.getCentreY());
        EXPECT_EQ (stripeColour.getSaturation() > 0.25f, on) << "the stripe takes the first track colour when on";
    }

    // A short card (the inspector's column) has no room for the switch: its name stays readable and
    // a lamp at its right end is lit in the track colour when on, a dark ring when off.
    card.setButtonText ("Compressor");
    card.setSize (104, 32);
    host.setSize (104, 32);
    const juce::Point<int> lamp { 104 - 10 - 6, 16 };
    for (const bool on : { true, false })
    {
        card.setToggleState (on, juce::dontSendNotification);
        const auto image = UiInput::paintEntire (host);
        EXPECT_GT (UiInput::brightestIn (image, { 20, 8, 50, 16 }), on ? 0.6f : 0.35f) << "the name, on " << on;
        const auto centre = image.getPixelAt (lamp.x, lamp.y);
        EXPECT_EQ (centre.getSaturation() > 0.25f && centre.getBrightness() > 0.4f, on) << "the lamp, on " << on;
    }
}

TEST (InspectorLookAndFeel, TrackStateButtonsDrawTheirStateInTheirColour)
{
    for (const auto* icon : { "mute", "solo" })
    {
        juce::TextButton button ("X");
        button.getProperties().set ("inspectorStyle", "toggle");
        button.getProperties().set ("trackStateIcon", icon);
        button.getProperties().set ("trackStateActive", true);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff28282c));
        Host host (button, { 0, 0, 67, 30 });
        const auto centreLeft = UiInput::paintEntire (host).getPixelAt (8, 15);
        const auto expected = juce::String (icon) == "solo" ? Theme::accentWarm : Theme::rose500;
        EXPECT_NEAR (centreLeft.getHue(), expected.getHue(), 0.03f) << icon;
        EXPECT_GT (centreLeft.getSaturation(), 0.4f) << icon;
    }
}

TEST (InspectorLookAndFeel, HorizontalSlidersFillFromTheirZeroAndVerticalCapsStayInTheWell)
{
    const struct
    {
        double minimum, maximum, value;
        bool fillLeftOfCentre, fillRightOfCentre;
    } cases[] = {
        { -1.0, 1.0, 0.8, false, true },    // around zero: from the centre to the thumb
        { -1.0, 1.0, -0.8, true, false },
        { 0.0, 1.0, 0.9, true, true },      // from the left edge
        { 0.0, 1.0, 0.0, false, false },    // a thumb at the start: no fill
    };
    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange (c.minimum, c.maximum);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::white);
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff404040));
        Host host (slider, { 0, 0, 224, 24 });
        const auto image = UiInput::paintEntire (host);
        // Either side of the centre, clear of the thumbs: x 12..212 is the slider's travel.
        const float left = brightness (image, 80, 12), right = brightness (image, 150, 12);
        EXPECT_EQ (left > 0.5f, c.fillLeftOfCentre) << c.minimum << ".." << c.maximum << " at " << c.value;
        EXPECT_EQ (right > 0.5f, c.fillRightOfCentre) << c.minimum << ".." << c.maximum << " at " << c.value;
    }

    // A vertical fader: the cap never leaves the well, however far the position lies beyond it.
    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setColour (juce::Slider::trackColourId, juce::Colour (0xff305070));
    for (const auto& [position, capNearTop] : { std::pair { -50.0f, true }, std::pair { 400.0f, false } })
    {
        juce::Image image (juce::Image::ARGB, 40, 200, true);
        juce::Graphics g (image);
        getInspectorLookAndFeel().drawLinearSlider (g, 0, 0, 40, 200, position, 0.0f, 0.0f, juce::Slider::LinearVertical, fader);
        // The well runs from y 8 to 192; the cap (16 pixels, light) is centred on its clamped end.
        const float top = brightness (image, 20, 13), bottom = brightness (image, 20, 187);
        EXPECT_EQ (top > 0.7f, capNearTop) << position;
        EXPECT_EQ (bottom > 0.7f, ! capNearTop) << position;
    }
}
