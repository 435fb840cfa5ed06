/*
 * Paints a small guide card and places its two buttons along the bottom edge. paint and resized
 * both start from contentArea, so text and buttons share the same margins. The buttons act through
 * callbacks: one sends the browser to the address the owner's account manager gives, the other
 * hides the card without deleting it.
 */
#include "main/WelcomeTipsCard.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"

namespace
{
    constexpr float kCornerRadius = 10.0f;
    constexpr int kInsetX = 18, kInsetY = 14;
    constexpr int kButtonRowHeight = 30;
    constexpr int kCloseWidth = 76, kLoginWidth = 96, kButtonGap = 120;
    constexpr int kTitleHeight = 24, kTitleGap = 4, kTipHeight = 24;

    // The card less its margins, never of negative size: a card of 410 x 240 gives 374 x 212 at
    // (18, 14).
    juce::Rectangle<int> contentArea (juce::Rectangle<int> card)
    {
        return { card.getX() + kInsetX, card.getY() + kInsetY,
                 juce::jmax (0, card.getWidth() - 2 * kInsetX), juce::jmax (0, card.getHeight() - 2 * kInsetY) };
    }
}

WelcomeTipsCard::WelcomeTipsCard (MainComponent& mainComponent) : owner (mainComponent)
{
    loginButton.setButtonText (L10n::text ("Log In", "ログイン"));
    loginButton.setComponentID ("login");
    loginButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2f2f34));
    loginButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    loginButton.onClick = [this]
    {
        // The address is asked for at each click, not stored when the card is built.
        owner.launchBrowser (juce::URL (owner.getAuthManager().getWebSignInUrl()));
    };
    addAndMakeVisible (loginButton);

    closeButton.setButtonText (L10n::text ("Close", "閉じる"));
    closeButton.setComponentID ("close");
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1b1b1d));
    closeButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    closeButton.onClick = [this] { setVisible (false); };
    addAndMakeVisible (closeButton);
}

void WelcomeTipsCard::setLoginVisible (bool visible)
{
    loginButton.setVisible (visible);
}

void WelcomeTipsCard::resized()
{
    auto row = contentArea (getLocalBounds());
    // The row is used up from the right, each piece held to what is left. At 410 x 240 Close spans
    // x 316 to 392, the gap 196 to 316 and Log In 100 to 196. Log In is placed even while hidden,
    // so showing it needs no new layout.
    row = row.removeFromBottom (juce::jmin (row.getHeight(), kButtonRowHeight));
    closeButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), kCloseWidth)));
    row.removeFromRight (juce::jmin (row.getWidth(), kButtonGap));
    loginButton.setBounds (row.removeFromRight (juce::jmin (row.getWidth(), kLoginWidth)));
}

void WelcomeTipsCard::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xf0141a20));
    g.fillRoundedRectangle (bounds, kCornerRadius);

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // The half-pixel inset centres the one-pixel outline inside the card's edge, where it isn't
    // clipped.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), kCornerRadius, 1.0f);

    g.setColour (Theme::accentLight.withAlpha (0.85f));
    // The bar leaves 10 pixels free at both ends, as much as the corner radius, and so stays on
    // the straight part of the left edge.
    g.fillRoundedRectangle (0.0f, 10.0f, 3.0f, juce::jmax (0.0f, bounds.getHeight() - 20.0f), 1.5f);

    auto content = contentArea (getLocalBounds());
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (15.5f, 1));
    // Each removeFromTop moves the content down: the title takes y 14 to 38, and the tips start at
    // 42, 66 and 90.
    g.drawText (L10n::text ("Quick Guide", "クイックガイド"), content.removeFromTop (juce::jmin (content.getHeight(), kTitleHeight)),
                juce::Justification::centredLeft, true);
    content.removeFromTop (juce::jmin (content.getHeight(), kTitleGap));

    const std::pair<const char*, const char*> tips[] = {
        { "Record: R / Play: Space", "録音 R ／ 再生 Space" },
        { "Compose & edit from the AI panel on the right", "AI作曲・編集は右のAIパネルから" },
        { "Autosave: Documents/Brindlestave/Projects", "自動保存先: ドキュメント/Brindlestave/Projects" },
    };
    g.setFont (Theme::fontOptions (12.5f));
    for (const auto& [english, japanese] : tips)
    {
        const auto row = content.removeFromTop (juce::jmin (content.getHeight(), kTipHeight));
        g.setColour (Theme::accentLight.withAlpha (0.9f));
        // Centres the 4-pixel bullet on its row: a row from 42 to 66 puts it at 52 to 56.
        g.fillRect (content.getX() + 2, row.getY() + row.getHeight() / 2 - 2, 4, 4);
        g.setColour (Theme::textPrimary);
        g.drawText (L10n::text (english, japanese), row.withTrimmedLeft (14), juce::Justification::centredLeft, true);
    }
}
