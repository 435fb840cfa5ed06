#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct GeneratedVariationCandidate;

/** One candidate of the variation generator as a card: name, statistics and summary on the left,
    Preview and Import on the right. The page updates a row in place (show), so a click that
    changes the candidate never deletes the button it came from. */
class VariationCandidateRow : public juce::Component
{
public:
    VariationCandidateRow();

    /** Run by the Preview and Import buttons, each only when set. */
    std::function<void()> onPreview, onImport;

    /** Shows the candidate's texts; Preview reads "Stop" while it is the one previewing, Import
        reads "Imported" and is disabled once it was imported. */
    void show (const GeneratedVariationCandidate& candidate, bool previewing);

    juce::TextButton& getPreviewButton() noexcept { return previewButton; }
    juce::TextButton& getImportButton() noexcept  { return importButton; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label nameLabel, detailsLabel, summaryLabel;
    juce::TextButton previewButton, importButton;

    JUCE_DECLARE_NON_COPYABLE (VariationCandidateRow)
};
