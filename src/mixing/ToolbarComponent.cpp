/*
 * Builds the toolbar's controls, connects them to the main component and keeps what they show in
 * step with the song and the transport. Input goes outward through the callbacks set in
 * buildControls, which call the owner, run a command or make an undoable edit. State comes back
 * through updateTransportDisplay, which sets the values without notification, so a refresh does
 * not loop round into another edit. The two paths share a little state: the volume at the start of
 * a drag, the last good tempo, and the button states last shown. Layout is separate: resized tries
 * ever tighter rows until one fits, and paint draws the project name and the separators around the
 * result.
 */
#include "mixing/ToolbarComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainCommands.h"
#include "main/MainComponent.h"
#include "mixing/ToolbarLookAndFeel.h"
#include "model/ProjectUndoManager.h"

#include <cmath>
#include <utility>

namespace
{
    // These limits decide which typed tempos are accepted and also clamp the tempo shown in the
    // field.
    constexpr float kMinTempo = 20.0f, kMaxTempo = 300.0f;
    // Background of a transport button that is not lit. buildControls starts the buttons with
    // Theme::field, so this colour first appears when a state change restyles them.
    const juce::Colour kRefreshedButtonBackground { 0xff17191e };

    // The text gets one colour for both toggle states, so switching a button on does not alter its
    // caption colour. The look-and-feel is shared and set by pointer, which is why the destructor
    // takes it off again.
    void styleButton (juce::TextButton& button, const char* style, juce::Colour background, juce::Colour content)
    {
        button.getProperties().set ("toolbarStyle", style);
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::textColourOffId, content);
        button.setColour (juce::TextButton::textColourOnId, content);
        button.setLookAndFeel (&getToolbarLookAndFeel());
    }

    juce::String playTooltip()
    {
        return L10n::text ("Play / Pause - Space (keeps position)", "再生 / 一時停止：Space（位置を保持）");
    }

    // A null icon keeps the present one, as record and loop need, since just their colours change.
    // Changing a component property does not redraw it, hence the explicit repaint.
    void restyle (juce::TextButton& button, const char* icon, juce::Colour background, juce::Colour content)
    {
        if (icon != nullptr)
            button.getProperties().set ("transportIcon", icon);
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::textColourOffId, content);
        button.setColour (juce::TextButton::textColourOnId, content);
        button.repaint();
    }

    /** Shows a value in a field the user can type into, unless the user is typing into it: the
        display refresh runs 20 times a second while playing and would throw the typing away. */
    void showUnlessBeingEdited (juce::Label& field, const juce::String& text)
    {
        if (! field.isBeingEdited())
            field.setText (text, juce::dontSendNotification);
    }

    /** Cuts `width` (or what is left) off one side of `area`; never less than 0. */
    juce::Rectangle<int> cut (juce::Rectangle<int>& area, int width, bool fromLeft)
    {
        width = juce::jlimit (0, area.getWidth(), width);
        return fromLeft ? area.removeFromLeft (width) : area.removeFromRight (width);
    }

    /** Takes a typed metre ("3/4") as one undo step; anything else shows the song's metre again. */
    void applyMetreEntry (juce::Label& timeSigLabel, MainComponent& owner)
    {
        auto& song = owner.getProject();
        const auto parts = juce::StringArray::fromTokens (timeSigLabel.getText(), "/", {});
        // Text without exactly one slash gives 0 for both numbers. getIntValue stops at the first
        // non-digit, so "3x/4" would read as 3/4; the digits-only checks in `valid` are what
        // refuse it. The power-of-two test passes 8 and refuses 6.
        const auto numerator = parts.size() == 2 ? parts[0].trim().getIntValue() : 0;
        const auto denominator = parts.size() == 2 ? parts[1].trim().getIntValue() : 0;
        // A metre counts whole notes divided by a power of two.
        const bool valid = MusicProject::kTimeSigValueRange.contains (numerator) && MusicProject::kTimeSigValueRange.contains (denominator)
                        && juce::isPowerOfTwo (denominator) && parts[0].trim().containsOnly ("0123456789")
                        && parts[1].trim().containsOnly ("0123456789");
        // Retyping the present metre is valid but makes no undo step.
        if (valid && (numerator != song.timeSigNumerator || denominator != song.timeSigDenominator))
        {
            owner.edit ("Set Metre", [numerator, denominator] (MusicProject& target)
            {
                target.timeSigNumerator = numerator;
                target.timeSigDenominator = denominator;
            });
        }
        // Runs on every path: a refused entry is replaced by the song's metre, and an accepted one
        // such as "03 / 4" is tidied to "3/4". No notification is sent, because that would call
        // this function again.
        timeSigLabel.setText (juce::String (song.timeSigNumerator) + "/" + juce::String (song.timeSigDenominator), juce::dontSendNotification);
    }
}

ToolbarComponent::ToolbarComponent (MainComponent& mainComponent) : owner (mainComponent)
{
    buildControls();
}

ToolbarComponent::~ToolbarComponent()
{
    // The children must let go of the shared look-and-feel before they are destroyed, so that none
    // still refers to it afterwards.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

// Called once, from the constructor. Starting values are set without notification, so building the
// toolbar writes nothing to the song. The texts and values given here are placeholders until the
// first updateTransportDisplay.
void ToolbarComponent::buildControls()
{
    const auto transparent = juce::Colours::transparentBlack;
    const std::pair<juce::TextButton*, juce::String> menus[] = {
        { &fileButton, L10n::text ("File", "ファイル") }, { &editButton, L10n::text ("Edit", "編集") },
        { &viewButton, L10n::text ("View", "表示") },    { &helpButton, L10n::text ("Help", "ヘルプ") } };
    for (const auto& [button, text] : menus)
    {
        button->setButtonText (text);
        styleButton (*button, "menu", transparent, Theme::textBright);
    }
    fileButton.onClick = [this] { showFileMenu(); };
    editButton.onClick = [this] { showEditMenu(); };
    viewButton.onClick = [this] { showViewMenu(); };
    helpButton.onClick = [this] { showHelpMenu(); };

    styleButton (updateButton, "compact", Theme::bgSection, Theme::accentWarmBright);
    updateButton.onClick = [this] { owner.promptToInstallUpdate(); };

    struct Transport { juce::TextButton* button; const char* icon; juce::Colour content; juce::String tooltip; };
    const Transport transport[] = {
        { &playButton, "play", Theme::textBright, playTooltip() },
        { &recordButton, "record", juce::Colour (0xffff4b58),
          L10n::text ("Record start / stop - R (right-click: record mode)", "録音の開始 / 停止：R（右クリックで録音モードを選択）") },
        { &stopButton, "stop", Theme::textSecondary, L10n::text ("Stop (playhead returns to start)", "停止（再生位置を先頭に戻す）") },
        { &loopButton, "loop", Theme::accentLight, L10n::text ("Loop - L", "ループ：L") } };
    for (const auto& t : transport)
    {
        t.button->getProperties().set ("transportIcon", t.icon);
        styleButton (*t.button, "transport", Theme::field, t.content);
        t.button->setTooltip (t.tooltip);
    }
    playButton.onClick = [this] { owner.togglePlayPause(); };
    stopButton.onClick = [this] { owner.stopPlayback(); };
    // Refreshes at once, so the button lights or dims on the click even when no periodic refresh
    // is running.
    loopButton.onClick = [this]
    {
        MainCommands::perform (owner, MainCommands::loopToggle);
        updateTransportDisplay();
    };
    // Buttons click with any mouse button: a pop-up press on record opens only the record-mode menu.
    recordButton.onClick = [this]
    {
        // mouseDown sets the flag at the press and this click arrives at the release. Reading and
        // clearing it in one step means a pop-up press swallows just its own click, and the next
        // ordinary one toggles recording.
        if (! std::exchange (recordPopupPress, false))
            owner.setRecordingEnabled (! owner.getTransport().isRecording());
    };
    // Lets the toolbar's mouseDown see presses on the button, since onClick does not tell which
    // mouse button was used. False leaves out events from the button's own children.
    recordButton.addMouseListener (this, false);

    undoButton.getProperties().set ("transportIcon", "undo");
    redoButton.getProperties().set ("transportIcon", "redo");
    styleButton (undoButton, "menu", transparent, Theme::textSecondary);
    styleButton (redoButton, "menu", transparent, Theme::textSecondary);
    undoButton.tooltipText = [this] { return MainCommands::tooltip (owner, MainCommands::undo); };
    redoButton.tooltipText = [this] { return MainCommands::tooltip (owner, MainCommands::redo); };
    undoButton.onClick = [this] { MainCommands::perform (owner, MainCommands::undo); };
    redoButton.onClick = [this] { MainCommands::perform (owner, MainCommands::redo); };

    tempoField.setText ("120.0", juce::dontSendNotification);
    tempoField.setFont (Theme::monoFontOptions (14.0f));
    tempoField.setJustificationType (juce::Justification::centred);
    tempoField.onTextChange = [this] { applyTempoEntry(); };

    timeSigLabel.setText ("4/4", juce::dontSendNotification);
    timeSigLabel.setFont (Theme::monoFontOptions (14.0f));
    timeSigLabel.setJustificationType (juce::Justification::centred);
    for (auto* field : { &tempoField, &timeSigLabel })
    {
        field->setColour (juce::Label::textColourId, Theme::textPrimary);
        field->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        field->setColour (juce::Label::outlineColourId, juce::Colours::white.withAlpha (0.08f));
        field->setColour (juce::Label::backgroundWhenEditingColourId, Theme::fieldDark);
        field->setColour (juce::Label::textWhenEditingColourId, Theme::textBright);
        field->setColour (juce::Label::outlineWhenEditingColourId, Theme::accent);
        // Editing starts on a double-click, not a single one, and losing the focus keeps the typed
        // text, which then goes through onTextChange like an entry ended with Return.
        field->setEditable (false, true, false);
        // Return or Escape ends the typing: the song's keys (undo, play...) work again at once.
        // A click elsewhere took the focus already and keeps it.
        field->onEditorHide = [this, field]
        {
            // Deferred until the editor has gone and the focus has settled, so the check sees
            // where the keys really ended up. The toolbar may be deleted before the message runs;
            // `field` is one of its members, so the pointer must be tested before the field is
            // touched.
            juce::MessageManager::callAsync ([toolbar = juce::Component::SafePointer<ToolbarComponent> (this), field]
            {
                if (toolbar != nullptr && field->hasKeyboardFocus (true))
                    toolbar->owner.giveKeysToWindow();
            });
        };
    }
    timeSigLabel.onTextChange = [this] { applyMetreEntry (timeSigLabel, owner); };
    timeSigLabel.setTooltip (L10n::text ("Time signature: double-click to change it (for example 3/4). Set before generating; AI and MIDI import can change it.",
                                         "拍子: ダブルクリックで変更できます (例: 3/4)。生成前に決める基準値で、AI指示やMIDIインポートで変わります。"));

    timeDisplay.setText ("00:00:00.000", juce::dontSendNotification);
    timeDisplay.setFont (Theme::monoFontOptions (17.0f, juce::Font::bold));
    timeDisplay.setColour (juce::Label::textColourId, Theme::textBright);
    timeDisplay.setJustificationType (juce::Justification::centred);

    masterVolumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    masterVolumeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    masterVolumeSlider.setRange (0.0, 2.0, 0.01);
    masterVolumeSlider.setValue (0.8, juce::dontSendNotification);
    masterVolumeSlider.setColour (juce::Slider::trackColourId, Theme::accentLight);
    masterVolumeSlider.setColour (juce::Slider::backgroundColourId, Theme::fieldDark);
    masterVolumeSlider.setColour (juce::Slider::thumbColourId, Theme::sliderThumb);
    masterVolumeSlider.getProperties().set ("thinToolbarSlider", true);
    masterVolumeSlider.setTooltip (L10n::text ("Master volume", "マスター音量"));
    masterVolumeSlider.setLookAndFeel (&getToolbarLookAndFeel());
    // Every move is heard at once. A drag becomes one undo step and one change fan-out at the
    // release. A wheel notch comes as a drag of its own with no button down: a run of notches (or
    // of any other changes) is one in-place step, fanned out once when the run has paused.
    masterVolumeSlider.onDragStart = [this]
    {
        // Set for a real drag alone, so this optional doubles as the "dragging" flag that
        // onValueChange and onDragEnd test.
        if (juce::Desktop::getInstance().getNumDraggingMouseSources() > 0)
            masterVolumeAtPress = owner.getProject().masterVolume;
    };
    masterVolumeSlider.onValueChange = [this]
    {
        const auto volume = (float) masterVolumeSlider.getValue();
        const bool dragging = masterVolumeAtPress.has_value();
        // Outside a drag the in-place step is opened while the song still holds the old volume, so
        // this has to stay ahead of the write below.
        if (! dragging)
            ProjectUndoManager::beginInPlaceStepOf (owner.getProject(), "master volume");
        // The song is written during a drag too. updateTransportDisplay copies the song's volume
        // into the slider, so without this a refresh in mid-drag would pull the thumb back to
        // where it started.
        owner.getProject().masterVolume = volume;
        owner.getAudioEngine().setMasterVolume (volume);
        if (! dragging)
            owner.songEditedInPlace();
    };
    masterVolumeSlider.onDragEnd = [this]
    {
        // Wheel notches left the optional empty and were already recorded by onValueChange, so
        // there is nothing to commit for them.
        if (masterVolumeAtPress.has_value())
            commitMasterVolume ((float) masterVolumeSlider.getValue());
    };

    snapLabel.setText (L10n::text ("Snap", "スナップ"), juce::dontSendNotification);
    snapLabel.setFont (Theme::fontOptions (12.0f));
    snapLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    snapLabel.setJustificationType (juce::Justification::centred);

    // The ids 1 to 5 are the ones snapIdForTicks and snapTicksForId translate; a new entry has to
    // be added in all three places.
    snapCombo.addItem (L10n::text ("Bar", "小節"), 1);
    snapCombo.addItem (L10n::text ("Beat", "拍"), 2);
    snapCombo.addItem ("1/8", 3);
    snapCombo.addItem ("1/16", 4);
    snapCombo.addItem (L10n::text ("Off", "オフ"), 5);
    snapCombo.setSelectedId (1, juce::dontSendNotification);
    snapCombo.setColour (juce::ComboBox::backgroundColourId, Theme::bgSection);
    snapCombo.setColour (juce::ComboBox::textColourId, Theme::textBright);
    snapCombo.setColour (juce::ComboBox::outlineColourId, Theme::outline);
    snapCombo.setColour (juce::ComboBox::arrowColourId, Theme::accentBright);
    snapCombo.setLookAndFeel (&getToolbarLookAndFeel());
    // The snap is part of the song: a choice is an undo step, so an undo of another edit keeps it.
    snapCombo.onChange = [this]
    {
        // The comparison keeps a choice that stands for the grid already in the song from adding
        // an empty undo step.
        const auto ticks = snapTicksForId (snapCombo.getSelectedId(), owner.getProject().ppq);
        if (ticks != owner.getProject().snapGridTicks)
            owner.edit ("snap", [ticks] (MusicProject& song) { song.snapGridTicks = ticks; });
    };

    exportButton.setButtonText (L10n::text ("Export", "エクスポート"));
    exportButton.getProperties().set ("toolbarGlyph", "export");
    styleButton (exportButton, "compact", Theme::bgSection, Theme::accentBright);
    exportButton.setTooltip (L10n::text ("Export audio / MIDI / video", "オーディオ・MIDI・動画を書き出し"));
    exportButton.onClick = [this] { owner.showAudioExportDialog(); };

    settingsButton.setButtonText (L10n::text ("Settings", "設定"));
    settingsButton.getProperties().set ("toolbarGlyph", "gear");
    styleButton (settingsButton, "compact", Theme::field, Theme::textPrimary);
    settingsButton.setTooltip (L10n::text ("Settings: audio/MIDI devices, plugins, AI, shortcuts",
                                           "設定: オーディオ/MIDIデバイス・プラグイン・AI・ショートカット"));
    settingsButton.onClick = [this] { owner.showSettingsDialog (0, nullptr); };

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &fileButton, &editButton, &viewButton, &helpButton, &playButton, &recordButton, &stopButton,
             &loopButton, &undoButton, &redoButton, &tempoField, &timeSigLabel, &timeDisplay,
             &masterVolumeSlider, &snapLabel, &snapCombo, &exportButton, &settingsButton })
        addAndMakeVisible (c);
    // Added hidden: layOut shows it once there is an update and the window is wide enough.
    addChildComponent (updateButton);

    // A click on a toolbar button leaves the keys where they were (the song, or the field being
    // typed into), as a desktop toolbar does.
    for (auto* button : std::initializer_list<juce::Button*> { &fileButton, &editButton, &viewButton, &helpButton, &playButton,
                                                                &recordButton, &stopButton, &loopButton, &undoButton, &redoButton,
                                                                &exportButton, &settingsButton, &updateButton })
        button->setMouseClickGrabsKeyboardFocus (false);
}

// Cuts to whole milliseconds first and derives every field from that one integer, so no field can
// round up to 60 or 1000: 59.9996 s gives 00:00:59.999. For 3661.5 s, 3661500 ms gives
// 01:01:01.500. Negative times show as zero.
juce::String ToolbarComponent::formatTime (double seconds)
{
    const auto totalMs = (juce::int64) std::floor (juce::jmax (0.0, seconds) * 1000.0);
    const auto totalSeconds = totalMs / 1000;
    return juce::String::formatted ("%02d:%02d:%02d.%03d", (int) (totalSeconds / 3600), (int) (totalSeconds / 60 % 60),
                                    (int) (totalSeconds % 60), (int) (totalMs % 1000));
}

// The song stores Off as a negative value and Bar as 0; the other grids are fractions of ppq. With
// ppq 480, 480 is Beat, 240 is 1/8 and 120 is 1/16. A grid not in the list, such as 100, is shown
// as Bar.
int ToolbarComponent::snapIdForTicks (int snapGridTicks, int ppq)
{
    if (snapGridTicks < 0)
        return 5;
    if (snapGridTicks == 0)
        return 1;
    if (snapGridTicks == ppq)
        return 2;
    if (snapGridTicks == ppq / 2)
        return 3;
    if (snapGridTicks == ppq / 4)
        return 4;
    return 1;
}

// The inverse of snapIdForTicks for the five listed ids. Bar becomes the marker 0, not a length in
// ticks. Off, and an id of 0 for no selection, both give -1.
int ToolbarComponent::snapTicksForId (int id, int ppq)
{
    switch (id)
    {
        case 1:  return 0;
        case 2:  return ppq;
        case 3:  return ppq / 2;
        case 4:  return ppq / 4;
        default: return -1;
    }
}

// Turns a finished drag into one undo step. It may be called only while masterVolumeAtPress holds
// a value, because it reads it unchecked. The audio engine needs no call here, as onValueChange
// has already passed it the final volume.
void ToolbarComponent::commitMasterVolume (float volume)
{
    auto& song = owner.getProject();
    const auto before = *masterVolumeAtPress;
    // Cleared before either way out, so the next slider change is not mistaken for part of this
    // drag.
    masterVolumeAtPress.reset();
    // A drag that ends where it began leaves no undo step.
    if (volume == before)
    {
        song.masterVolume = volume;
        return;
    }
    // The step must hold the volume from before the drag, which the song no longer has.
    song.masterVolume = before;
    // For a drag from 0.8 to 1.2, the song is at 1.2 on entry, goes back to 0.8 above, and this
    // edit then takes it to 1.2, so undo returns to 0.8.
    owner.edit ("master volume", [volume] (MusicProject& edited) { edited.masterVolume = volume; });
}

// Copies the state of the song and the transport into the controls. The play, record and loop
// buttons are restyled only when their state differs from the one last shown, which spares
// restyling them on every periodic refresh.
void ToolbarComponent::updateTransportDisplay()
{
    auto& transport = owner.getTransport();
    const auto& song = owner.getProject();

    // While recording the transport runs, but play keeps its play icon. Play pressed while a song
    // that has just opened gets its instruments waits: its pause icon is dimmed until it sounds.
    const bool pause = transport.isPlaying() && ! transport.isRecording();
    const bool waiting = pause && owner.getAudioEngine().isWaitingForSong();
    if (pause != shownPause || waiting != shownWaiting)
    {
        shownPause = pause;
        shownWaiting = waiting;
        restyle (playButton, pause ? "pause" : "play", pause ? juce::Colour (0xff4a3820) : kRefreshedButtonBackground,
                 waiting ? Theme::textFaint : pause ? Theme::accentWarmBright : Theme::textBright);
        playButton.setTooltip (waiting ? L10n::text ("Waiting for the song's instruments to load - Space pauses",
                                                     "曲の楽器を読み込んでいます。読み込み後に再生します：Space で一時停止")
                                       : playTooltip());
        timeDisplay.setColour (juce::Label::textColourId, pause ? Theme::accentWarmBright : Theme::textBright);
    }

    if (transport.isRecording() != shownRecording)
    {
        shownRecording = transport.isRecording();
        restyle (recordButton, nullptr, shownRecording ? juce::Colour (0xff5c1218) : kRefreshedButtonBackground,
                 shownRecording ? juce::Colour (0xffff5560) : Theme::textSecondary);
    }

    undoButton.setEnabled (song.canUndo());
    redoButton.setEnabled (song.canRedo());

    // The playhead of a generated preview counts in the transport's own ppq and tempo, which can
    // differ from the song's, so the time and the tempo field follow the transport meanwhile.
    const bool preview = owner.isGeneratedPreviewActive ({});
    // The lower limits of 1, here and for the tempo, keep the division below from meeting a zero.
    const int ppq = juce::jmax (1, preview ? transport.getPpq() : song.ppq);
    const float tempo = juce::jmax (1.0f, preview ? transport.getTempoBpm() : song.tempoBpm);
    // Ticks over ppq are quarter notes, and 60 over the tempo is the length of one in seconds. At
    // ppq 480 and 120 BPM, tick 960 is 2 quarters, so 1 second. The cast to double comes first, or
    // the division would drop fractions of a quarter.
    timeDisplay.setText (formatTime ((double) transport.getPlayheadTick() / ppq * 60.0 / tempo), juce::dontSendNotification);

    // Rounded to the one decimal the field shows: 123.456 becomes 123.5. A tempo of 310 would show
    // as 300.0 while the song keeps its own value. applyTempoEntry falls back to this number when
    // an entry is refused.
    lastTempo = juce::jlimit (kMinTempo, kMaxTempo, std::round (tempo * 10.0f) / 10.0f);
    showUnlessBeingEdited (tempoField, juce::String (lastTempo, 1));
    showUnlessBeingEdited (timeSigLabel, juce::String (song.timeSigNumerator) + "/" + juce::String (song.timeSigDenominator));
    masterVolumeSlider.setValue (song.masterVolume, juce::dontSendNotification);

    if (transport.isLoopEnabled() != shownLooping)
    {
        shownLooping = transport.isLoopEnabled();
        restyle (loopButton, nullptr, shownLooping ? juce::Colour (0xff33291a) : kRefreshedButtonBackground,
                 shownLooping ? Theme::accentWarmBright : Theme::accentLight);
    }

    snapCombo.setSelectedId (snapIdForTicks (song.snapGridTicks, song.ppq), juce::dontSendNotification);
    // paint reads the project's file name afresh, so this also brings a changed name to the
    // screen.
    repaint();
}

// An empty version withdraws the button. Reporting the same version again does nothing, which
// avoids a needless new layout.
void ToolbarComponent::setUpdateAvailable (const juce::String& version)
{
    if (version == updateVersion)
        return;
    updateVersion = version;
    updateAvailable = version.isNotEmpty();
    if (updateAvailable)
    {
        updateButton.setButtonText (L10n::text ("Update", "更新"));
        updateButton.setTooltip (L10n::isJapanese()
                                     ? juce::String::fromUTF8 ("バージョン ") + version + juce::String::fromUTF8 (" が利用できます — クリックでインストールして再起動")
                                     : "Version " + version + juce::String::fromUTF8 (" is available — click to install and restart"));
    }
    updateButton.setVisible (updateAvailable);
    // The layout has the last word on visibility: it hides the button again in a window under 1150
    // pixels and hands out the space that showing or hiding it changes.
    resized();
}

// Accepts 20 to 300 and otherwise puts the last good tempo back: "128 bpm" is taken as 128, while
// "abc" reads as 0 and "310" is too high. An accepted text stays as typed until the next refresh
// formats it.
void ToolbarComponent::applyTempoEntry()
{
    // The number at the start of the text; anything else reads as 0 and is refused.
    const float typed = tempoField.getText().trim().getFloatValue();
    if (typed >= kMinTempo && typed <= kMaxTempo)
    {
        lastTempo = typed;
        auto& song = owner.getProject();
        // Entering the tempo the song already has adds no undo step.
        if (song.tempoBpm != typed)
        {
            owner.edit ("Set Tempo", [&] (MusicProject& target)
            {
                target.tempoBpm = typed;
                // The transport keeps a tempo of its own, so it has to be told along with the
                // song.
                owner.getTransport().setTempoBpm (typed);
            });
        }
        return;
    }
    tempoField.setText (juce::String (lastTempo, 1), juce::dontSendNotification);
}

void ToolbarComponent::mouseDown (const juce::MouseEvent& e)
{
    // The toolbar also receives presses on its own background here, and those must not touch the
    // flag.
    if (e.eventComponent != &recordButton)
        return;
    // Written at every press, not just set by pop-up ones, so a right press released off the
    // button, which brings no click, cannot swallow a later left click.
    recordPopupPress = e.mods.isPopupMenu();
    if (recordPopupPress)
        showRecordModeMenu();
}

void ToolbarComponent::resized()
{
    // From the roomiest row to the tightest, each gives up one more thing, down to the main
    // window's narrowest (1024 pixels); the first row whose items all fit is laid out.
    static constexpr RowFit fits[] = {
        { true, true, true, true, true, true },
        { false, true, true, true, true, true },
        { false, false, true, true, true, true },
        { false, false, false, true, true, true },
        { false, false, false, false, true, true },
        { false, false, false, false, false, true },
        { false, false, false, false, false, false },
    };
    // layOut moves the controls while it tries, so each attempt overwrites the one before. If even
    // the tightest row does not fit, its layout is the one that stays.
    for (const auto& fit : fits)
        if (layOut (fit))
            return;
}

// Fixed items are cut first, from the right edge and then from the left, and the optional ones
// share what remains in the middle. In the tightest row at 1024 pixels the right side takes 182
// and the left at most 662. That leaves at least 180 for the tempo and metre fields, which need
// 114.
bool ToolbarComponent::layOut (const RowFit& fit)
{
    const int h = getHeight();
    auto area = getLocalBounds();
    const auto place = [h] (juce::Component& c, juce::Rectangle<int> slot, bool shortHeight)
    {
        // Leaves 11 pixels above and below a short control and 9 for the others; a toolbar lower
        // than those margins gives a height of 0, not a negative one.
        c.setBounds (shortHeight ? slot.withY (11).withHeight (juce::jmax (0, h - 22)) : slot.withY (9).withHeight (juce::jmax (0, h - 18)));
    };
    const auto captionOnly = [] (juce::TextButton& button, bool withCaption)
    {
        // Records the choice for drawing and hands the flag back, so the button's look and the
        // width picked by the caller cannot disagree.
        button.getProperties().set ("glyphOnly", ! withCaption);
        return withCaption;
    };

    cut (area, 10, false);
    place (exportButton, cut (area, captionOnly (exportButton, fit.exportCaption) ? 124 : 36, false), false);
    cut (area, 8, false);
    // Depends on the window width and not on `fit`, so the update button costs narrow windows no
    // room.
    const bool badge = updateAvailable && getWidth() >= 1150;
    updateButton.setVisible (badge);
    if (badge)
    {
        place (updateButton, cut (area, fit.settingsCaption ? 96 : 84, false), false);
        cut (area, 8, false);
    }
    place (settingsButton, cut (area, captionOnly (settingsButton, fit.settingsCaption) ? 96 : 36, false), false);
    cut (area, 10, false);
    place (masterVolumeSlider, cut (area, 76, false), true);
    cut (area, 6, false);

    // Left empty for the project name, which paint draws from 16 to 144; the two numbers must be
    // changed together.
    cut (area, 152, true);
    const std::pair<juce::TextButton*, int> menus[] = { { &fileButton, 68 }, { &editButton, 64 }, { &viewButton, 64 }, { &helpButton, 64 } };
    for (const auto& [button, wide] : menus)
    {
        // A narrow row gives each menu the width of its caption.
        const auto captionWidth = (int) std::ceil (getToolbarLookAndFeel().getTextButtonFont (*button, h).getStringWidthFloat (button->getButtonText()));
        // The caption gets 20 pixels of padding but no more than the wide size: for a limit of 64,
        // a 30-pixel caption gives 50 and a 60-pixel one gives 64.
        place (*button, cut (area, fit.wideMenus ? wide : juce::jmin (wide, captionWidth + 20), true), false);
    }
    viewButton.setVisible (true);
    helpButton.setVisible (true);
    cut (area, 6, true);
    place (undoButton, cut (area, 30, true), true);
    place (redoButton, cut (area, 30, true), true);
    cut (area, 14, true);
    place (stopButton, cut (area, 36, true), false);
    cut (area, 4, true);
    place (playButton, cut (area, 36, true), false);
    cut (area, 4, true);
    place (recordButton, cut (area, 36, true), false);
    cut (area, 4, true);
    place (loopButton, cut (area, 36, true), false);
    cut (area, 14, true);

    // The items the row keeps, each shown only whole (the snap caption only with room for its box
    // too); false when one of them did not fit.
    bool allFit = true;
    const auto optional = [&] (juce::Component& c, bool wanted, int width, int roomNeeded, int gapAfter)
    {
        const bool shown = wanted && area.getWidth() >= roomNeeded;
        // An item the row does not want counts as fitting. A wanted one without room fails the
        // row, but the rest are still placed, since this may be the layout that stays.
        allFit = allFit && shown == wanted;
        c.setVisible (shown);
        if (shown)
        {
            place (c, cut (area, width, true), false);
            cut (area, gapAfter, true);
        }
    };
    // The caption asks for 134 pixels although it takes 62, so with 100 left it gives way and the
    // box can still appear.
    optional (snapLabel, fit.snapBox && fit.snapCaption, 62, 62 + 72, 0);
    optional (snapCombo, fit.snapBox, 72, 72, 8);
    // Tempo and metre are wanted in every row; no step of the narrowing gives them up.
    optional (tempoField, true, 64, 64, 6);
    optional (timeSigLabel, true, 44, 44, 6);
    optional (timeDisplay, fit.timeReadout, 112, 112, 0);
    return allFit;
}

void ToolbarComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (Theme::bgToolbar);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawHorizontalLine (h - 1, 0.0f, (float) w);

    g.setColour (juce::Colours::white.withAlpha (0.055f));
    // The separators take their positions from the placed buttons, so they follow whichever row
    // was chosen.
    for (const int x : { stopButton.getX() - 6, loopButton.getRight() + 6, exportButton.getX() - 8 })
        g.drawVerticalLine (x, 8.0f, (float) (h - 8));

    const auto& file = owner.getProjectManager().currentFile;
    // A project without a file on disk, whether unsaved or since removed, appears under the
    // placeholder name.
    const auto name = file.existsAsFile() ? file.getFileNameWithoutExtension() : L10n::text ("New Project", "新規プロジェクト");
    g.setFont (Theme::fontOptions (13.5f, juce::Font::bold));
    g.setColour (Theme::textPrimary);
    // The name is cut to 22 characters, and one still wider than 128 pixels ends in an ellipsis,
    // so it stays clear of the File menu.
    g.drawText (name.substring (0, 22), juce::Rectangle<int> (16, 0, 128, h), juce::Justification::centredLeft, true);
}
