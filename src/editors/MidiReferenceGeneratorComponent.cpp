/*
 * Runs a page on which a reference MIDI file becomes a list of generated variations to play or to
 * add to the open song. Loading replaces the reference and empties the list, generating fills it,
 * and refreshCandidateRows then matches the rows to it. Row buttons call back with their index.
 * The playing candidate is remembered by id, which a click, a new reference or the timer can
 * clear; code that changes the list or this mark refreshes the rows afterwards.
 */
#include "editors/MidiReferenceGeneratorComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/ReferenceAnalysis.h"
#include "main/ImportFileChooser.h"
#include "main/MainComponent.h"
#include "main/MidiFileImport.h"

namespace
{
    const juce::String kFolderKey = "midi.referenceGeneratorDir";

    // Rows are 78 pixels high and start every 86, which leaves a gap of 8; the third row starts at
    // 172.
    constexpr int kRowPitch = 86;
    constexpr int kReferenceRowHeight = 78;
    constexpr int kMinRowWidth = 320;

    void styleReferenceLabel (juce::Label& label, const juce::Font& font, juce::Colour colour, const juce::String& text)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
        label.setText (text, juce::dontSendNotification);
    }

    void styleButton (juce::TextButton& button, const juce::String& text, juce::Colour background, juce::Colour textColour)
    {
        button.setButtonText (text);
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::textColourOffId, textColour);
    }
}

MidiReferenceGeneratorComponent::MidiReferenceGeneratorComponent (MainComponent& mainComponent)
    : owner (mainComponent)
{
    styleReferenceLabel (titleLabel, Theme::fontOptions (20.0f, juce::Font::bold), Theme::textBright,
                L10n::text ("MIDI Reference Generator", "MIDI参照ジェネレーター"));
    styleReferenceLabel (infoLabel, Theme::fontOptions (12.0f), Theme::textSecondary,
                L10n::text ("No reference MIDI loaded.", "参照MIDIは読み込まれていません。"));
    styleReferenceLabel (statusLabel, Theme::fontOptions (12.0f), Theme::textDim, L10n::text ("Ready.", "準備完了。"));
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (infoLabel);

    styleButton (importReferenceButton, L10n::text ("Import Reference MIDI", "参照MIDIをインポート"),
                 juce::Colour (0xff2b4666), juce::Colour (0xffdeebff));
    styleButton (generateButton, L10n::text ("Generate 4 Variations", "4つのバリエーションを生成"),
                 Theme::field, Theme::textPrimary);
    styleButton (generateMoreButton, L10n::text ("Generate More", "さらに生成"),
                 juce::Colour (0xff4d3a1f), juce::Colour (0xffffe0b2));
    importReferenceButton.onClick = [this] { chooseReference(); };
    generateButton.onClick = [this] { generateCandidates (false); };
    generateMoreButton.onClick = [this] { generateCandidates (true); };
    // Both stay off until loadReference succeeds, because there is nothing to vary before that.
    generateButton.setEnabled (false);
    generateMoreButton.setEnabled (false);
    for (auto* button : { &importReferenceButton, &generateButton, &generateMoreButton })
        addAndMakeVisible (*button);

    analysisEditor.setMultiLine (true, true);
    analysisEditor.setReadOnly (true);
    analysisEditor.setScrollbarsShown (true);
    analysisEditor.setFont (Theme::fontOptions (12.5f));
    analysisEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff171719));
    analysisEditor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    analysisEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2e3e54));
    analysisEditor.setText (L10n::text ("Import a MIDI file to analyze tempo, structure, and role balance before generating candidates.",
                                        "MIDIファイルをインポートすると、候補生成前にテンポ、構成、役割バランスを分析できます。"));
    addAndMakeVisible (analysisEditor);
    addAndMakeVisible (statusLabel);

    // The false keeps the viewport from deleting the container, which is a member of this page.
    viewport.setViewedComponent (&rowsContainer, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // Four checks a second, so a mark outlives its preview by about a quarter of a second at most
    // while the message thread is free.
    startTimerHz (4);
}

MidiReferenceGeneratorComponent::~MidiReferenceGeneratorComponent()
{
    // Members are destroyed before the Timer base, so the timer is stopped here while the state
    // its callback reads still exists.
    stopTimer();
}

//==============================================================================
void MidiReferenceGeneratorComponent::chooseReference()
{
    const ImportFileRequest request { "Import Reference MIDI",
                                      getPersistedDirectory (kFolderKey, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)),
                                      "*.mid;*.midi" };
    // Should the callback run after this page is deleted, the safe pointer reads null and nothing
    // is loaded. An empty file is ignored as well.
    owner.chooseImportFile (request, [safeThis = juce::Component::SafePointer<MidiReferenceGeneratorComponent> (this)] (const juce::File& file)
    {
        if (safeThis != nullptr && file != juce::File())
            safeThis->loadReference (file);
    });
}

bool MidiReferenceGeneratorComponent::loadReference (const juce::File& file)
{
    // Saved before the import is tried, so the next chooser opens in this folder even when the
    // file could not be read.
    savePersistedDirectory (kFolderKey, file.getParentDirectory());

    // The file is read into a local project and moved into place only on success, so a half-read
    // file cannot disturb the current reference.
    MusicProject imported;
    juce::String summary, error;
    if (! importMidiAsProject (file, imported, summary, error))
    {
        setStatus (error.isNotEmpty() ? error : L10n::text ("Failed to import reference MIDI.", "参照MIDIのインポートに失敗しました。"));
        return false;
    }

    referenceFile = file;
    referenceProject = std::move (imported);
    referenceProject.ensureTabsExist();
    // The list, its counter and the preview mark belong to the old reference and are reset
    // together. Playback is not stopped here; only the mark goes.
    candidateCounter = 0;
    previewingCandidateId.clear();
    candidates.clear();
    infoLabel.setText (file.getFileName() + " | " + summary, juce::dontSendNotification);
    analysisEditor.setText (ReferenceAnalysis::describe (referenceProject));
    generateButton.setEnabled (true);
    generateMoreButton.setEnabled (true);
    refreshCandidateRows();
    setStatus (L10n::text ("Reference loaded. Generate variations to build a preview list.",
                           "参照MIDIを読み込みました。バリエーションを生成するとプレビューリストを作成します。"));
    return true;
}

//==============================================================================
void MidiReferenceGeneratorComponent::generateCandidates (bool append)
{
    juce::String status;
    // The rows are refreshed only on success, while the status text is shown for either result.
    if (VariationGenerator::generateCandidates (referenceProject, append, candidateCounter, candidates, status))
    {
        // When appending, an earlier candidate may still be playing, so its mark is kept.
        if (! append)
            previewingCandidateId.clear();
        refreshCandidateRows();
    }
    setStatus (status);
}

void MidiReferenceGeneratorComponent::previewCandidate (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) candidates.size()))
        return;

    const auto& candidate = candidates[(size_t) index];
    // The mark alone does not mean stop: the transport may have ended just before the timer clears
    // it, and a click in that moment starts the preview again.
    if (previewingCandidateId == candidate.id && owner.getTransport().isPlaying())
    {
        owner.stopPlayback();
        previewingCandidateId.clear();
        refreshCandidateRows();
        setStatus (L10n::text ("Preview stopped.", "プレビューを停止しました。"));
        return;
    }

    // The preview is keyed by the candidate's id, not its name: a name repeats after the next
    // reference is loaded, and the engine would then resume the old notes instead of the new ones.
    owner.previewGeneratedProject (candidate.project, candidate.id);
    previewingCandidateId = candidate.id;
    refreshCandidateRows();
    setStatus (L10n::text ("Previewing ", "プレビュー中: ") + candidate.name + ".");
}

void MidiReferenceGeneratorComponent::importCandidate (int index)
{
    // The range test comes first, so the imported flag is never read through a bad index.
    if (! juce::isPositiveAndBelow (index, (int) candidates.size()) || candidates[(size_t) index].imported)
        return;

    auto& candidate = candidates[(size_t) index];
    // The song may refuse the tracks (it warns then); only what was added counts as imported.
    const auto tracksBefore = owner.getProject().tracks.size();
    owner.importGeneratedProjectAsNewTab (candidate.project, candidate.name);
    // The track count tells the outcome: 5 tracks before and 5 after mean a refusal. The flag then
    // stays unset, so the same candidate can be tried again.
    if (owner.getProject().tracks.size() == tracksBefore)
    {
        setStatus (candidate.name + L10n::text (" was not imported.", " はインポートされませんでした。"));
        return;
    }

    candidate.imported = true;
    refreshCandidateRows();
    setStatus (candidate.name + L10n::text (" imported into a new tab.", " を新しいタブへインポートしました。"));
}

//==============================================================================
VariationCandidateRow* MidiReferenceGeneratorComponent::getRow (int index) const
{
    // The page keeps ownership. The pointer is null for an index out of range, and it dangles once
    // a refresh removes that row.
    return juce::isPositiveAndBelow (index, (int) candidateRows.size()) ? candidateRows[(size_t) index].get() : nullptr;
}

void MidiReferenceGeneratorComponent::refreshCandidateRows()
{
    // Rows are reused in place: the Preview or Import click that asked for this refresh is still
    // running inside its button.
    while (candidateRows.size() > candidates.size())
    {
        // Rows leave from the back only, so the index held by each remaining row still matches its
        // place.
        rowsContainer.removeChildComponent (candidateRows.back().get());
        candidateRows.pop_back();
    }
    while (candidateRows.size() < candidates.size())
    {
        const auto index = (int) candidateRows.size();
        auto row = std::make_unique<VariationCandidateRow>();
        // The index is captured by value and stays fixed for the row's life. Inserting or removing
        // rows in the middle would make the buttons act on the wrong candidate.
        row->onPreview = [this, index] { previewCandidate (index); };
        row->onImport = [this, index] { importCandidate (index); };
        rowsContainer.addAndMakeVisible (*row);
        candidateRows.push_back (std::move (row));
    }

    // There is now one row for each candidate, so one index serves both lists. The test for an
    // empty id keeps a candidate without an id from being marked while nothing is previewed.
    for (size_t i = 0; i < candidates.size(); ++i)
        candidateRows[i]->show (candidates[i], previewingCandidateId.isNotEmpty() && candidates[i].id == previewingCandidateId);

    layoutRows();
    repaint();
}

void MidiReferenceGeneratorComponent::layoutRows()
{
    // The bar's thickness is taken off whether or not the bar shows, so rows keep their width when
    // it appears. Rows are never narrower than 320.
    const auto width = juce::jmax (kMinRowWidth, viewport.getWidth() - viewport.getScrollBarThickness());
    for (size_t k = 0; k < candidateRows.size(); ++k)
        candidateRows[k]->setBounds (0, kRowPitch * (int) k, width, kReferenceRowHeight);
    // Ten rows need 860 pixels, so a viewport 400 high scrolls; with fewer rows than fill it, the
    // container is as high as the viewport.
    rowsContainer.setSize (width, juce::jmax (viewport.getHeight(), kRowPitch * (int) candidateRows.size()));
}

void MidiReferenceGeneratorComponent::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void MidiReferenceGeneratorComponent::timerCallback()
{
    if (previewingCandidateId.isEmpty())
        return;
    if (! owner.getTransport().isPlaying() || ! owner.isGeneratedPreviewActive (previewingCandidateId))
    {
        // Clearing the mark before the refresh draws the row as stopped, and later ticks then
        // return at the first test.
        previewingCandidateId.clear();
        refreshCandidateRows();
    }
}

//==============================================================================
void MidiReferenceGeneratorComponent::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff15181b), 0.0f,
                                                       juce::Colour (0xff1d2226), (float) getHeight()));
    g.fillAll();
}

void MidiReferenceGeneratorComponent::resized()
{
    // Strips are cut from the top in order, and the viewport gets what is left. The strips and
    // gaps above it take 254 pixels and the margins 24, so a page 600 high leaves 322 for the
    // rows.
    auto area = getLocalBounds().reduced (14, 12);
    titleLabel.setBounds (area.removeFromTop (28));
    area.removeFromTop (6);
    infoLabel.setBounds (area.removeFromTop (20));
    area.removeFromTop (8);

    auto buttons = area.removeFromTop (30);
    // Each button takes 160 pixels and a gap of 8, so on a page wide enough they start at x 14,
    // 182 and 350.
    for (auto* button : { &importReferenceButton, &generateButton, &generateMoreButton })
    {
        button->setBounds (buttons.removeFromLeft (160));
        buttons.removeFromLeft (8);
    }

    area.removeFromTop (10);
    analysisEditor.setBounds (area.removeFromTop (120));
    area.removeFromTop (8);
    statusLabel.setBounds (area.removeFromTop (18));
    area.removeFromTop (6);
    viewport.setBounds (area);
    // Row width and container height come from the viewport, so this has to follow its setBounds.
    layoutRows();
}
