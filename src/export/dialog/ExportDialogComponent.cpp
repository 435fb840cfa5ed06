// ExportDialogComponent: its controls and their choices, the three modes, the change handlers,
// the save chooser with what follows it, layout and painting.
#include "export/dialog/ExportDialogComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "export/dialog/ExportWorker.h"
#include "main/FileBox.h"

namespace
{
    using Format = AudioExporter::Settings::Format;

    // Format ids are the engine's format + 1: WAV, FLAC, MP3 (never offered), AIFF, Ogg Vorbis, AAC.
    constexpr int kMp3Id = 3, kOggId = 5, kAacId = 6;
    // Item ids are positions in the lists filled by buildControls, counted from 1, so reordering a
    // list there means changing these constants too.
    constexpr int kRate48kId = 2, kRate96kId = 3;
    constexpr int kMasterWavPreset = 2, kPreviewAacPreset = 3;

    constexpr int kExportRowHeight = 34, kRowGap = 8;

    // Decides which quality box applies: the bitrate for these formats, the bit depth for WAV,
    // FLAC and AIFF.
    bool isCompressedFormat (int formatId)
    {
        return formatId == kMp3Id || formatId == kOggId || formatId == kAacId;
    }

    // Numbers the items 1, 2, 3 and so on, because a ComboBox keeps id 0 for "nothing selected".
    // The order of the captions therefore fixes the ids used in the rest of the dialog.
    void addItems (juce::ComboBox& box, std::initializer_list<juce::String> captions)
    {
        int id = 1;
        for (const auto& caption : captions)
            box.addItem (caption, id++);
    }
}

// The controls are filled first because the next step reads the selected format, which has no
// value until buildControls has set the defaults.
ExportDialogComponent::ExportDialogComponent (MainComponent& mainComponent) : owner (mainComponent)
{
    buildControls();
    updateFormatDependentControls();
    loadSettings();
    updateRecentExportsUi();
    updateControlState (false);
}

//==============================================================================
void ExportDialogComponent::buildControls()
{
    const std::pair<juce::Component*, const char*> controls[] = {
        { &titleLabel, "titleLabel" }, { &tabBox, "tabBox" }, { &rangeBox, "rangeBox" }, { &presetBox, "presetBox" },
        { &formatBox, "formatBox" }, { &sampleRateBox, "sampleRateBox" }, { &bitDepthBox, "bitDepthBox" },
        { &bitrateBox, "bitrateBox" }, { &stemsToggle, "stemsToggle" }, { &recentBox, "recentBox" },
        { &statusLabel, "statusLabel" }, { &progressBar, "progressBar" }, { &exportButton, "exportButton" },
        { &cancelButton, "cancelButton" },
    };
    for (const auto& [control, id] : controls)
    {
        control->setComponentID (id);
        addAndMakeVisible (control);
    }
    // The loop above made every control visible; the bar has to be hidden again after it.
    progressBar.setVisible (false);

    addItems (rangeBox, { L10n::text ("Range: Whole song", "範囲: 曲全体"), L10n::text ("Range: Loop range", "範囲: ループ範囲") });
    addItems (presetBox, { L10n::text ("Preset: Custom", "プリセット: カスタム"),
                           L10n::text ("Master WAV (48k / 24-bit)", "マスター WAV (48k / 24-bit)"),
                           L10n::text ("Preview AAC (320 kbps)", "プレビュー AAC (320 kbps)") });
    addItems (formatBox, { "WAV", "FLAC", "MP3", "AIFF", "Ogg Vorbis", "AAC / M4A" });
    // MP3 is greyed out, not left out: without its entry AIFF, Ogg Vorbis and AAC would each move
    // down one id and no longer equal the engine's format + 1.
    formatBox.setItemEnabled (kMp3Id, false);
    addItems (sampleRateBox, { "44.1 kHz", "48 kHz", "96 kHz" });
    addItems (bitDepthBox, { "16-bit", "24-bit" });
    addItems (bitrateBox, { "128 kbps", "192 kbps", "256 kbps", "320 kbps" });
    recentBox.setTextWhenNothingSelected (L10n::text ("Recent exports", "最近の書き出し"));

    // Starting choices: whole song, custom preset, WAV, 44.1 kHz and 16-bit, with 192 kbps set
    // below for the compressed formats.
    for (auto* box : { &rangeBox, &presetBox, &formatBox, &sampleRateBox, &bitDepthBox })
        box->setSelectedId (1, juce::dontSendNotification);
    bitrateBox.setSelectedId (2, juce::dontSendNotification);

    for (auto* box : { &tabBox, &rangeBox, &presetBox, &formatBox, &sampleRateBox, &bitDepthBox, &bitrateBox, &recentBox })
    {
        box->setColour (juce::ComboBox::backgroundColourId, Theme::bgPanel);
        box->setColour (juce::ComboBox::textColourId, Theme::textPrimary);
    }
    for (auto* box : { &tabBox, &rangeBox, &presetBox, &recentBox })
        box->setColour (juce::ComboBox::outlineColourId, Theme::textFaint);

    // These handlers are meant for the user's own choices. Code that sets a box passes
    // dontSendNotification; otherwise applyPreset changing the format would end in choiceChanged,
    // which puts the preset back to Custom.
    presetBox.onChange = [this] { applyPreset (presetBox.getSelectedId()); };
    formatBox.onChange = [this] { choiceChanged (true); };
    for (auto* box : { &sampleRateBox, &bitDepthBox, &bitrateBox })
        box->onChange = [this] { choiceChanged (false); };
    recentBox.onChange = [this] { showSelectedRecentExport(); };

    stemsToggle.setButtonText (L10n::text ("Export stems (per-track files)", "ステムを書き出し（トラック別ファイル）"));
    stemsToggle.setColour (juce::ToggleButton::textColourId, Theme::textSecondary);
    stemsToggle.setColour (juce::ToggleButton::tickColourId, Theme::textPrimary);
    stemsToggle.setColour (juce::ToggleButton::tickDisabledColourId, Theme::textFaint);

    exportButton.setButtonText (L10n::text ("Export", "書き出し"));
    exportButton.setColour (juce::TextButton::buttonColourId, Theme::buttonPrimaryBg);
    exportButton.setColour (juce::TextButton::buttonOnColourId, Theme::buttonPrimaryBg);
    exportButton.setColour (juce::TextButton::textColourOffId, Theme::buttonPrimaryText);
    exportButton.setColour (juce::TextButton::textColourOnId, Theme::buttonPrimaryText);
    exportButton.onClick = [this] { launchSaveChooser(); };

    cancelButton.setButtonText (L10n::text ("Cancel", "キャンセル"));
    cancelButton.setColour (juce::TextButton::buttonColourId, Theme::zinc800);
    cancelButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    cancelButton.onClick = [this] { cancelClicked(); };

    titleLabel.setFont (Theme::fontOptions (21.0f, 1));
    titleLabel.setColour (juce::Label::textColourId, Theme::textBright);
    statusLabel.setFont (Theme::fontOptions (13.5f));
    statusLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    // A long status line is squeezed to three quarters of its width before it is cut off with
    // dots.
    statusLabel.setMinimumHorizontalScale (0.75f);

    progressBar.setColour (juce::ProgressBar::foregroundColourId, Theme::cyan500);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, Theme::zinc800);
}

//==============================================================================
void ExportDialogComponent::showAudioExport()   { showMode (Mode::audio); }
void ExportDialogComponent::showMidiExport()    { showMode (Mode::midi); }

void ExportDialogComponent::quickExportAudio()
{
    // showMode has the same guard but returns silently, so without this one a second export would
    // be started while the first still runs.
    if (worker != nullptr)
        return;
    showMode (Mode::quick);
    startExport (buildQuickExportFile(), false);
}

// Switches the one dialog between its three uses and brings it to the front. While an export runs
// the call does nothing, so the controls keep matching the job in progress.
void ExportDialogComponent::showMode (Mode mode)
{
    if (worker != nullptr)
        return;

    // Only two states are kept: quick export counts as audio here and differs just in its title,
    // the hidden stems toggle and the untouched status line and progress bar.
    midiMode = mode == Mode::midi;
    titleLabel.setText (mode == Mode::audio   ? L10n::text ("Export Audio", "オーディオを書き出し")
                        : mode == Mode::quick ? L10n::text ("Quick Export", "クイック書き出し")
                                              : L10n::text ("Export MIDI", "MIDIを書き出し"),
                        juce::dontSendNotification);
    refreshTabSelector();

    for (auto* audioOnly : { &rangeBox, &presetBox, &formatBox, &sampleRateBox })
        audioOnly->setVisible (! midiMode);
    stemsToggle.setVisible (mode == Mode::audio);

    if (mode != Mode::quick)
    {
        // A finished export's line stays until something else is said.
        if (! statusShowsSuccess || statusIsMidi != midiMode)
            setStatus ({});
        progressValue = 0.0;
        progressBar.setVisible (false);
    }

    // Must follow the change of midiMode, which decides whether the bit depth and bitrate boxes
    // may show at all.
    updateFormatDependentControls();
    updateRecentExportsUi();

    setVisible (true);
    toFront (true);
    // Showing or hiding children does not trigger a layout, and the set of rows may have changed
    // while the dialog kept its size.
    resized();
}

// In the audio modes exactly one of bit depth and bitrate is visible; in MIDI mode neither is.
// Callers follow up with resized(), since the rows may have changed, except the constructor.
void ExportDialogComponent::updateFormatDependentControls()
{
    const auto formatId = formatBox.getSelectedId();
    const bool compressed = isCompressedFormat (formatId);
    bitDepthBox.setVisible (! midiMode && ! compressed);
    bitrateBox.setVisible (! midiMode && compressed);

    // The AAC encoder takes 44.1 and 48 kHz only.
    const bool no96k = ! midiMode && (formatId == kMp3Id || formatId == kAacId);
    // The rate is disabled before the selection is checked, and a selected 96 kHz drops to 48 kHz
    // silently: going from WAV at 96 kHz to AAC leaves 48 kHz, and returning to WAV enables 96 kHz
    // again without selecting it.
    sampleRateBox.setItemEnabled (kRate96kId, ! no96k);
    if (no96k && sampleRateBox.getSelectedId() == kRate96kId)
        sampleRateBox.setSelectedId (kRate48kId, juce::dontSendNotification);
}

// Sets the boxes a preset stands for, then refreshes, saves and lays out once for all of them.
// Preview AAC, for example, gives AAC, 44.1 kHz, 320 kbps and no stems. Custom matches neither
// branch, so the current choices stay.
void ExportDialogComponent::applyPreset (int presetId)
{
    if (presetId == kMasterWavPreset)
    {
        formatBox.setSelectedId (1, juce::dontSendNotification);
        sampleRateBox.setSelectedId (kRate48kId, juce::dontSendNotification);
        bitDepthBox.setSelectedId (2, juce::dontSendNotification);
        stemsToggle.setToggleState (false, juce::dontSendNotification);
    }
    else if (presetId == kPreviewAacPreset)
    {
        formatBox.setSelectedId (kAacId, juce::dontSendNotification);
        sampleRateBox.setSelectedId (1, juce::dontSendNotification);
        bitrateBox.setSelectedId (4, juce::dontSendNotification);
        stemsToggle.setToggleState (false, juce::dontSendNotification);
    }

    updateFormatDependentControls();
    saveSettings();
    resized();
}

// A choice made by hand no longer matches a preset, so the preset box returns to Custom. Only a
// new format can swap the visible quality box, so rate, depth and bitrate changes skip the refresh
// and the layout.
void ExportDialogComponent::choiceChanged (bool formatChanged)
{
    presetBox.setSelectedId (1, juce::dontSendNotification);
    if (formatChanged)
        updateFormatDependentControls();
    saveSettings();
    if (formatChanged)
        resized();
}

void ExportDialogComponent::updateControlState (bool busy)
{
    // The casts give the list one element type; boxes, toggle and button are different classes and
    // the loop could not deduce a common one.
    for (juce::Component* control : { (juce::Component*) &tabBox, (juce::Component*) &rangeBox, (juce::Component*) &presetBox,
                                      (juce::Component*) &formatBox, (juce::Component*) &sampleRateBox,
                                      (juce::Component*) &bitDepthBox, (juce::Component*) &bitrateBox,
                                      (juce::Component*) &recentBox, (juce::Component*) &stemsToggle,
                                      (juce::Component*) &exportButton })
        control->setEnabled (! busy);
    // Stays clickable during an export too, so that the dialog can always be cancelled.
    cancelButton.setEnabled (true);
}

// Any text set here counts as ordinary, so the next showMode for audio or MIDI may clear it. A
// success line has to raise statusShowsSuccess after this call, not before it.
void ExportDialogComponent::setStatus (const juce::String& text)
{
    statusShowsSuccess = false;
    statusLabel.setText (text, juce::dontSendNotification);
}

// Turns the box id back into the engine's format: id 5 becomes format 4, Ogg Vorbis. Id 1, and 0
// for no selection, give WAV.
juce::String ExportDialogComponent::currentExtension() const
{
    const auto id = formatBox.getSelectedId();
    return AudioExporter::Settings::extensionFor (id >= 2 && id <= 6 ? (Format) (id - 1) : Format::wav);
}

// Makes the format box follow the extension typed in the chooser, so that the export writes what
// the name says. An extension without a format selects WAV.
void ExportDialogComponent::selectFormatForExtension (const juce::String& extension)
{
    const auto format = AudioExporter::Settings::formatForExtension (extension, Format::wav);
    formatBox.setSelectedId ((int) format + 1, juce::dontSendNotification);
    updateFormatDependentControls();
    saveSettings();
    resized();
}

//==============================================================================
void ExportDialogComponent::launchSaveChooser()
{
    // A chooser of the desktop's (zenity, kdialog) leaves this window usable: one at a time.
    if (worker != nullptr || chooser != nullptr)
        return;

    const auto title = midiMode ? L10n::text ("Export MIDI", "MIDIを書き出し") : L10n::text ("Export Audio", "オーディオを書き出し");
    const auto patterns = midiMode ? juce::String ("*.mid") : juce::String ("*.wav;*.wave;*.aiff;*.aif;*.flac;*.ogg;*.oga;*.mp3;*.m4a");
    chooser = std::make_unique<FileBox> (title, getChooserStartFile(), patterns, true);
    // The dialog may be gone before the user answers, so the callback holds a safe pointer and
    // checks it before touching anything.
    chooser->launch ([safeThis = SafeThis (this)] (const juce::File& chosen)
    {
        if (safeThis == nullptr)
            return;
        // Deleted once its own callback has returned.
        juce::MessageManager::callAsync ([safeThis] { if (safeThis != nullptr) safeThis->chooser.reset(); });
        // An empty file means that the chooser was dismissed; nothing is exported and the status
        // line is cleared.
        if (chosen == juce::File())
            safeThis->setStatus ({});
        else
            safeThis->exportToChosenFile (chosen);
    });
}

// Suggests the song's name with the extension of the current mode and format, in the last export
// folder. If that folder no longer exists, for instance on an unplugged drive, the documents
// folder takes its place.
juce::File ExportDialogComponent::getChooserStartFile() const
{
    const auto extension = midiMode ? juce::String ("mid") : currentExtension();
    const auto name = getSongStem() + "." + extension;

    const auto folder = getLastExportDirectory();
    return (folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)).getChildFile (name);
}

void ExportDialogComponent::exportToChosenFile (const juce::File& chosen)
{
    // Checked again because the dialog stays usable behind a desktop chooser, and a quick export
    // may have begun since it opened.
    if (worker != nullptr)
        return;

    auto file = chosen;
    if (midiMode)
    {
        file = chosen.withFileExtension ("mid");
    }
    else
    {
        // A known extension wins over the format box: "song.flac" selects FLAC and keeps its name.
        // Otherwise the box wins: "song" with WAV selected becomes "song.wav".
        const auto extension = chosen.getFileExtension().trimCharactersAtStart (".");
        if (AudioExporter::Settings::isSupportedExtension (extension))
            selectFormatForExtension (extension);
        else
            file = chosen.withFileExtension (currentExtension());
    }

    // The chooser asked about the name it showed; a name changed here may hit another file.
    if (file == chosen || ! file.exists())
    {
        startExport (file, true);
        return;
    }

    // Reached when, say, "song" was chosen, became "song.wav", and that file is already there: the
    // chooser never asked about it.
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle (L10n::text ("Replace File?", "ファイルを置き換えますか？"))
                             .withMessage (L10n::text ("This file already exists:\n", "このファイルは既に存在します:\n")
                                           + file.getFullPathName()
                                           + L10n::text ("\n\nReplace it with the export?", "\n\n書き出したファイルで置き換えますか？"))
                             .withButton (L10n::text ("Replace", "置き換え"))
                             .withButton (L10n::text ("Cancel", "キャンセル"))
                             .withAssociatedComponent (getParentComponent());
    showMessageBox (options, [safeThis = SafeThis (this), file] (int result)
    {
        // Only the Replace button, result 1, starts the export; any other answer leaves the
        // existing file alone.
        if (safeThis != nullptr && result == 1)
            safeThis->startExport (file, true);
    });
}

//==============================================================================
void ExportDialogComponent::resized()
{
    // The buttons take their strip from the bottom before any row is placed, so a low window
    // squeezes the rows and not Export and Cancel.
    auto area = getLocalBounds().reduced (26, 22);
    auto buttons = area.removeFromBottom (40);
    exportButton.setBounds (buttons.removeFromRight (124));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (96));

    // Rows from the top, each cut short by what is left above the buttons.
    const auto row = [&area] (juce::Component& control, int height, int gap)
    {
        // With 20 pixels left, a 34-pixel row gets 20 and the rows after it get no height, instead
        // of running over the buttons.
        control.setBounds (area.removeFromTop (juce::jmin (height, area.getHeight())));
        area.removeFromTop (juce::jmin (gap, area.getHeight()));
    };

    row (titleLabel, kExportRowHeight, 16);
    row (tabBox, kExportRowHeight, kRowGap);
    // Hidden boxes get no row, so in MIDI mode the rows below move up.
    for (auto* box : { &rangeBox, &presetBox })
        if (box->isVisible())
            row (*box, kExportRowHeight, kRowGap);
    // With the range and preset rows, one quality box and the stems row, the audio layout uses 414
    // pixels including gaps, or 446 with the progress bar. The buttons and margins add another 84.
    if (! midiMode)
    {
        row (formatBox, kExportRowHeight, kRowGap);
        row (sampleRateBox, kExportRowHeight, kRowGap);
        for (auto* box : { &bitDepthBox, &bitrateBox })
            if (box->isVisible())
                row (*box, kExportRowHeight, kRowGap);
        row (stemsToggle, 28, 12);
    }
    row (recentBox, 32, kRowGap);
    row (statusLabel, 24, kRowGap);
    // The bar takes space only while visible, so code that shows or hides it must call resized()
    // afterwards.
    if (progressBar.isVisible())
        row (progressBar, 22, 10);
}

void ExportDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarkest);
    const auto card = getLocalBounds().toFloat().reduced (10.0f);
    g.setColour (Theme::bgDarker);
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (Theme::accentLight.withAlpha (0.16f));
    // The half-pixel shift puts the one-pixel outline on pixel centres, which keeps it sharp, and
    // the trimming keeps the far edges inside the card: a left edge at 10 is drawn at 10.5 and
    // covers 10 to 11.
    g.drawRoundedRectangle (card.translated (0.5f, 0.5f).withTrimmedRight (1.0f).withTrimmedBottom (1.0f), 8.0f, 1.0f);
}
