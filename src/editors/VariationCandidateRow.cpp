/*
 * Lays out and paints one card with three labels and two buttons, and forwards button clicks to
 * callbacks set by its owner. The constructor does the styling and wiring once; show then only
 * replaces texts and the Import button's enabled state, so it can be called again whenever the
 * candidate changes.
 */
#include "editors/VariationCandidateRow.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/VariationGenerator.h"

namespace
{
    void styleCandidateLabel (juce::Label& label, const juce::Font& font, juce::Colour colour)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        label.setJustificationType (juce::Justification::centredLeft);
        // Long texts are cut short instead of being squeezed, and the labels let mouse clicks
        // through to the row behind them.
        label.setMinimumHorizontalScale (1.0f);
        label.setInterceptsMouseClicks (false, false);
    }
}

VariationCandidateRow::VariationCandidateRow()
{
    styleCandidateLabel (nameLabel, Theme::fontOptions (14.0f, juce::Font::bold), Theme::textPrimary);
    styleCandidateLabel (detailsLabel, Theme::fontOptions (12.0f), Theme::textSecondary);
    styleCandidateLabel (summaryLabel, Theme::fontOptions (12.0f), Theme::textDim);
    // Overrides the centred justification the helper has just set, so this must come after it: the
    // summary gets the remaining height and should start at its top.
    summaryLabel.setJustificationType (juce::Justification::topLeft);
    for (auto* label : { &nameLabel, &detailsLabel, &summaryLabel })
        addAndMakeVisible (*label);

    previewButton.setColour (juce::TextButton::buttonColourId, Theme::field);
    previewButton.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    importButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff253852));
    importButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffcfe1ff));
    // The callbacks are looked up at the click, so the owner may set or replace them after
    // construction. The test matters because calling an empty std::function throws.
    previewButton.onClick = [this] { if (onPreview) onPreview(); };
    importButton.onClick = [this] { if (onImport) onImport(); };
    addAndMakeVisible (previewButton);
    addAndMakeVisible (importButton);
}

void VariationCandidateRow::show (const GeneratedVariationCandidate& candidate, bool previewing)
{
    nameLabel.setText (candidate.name, juce::dontSendNotification);
    detailsLabel.setText (candidate.stats, juce::dontSendNotification);
    summaryLabel.setText (candidate.summary, juce::dontSendNotification);
    previewButton.setButtonText (previewing ? L10n::text ("Stop", "停止") : L10n::text ("Preview", "プレビュー"));
    importButton.setButtonText (candidate.imported ? L10n::text ("Imported", "インポート済み") : L10n::text ("Import", "インポート"));
    importButton.setEnabled (! candidate.imported);
}

void VariationCandidateRow::paint (juce::Graphics& g)
{
    // The inset never exceeds half the size, so a row not yet laid out gives an empty card rather
    // than a negative one.
    const auto card = getLocalBounds().toFloat().reduced (juce::jmin (1.0f, getWidth() / 2.0f),
                                                          juce::jmin (2.0f, getHeight() / 2.0f));
    g.setColour (juce::Colour (0xff1a1a1c));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (juce::Colour (0xff314156));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);
}

void VariationCandidateRow::resized()
{
    auto area = getLocalBounds().reduced (10, 8);
    // 172 is two buttons of 82 and the gap of 8. The column is cut off at full height, so the
    // summary never runs under the buttons: a row 400 wide leaves 380 - 172 = 208 for the labels.
    auto buttons = area.removeFromRight (172).removeFromTop (30);
    previewButton.setBounds (buttons.removeFromLeft (82));
    buttons.removeFromLeft (8);
    importButton.setBounds (buttons.removeFromLeft (82));

    nameLabel.setBounds (area.removeFromTop (20));
    detailsLabel.setBounds (area.removeFromTop (18));
    summaryLabel.setBounds (area);
}
