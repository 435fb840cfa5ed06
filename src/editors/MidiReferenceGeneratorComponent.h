#pragma once

#include "editors/VariationCandidateRow.h"
#include "editors/VariationGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MainComponent;

/** The page of the variation generator window: loads a reference MIDI file, shows its analysis,
    generates candidates four at a time and previews or imports each of them. The open song is
    touched only by an import. Message thread only. */
class MidiReferenceGeneratorComponent : public juce::Component,
                                        private juce::Timer
{
public:
    explicit MidiReferenceGeneratorComponent (MainComponent& owner);
    ~MidiReferenceGeneratorComponent() override;

    /** Asks for a reference file (starting in the folder last used) and loads it. */
    void chooseReference();
    /** Reads the file as the new reference; on failure the status line says why and the earlier
        reference, candidates and buttons stay. */
    bool loadReference (const juce::File& file);

    /** Four more candidates; without append the earlier ones (and the previewing mark) go first. */
    void generateCandidates (bool append);
    /** Starts the candidate's preview, or stops it when it is the one playing. */
    void previewCandidate (int index);
    /** Adds the candidate's tracks to the open song as a new tab; a candidate is imported once. */
    void importCandidate (int index);
    /** Brings the rows in line with the candidates, reusing the rows there are, and lays them out. */
    void refreshCandidateRows();

    const std::vector<GeneratedVariationCandidate>& getCandidates() const noexcept { return candidates; }
    const MusicProject& getReferenceProject() const noexcept { return referenceProject; }
    const juce::String& getPreviewingCandidateId() const noexcept { return previewingCandidateId; }
    int getNumRows() const noexcept { return (int) candidateRows.size(); }
    VariationCandidateRow* getRow (int index) const;

    juce::String getInfoText() const      { return infoLabel.getText(); }
    juce::String getAnalysisText() const  { return analysisEditor.getText(); }
    juce::String getStatusText() const    { return statusLabel.getText(); }
    juce::TextButton& getImportReferenceButton() noexcept { return importReferenceButton; }
    juce::TextButton& getGenerateButton() noexcept        { return generateButton; }
    juce::TextButton& getGenerateMoreButton() noexcept    { return generateMoreButton; }
    juce::Viewport& getViewport() noexcept                { return viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MainComponent& owner;

    juce::Label titleLabel, infoLabel;
    juce::TextButton importReferenceButton, generateButton, generateMoreButton;
    juce::TextEditor analysisEditor;
    juce::Label statusLabel;
    juce::Viewport viewport;
    juce::Component rowsContainer;

    juce::File referenceFile;
    MusicProject referenceProject;
    std::vector<GeneratedVariationCandidate> candidates;
    std::vector<std::unique_ptr<VariationCandidateRow>> candidateRows;
    juce::String previewingCandidateId;
    int candidateCounter = 0;

    void setStatus (const juce::String& text);
    void layoutRows();
    /** The 4 Hz preview watch: the mark goes once the transport stops or the preview is replaced. */
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (MidiReferenceGeneratorComponent)
};
