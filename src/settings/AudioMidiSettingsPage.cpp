/*
 * Builds and runs the settings page for the audio device, MIDI input, MIDI recording and MIDI
 * filters. A control's handler changes the engine, recorder or owner first; the MIDI input,
 * recording and filter handlers then write the resulting state to a settings file. Text flows the
 * other way: the refresh methods read the engines and fill the labels, on a device change and, for
 * the device status, on a timer. That timer also follows the height of the embedded device
 * selector. resized and paint both take their panels from layoutPanels, so controls and
 * backgrounds stay aligned.
 */
#include "settings/AudioMidiSettingsPage.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"
#include "settings/SettingsComponent.h"
#include "settings/SettingsUi.h"

#include <array>
#include <sstream>

namespace
{
    // Selector content up to this height fits the audio panel as it stands; timerCallback adds
    // only what goes beyond it. The 226 pixel panel leaves the selector 226 - 32 - 32 = 162
    // pixels, so 10 remain below content of exactly 152.
    constexpr int kSelectorBaseHeight = 152;
    constexpr int kPanelMaxWidth = 940;
    constexpr const char* kInputKey = "midi.inputDeviceId";
    // Stored when no input is in use, so that a deliberate "off" differs from a setting that was
    // never written.
    constexpr const char* kDisabledInput = "__DISABLED__";
    // Combo item ids. Id 0 means "nothing selected" to a ComboBox, so they start at 1. Devices
    // count up from 100 by their index in midiDevices: the third device is 102.
    constexpr int kAllInputsItem = 1, kDisabledItem = 2, kFirstDeviceItem = 100;
    constexpr double kActivityWindowMs = 2500.0;

    // The tick count doubles as the combo item id, so getSelectedId() gives the value to record
    // with and no lookup is needed. It must therefore be unique and not 0. A quarter note is 480
    // ticks, hence 480 / 4 = 120 for 1/16 and 480 / 3 = 160 for the triplet 1/8T.
    struct TickItem
    {
        int ticks;
        const char* text;
    };

    const TickItem kTickItems[] = {
        { 30, "1/64 (30 ticks)" },  { 60, "1/32 (60 ticks)" },   { 80, "1/16T (80 ticks)" }, { 120, "1/16 (120 ticks)" },
        { 160, "1/8T (160 ticks)" }, { 240, "1/8 (240 ticks)" }, { 480, "1/4 (480 ticks)" }, { 960, "1/2 (960 ticks)" },
    };

    // Ties one toggle to its engine flag and its settings key. The pointer to member lets one loop
    // read and write the flags without a branch for each filter.
    struct FilterEntry
    {
        const char* english;
        const char* japanese;
        const char* tooltipEnglish;
        const char* tooltipJapanese;
        std::atomic<bool> MidiEngine::*flag;
        const char* key;
    };

    // The order matters: the constructor and resized use the same index for this table, for
    // filterToggles and for the column widths. A new filter needs an element in each of the three.
    const FilterEntry kFilters[] = {
        { "Discard Aftertouch", "アフタータッチを捨てる",
          "Key pressure sent by the keyboard after a note is held. Instruments use it for vibrato or swells. Check this only if your controller floods the input with pressure data.",
          "鍵盤を押し込んだ後に送られる圧力データ。音源はビブラートや音量変化に使います。コントローラーが圧力データを大量に垂れ流す場合だけチェックしてください。",
          &MidiEngine::filterAftertouch, "midi.filterAftertouch" },
        { "Discard SysEx", "SysExを捨てる",
          "Manufacturer-specific bulk data (patch dumps, device settings). It carries no notes, so it is discarded by default.",
          "メーカー独自の一括データ（音色ダンプや機器設定）。演奏情報は含まないため既定で捨てます。",
          &MidiEngine::filterSysEx, "midi.filterSysEx" },
        { "Discard Program Change", "プログラムチェンジを捨てる",
          "Patch-select messages. Blocking them stops the keyboard from switching the sound of the track you are playing.",
          "音色切り替えメッセージ。捨てると、鍵盤側の操作で演奏中トラックの音色が勝手に変わらなくなります。",
          &MidiEngine::filterProgramChange, "midi.filterProgramChange" },
        { "Discard Pitch Bend", "ピッチベンドを捨てる",
          "The pitch wheel. Blocking it keeps a drifting or badly centred wheel from detuning everything you play.",
          "ピッチホイール。中心がズレたホイールで演奏全体の音程が狂うのを防ぎたい時に捨てます。",
          &MidiEngine::filterPitchBend, "midi.filterPitchBend" },
    };

    void stylePrimary (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, Theme::buttonPrimaryBg);
        button.setColour (juce::TextButton::textColourOffId, Theme::buttonPrimaryText);
        button.setColour (juce::TextButton::textColourOnId, Theme::buttonPrimaryText);
    }

    void styleSecondary (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, SettingsUi::secondaryButton);
        button.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    }

    // Takes a plain Component because the constructor also applies these colours to the device
    // selector, which is not a ComboBox.
    void styleCombo (juce::Component& combo)
    {
        combo.setColour (juce::ComboBox::backgroundColourId, Theme::field);
        combo.setColour (juce::ComboBox::textColourId, Theme::textBright);
        combo.setColour (juce::ComboBox::outlineColourId, Theme::outlineSoft);
    }

    void styleToggle (juce::ToggleButton& toggle)
    {
        toggle.setColour (juce::ToggleButton::textColourId, Theme::textPrimary);
        toggle.setColour (juce::ToggleButton::tickColourId, SettingsUi::controlAccent);
        toggle.setColour (juce::ToggleButton::tickDisabledColourId, Theme::textTertiary);
    }

    /** Selects the item with that id, or nothing when there is none (without notification). */
    void selectIdOrNothing (juce::ComboBox& combo, int id)
    {
        // With nothing selected, getSelectedId() returns 0, which the constructor then reads as
        // "the stored value is not on the list".
        if (combo.indexOfItemId (id) >= 0)
            combo.setSelectedId (id, juce::dontSendNotification);
        else
            combo.setSelectedItemIndex (-1, juce::dontSendNotification);
    }

    /** Places `width` pixels at the left of the row (fewer when the row is shorter). */
    juce::Rectangle<int> take (juce::Rectangle<int>& row, int width)
    {
        // The row shrinks by what was taken, so calls place controls from left to right, and a
        // call whose result is dropped leaves a gap. Once the row is used up, further controls get
        // zero width instead of overlapping.
        return row.removeFromLeft (juce::jmin (width, row.getWidth()));
    }

    /** Takes a panel of that height from the top of the area, as wide as allowed. */
    juce::Rectangle<int> takePanel (juce::Rectangle<int>& area, int gap, int height)
    {
        // Only the returned panel is narrowed. The area keeps its full width for the next panel,
        // and panels wider than the limit stay at the left edge.
        area.removeFromTop (gap);
        return area.removeFromTop (height).withWidth (juce::jmin (area.getWidth(), kPanelMaxWidth));
    }

    /** Up to six significant digits, no decimal point for a whole number (44100, 22050.5). */
    juce::String generalNotation (double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    // Takes 20 pixels off each side and 16 off the top and bottom. The panel heights in
    // layoutPanels include this: 146 for the MIDI input leaves 114, exactly its rows of 26 + 6 +
    // 48 + 8 + 26.
    juce::Rectangle<int> panelContent (juce::Rectangle<int> panel)
    {
        return panel.reduced (20, 16);
    }
}

// Each call makes a new object, so a writer has to set its values and call save() on the same one.
std::unique_ptr<SettingsFile> createAppSettingsFile()
{
    return std::make_unique<SettingsFile>();
}

// 240 gives "1/8 (240 ticks)"; a count outside the table, such as 100, gives "100 ticks".
juce::String midiTickLabel (int ticks)
{
    for (const auto& item : kTickItems)
        if (item.ticks == ticks)
            return item.text;
    return juce::String (ticks) + " ticks";
}

//==============================================================================
AudioMidiSettingsPage::AudioMidiSettingsPage (MainComponent& mainComponent)
    : owner (mainComponent),
      deviceSelector (std::make_unique<juce::AudioDeviceSelectorComponent> (mainComponent.getAudioEngine().getDeviceManager(),
                                                                            0, 2, 2, 2, false, false, true, true))
{
    auto& midi = owner.getMidiEngine();
    auto& recorder = owner.getMidiRecorder();

    // The selector was created with its own MIDI lists switched off, as this page has its own MIDI
    // controls, and with the advanced options behind a button. That button changes the height of
    // its content, which timerCallback watches.
    deviceSelector->setColour (juce::Label::textColourId, Theme::textPrimary);
    deviceSelector->setColour (juce::TextButton::buttonColourId, SettingsUi::secondaryButton);
    deviceSelector->setColour (juce::TextButton::textColourOffId, Theme::textBright);
    styleCombo (*deviceSelector);

    titleLabel.setText (L10n::text ("Audio / MIDI Settings", "オーディオ / MIDI設定"), juce::dontSendNotification);
    SettingsUi::stylePageTitle (titleLabel);
    hintLabel.setText (L10n::text ("Check the output device and your MIDI keyboard here.",
                                   "音の出力先とMIDIキーボードの状態をここで確認できます。"),
                       juce::dontSendNotification);
    SettingsUi::styleHintLabel (hintLabel);
    deviceNameLabel.setFont (Theme::fontOptions (20.0f, 1));
    deviceNameLabel.setColour (juce::Label::textColourId, Theme::textBright);
    SettingsUi::styleHintLabel (deviceDetailLabel);
    SettingsUi::styleStatusLabel (midiStatusLabel);

    testToneButton.setButtonText (L10n::text ("Play Test Tone", "テスト音を鳴らす"));
    stylePrimary (testToneButton);
    testToneButton.onClick = [this] { owner.getAudioEngine().triggerTestTone (69, 0.35f, 0.18f); };

    audioSectionLabel.setText (L10n::text ("Audio Device", "オーディオデバイス"), juce::dontSendNotification);
    SettingsUi::styleSectionLabel (audioSectionLabel);
    midiSectionLabel.setText (L10n::text ("MIDI Input", "MIDI入力"), juce::dontSendNotification);
    SettingsUi::styleSectionLabel (midiSectionLabel);
    deviceFieldLabel.setText (L10n::text ("Device", "デバイス"), juce::dontSendNotification);
    SettingsUi::styleFieldLabel (deviceFieldLabel);
    styleCombo (midiInputCombo);
    // Runs for the user's choices only: refreshMidiState fills and selects without notification,
    // otherwise handleInputChoice, which calls it, would trigger itself again.
    midiInputCombo.onChange = [this] { handleInputChoice(); };
    refreshButton.setButtonText (L10n::text ("Refresh", "更新"));
    styleSecondary (refreshButton);
    refreshButton.onClick = [this] { refreshMidiState(); };
    disableButton.setButtonText (L10n::text ("Disable", "無効化"));
    styleSecondary (disableButton);
    disableButton.onClick = [this]
    {
        // The order matters: saving reads the engine's state, so a save before this call would
        // store the input that is being switched off.
        owner.getMidiEngine().disableInput();
        saveMidiInputPreference();
        refreshMidiState();
    };
    SettingsUi::styleStatusLabel (currentInputLabel);

    filterSectionLabel.setText (L10n::text ("MIDI Filter  \xe2\x80\x94  checked = discard these incoming messages",
                                            "MIDIフィルター  —  チェックした種類の受信MIDIを捨てる"),
                                juce::dontSendNotification);
    SettingsUi::styleSectionLabel (filterSectionLabel);
    for (size_t i = 0; i < filterToggles.size(); ++i)
    {
        auto& toggle = filterToggles[i];
        const auto& entry = kFilters[i];
        toggle.setButtonText (L10n::text (entry.english, entry.japanese));
        toggle.setTooltip (L10n::text (entry.tooltipEnglish, entry.tooltipJapanese));
        styleToggle (toggle);
        // The engine's flag is the source of the shown state; without notification, building the
        // page writes no settings.
        toggle.setToggleState ((midi.*entry.flag).load(), juce::dontSendNotification);
        // Captures the index by value. The local references end with this pass of the loop, while
        // the handler lives as long as the toggle.
        toggle.onClick = [this, i]
        {
            (owner.getMidiEngine().*kFilters[i].flag).store (filterToggles[i].getToggleState());
            // Reads the flags back from the engine, so the store above has to come first.
            storeFilterSettings();
        };
    }

    recordingSectionLabel.setText (L10n::text ("MIDI Recording", "MIDI録音"), juce::dontSendNotification);
    SettingsUi::styleSectionLabel (recordingSectionLabel);
    quantizeToggle.setButtonText (L10n::text ("Quantize while recording", "録音中にクオンタイズ"));
    styleToggle (quantizeToggle);
    quantizeToggle.onClick = [this] { applyMidiRecordingSettings (true); };
    gridLabel.setText (L10n::text ("Grid", "グリッド"), juce::dontSendNotification);
    SettingsUi::styleFieldLabel (gridLabel);
    minLengthLabel.setText (L10n::text ("Minimum note length", "最小ノート長"), juce::dontSendNotification);
    SettingsUi::styleFieldLabel (minLengthLabel);
    for (auto* combo : { &gridCombo, &minLengthCombo })
    {
        styleCombo (*combo);
        for (const auto& item : kTickItems)
            combo->addItem (item.text, item.ticks);
        // Already active while the constructor goes on, which is why the selections made further
        // down are sent without notification: opening the page must not write the settings.
        combo->onChange = [this] { applyMidiRecordingSettings (true); };
    }
    audioCaptureToggle.setButtonText (L10n::text ("Also capture audio input (mic/line) while recording",
                                                  "録音時にオーディオ入力（マイク/ライン）も録音する"));
    styleToggle (audioCaptureToggle);
    audioCaptureToggle.setToggleState (owner.isRecordAudioInputEnabled(), juce::dontSendNotification);
    audioCaptureToggle.onClick = [this] { owner.setRecordAudioInputEnabled (audioCaptureToggle.getToggleState()); };
    recordModeLabel.setText (L10n::text ("Record mode", "録音モード"), juce::dontSendNotification);
    SettingsUi::styleFieldLabel (recordModeLabel);
    styleCombo (recordModeCombo);
    recordModeCombo.addItem (L10n::text ("Replace (overwrite existing notes)", "上書き（既存ノートを置き換え）"), 1);
    recordModeCombo.addItem (L10n::text ("Overdub (layer on top of existing notes)", "オーバーダブ（既存ノートに重ねる）"), 2);
    // Item 1 replaces and item 2 overdubs; the handler below tests for the same 2.
    recordModeCombo.setSelectedId (recorder.overdub ? 2 : 1, juce::dontSendNotification);
    recordModeCombo.onChange = [this] { owner.setRecordOverdubMode (recordModeCombo.getSelectedId() == 2); };
    SettingsUi::styleStatusLabel (recordingStatusLabel);

    deviceSelector->setColour (juce::GroupComponent::outlineColourId, Theme::outlineSoft);
    deviceSelector->setColour (juce::GroupComponent::textColourId, Theme::textPrimary);
    for (auto* child : std::initializer_list<juce::Component*> {
             deviceSelector.get(), &titleLabel, &hintLabel, &deviceNameLabel, &deviceDetailLabel, &midiStatusLabel,
             &audioSectionLabel, &midiSectionLabel, &testToneButton, &deviceFieldLabel, &midiInputCombo, &refreshButton,
             &disableButton, &currentInputLabel, &filterSectionLabel, &recordingSectionLabel, &quantizeToggle, &gridLabel,
             &gridCombo, &minLengthLabel, &minLengthCombo, &audioCaptureToggle, &recordModeLabel, &recordModeCombo,
             &recordingStatusLabel })
        addAndMakeVisible (child);
    for (auto& toggle : filterToggles)
        addAndMakeVisible (toggle);

    // The engine has a single callback slot. The handler found there is kept aside, does not run
    // while this page exists, and is put back by the destructor.
    previousDevicesChanged = std::move (midi.onDevicesChanged);
    midi.onDevicesChanged = [this]
    {
        refreshMidiState();
        refreshDeviceStatus();
    };

    // Fills the device list and the input combo at once, without waiting for a device change.
    refreshMidiState();

    // The toggle and both combos must hold the recorder's values before applyMidiRecordingSettings
    // runs, because it copies the controls back into the recorder.
    quantizeToggle.setToggleState (recorder.quantizeEnabled, juce::dontSendNotification);
    selectIdOrNothing (gridCombo, recorder.quantizeTicks);
    selectIdOrNothing (minLengthCombo, recorder.minNoteTicks);
    // A stored value off the list shows (and records with) the nearest usual default; it is
    // written only when the user changes a recording option.
    if (gridCombo.getSelectedId() == 0)
        gridCombo.setSelectedId (120, juce::dontSendNotification);
    // For example, a stored minimum of 50 ticks is not on the list, so 60 is selected and used
    // from here on, while the settings file keeps 50 for now.
    if (minLengthCombo.getSelectedId() == 0)
        minLengthCombo.setSelectedId (60, juce::dontSendNotification);
    // Puts any replaced value into the recorder and writes the status line; false keeps the
    // settings file as it is.
    applyMidiRecordingSettings (false);

    refreshDeviceStatus();
    // Every 250 ms, which limits how late the activity dot and the selector's height can follow.
    startTimerHz (4);
}

AudioMidiSettingsPage::~AudioMidiSettingsPage()
{
    // The timer stops and the callback is replaced while the members still exist, so neither can
    // reach a page that is being destroyed. As the earlier handler is put back, pages sharing an
    // engine must close in the reverse order of opening.
    stopTimer();
    owner.getMidiEngine().onDevicesChanged = std::move (previousDevicesChanged);
}

//==============================================================================
void AudioMidiSettingsPage::refreshMidiState()
{
    auto& midi = owner.getMidiEngine();
    // This copy and the combo are rebuilt together because the item ids are indexes into it.
    // handleInputChoice looks devices up here, not in a newer list whose order may differ.
    midiDevices = midi.getAvailableDevices();

    // A notification here would run handleInputChoice with id 0, which saves and then calls this
    // method again.
    midiInputCombo.clear (juce::dontSendNotification);
    midiInputCombo.addItem (L10n::text ("All MIDI inputs", "すべてのMIDI入力"), kAllInputsItem);
    midiInputCombo.addItem (L10n::text ("Disabled", "無効"), kDisabledItem);
    for (int i = 0; i < midiDevices.size(); ++i)
        midiInputCombo.addItem (midiDevices[i].name, kFirstDeviceItem + i);

    const auto current = L10n::text ("Current: ", "現在: ");
    if (midi.isAllInputsMode())
    {
        midiInputCombo.setSelectedId (kAllInputsItem, juce::dontSendNotification);
        currentInputLabel.setText (current + L10n::text ("All MIDI inputs", "すべてのMIDI入力"), juce::dontSendNotification);
        return;
    }

    for (int i = 0; i < midiDevices.size(); ++i)
    {
        // Matched by identifier, since two devices can share a name; the name is only for display.
        if (midiDevices[i].identifier == midi.getCurrentInputId())
        {
            midiInputCombo.setSelectedId (kFirstDeviceItem + i, juce::dontSendNotification);
            currentInputLabel.setText (current + midiDevices[i].name, juce::dontSendNotification);
            return;
        }
    }

    // Reached when no listed device is the current input, either because none is set or because
    // the one that is set is not in the list.
    midiInputCombo.setSelectedId (kDisabledItem, juce::dontSendNotification);
    currentInputLabel.setText (midiDevices.isEmpty() ? L10n::text ("No MIDI input devices found.", "MIDI入力デバイスが見つかりません。")
                                                     : current + L10n::text ("Disabled", "無効"),
                               juce::dontSendNotification);
}

void AudioMidiSettingsPage::refreshDeviceStatus()
{
    auto& devices = owner.getAudioEngine().getDeviceManager();
    if (auto* device = devices.getCurrentAudioDevice())
    {
        const auto rate = device->getCurrentSampleRate();
        const auto buffer = device->getCurrentBufferSizeSamples();
        // One buffer plus the device's own output latency, in milliseconds: (512 + 448) * 1000 /
        // 48000 = 20.0. A device that reports no rate shows 0.0 instead of dividing by zero.
        const auto latencyMs = rate > 0.0 ? (buffer + device->getOutputLatencyInSamples()) * 1000.0 / rate : 0.0;
        auto detail = device->getTypeName() + "  |  " + generalNotation (rate) + " Hz  |  " + juce::String (buffer)
                      + " samples  |  " + L10n::text ("output latency ~", "出力遅延 約") + juce::String (latencyMs, 1) + " ms";

        // Only where a low-latency ASIO type exists (never on this platform).
        bool asioAvailable = false;
        for (auto* type : devices.getAvailableDeviceTypes())
            asioAvailable = asioAvailable || type->getTypeName() == "ASIO";
        // The hint needs both: an ASIO type on offer and a current device of another type.
        if (asioAvailable && device->getTypeName() != "ASIO")
            detail += L10n::text ("   * Choose ASIO below for low latency", "　※遅延が気になる場合は種類でASIOを選択");

        deviceNameLabel.setText (device->getName(), juce::dontSendNotification);
        deviceDetailLabel.setText (detail, juce::dontSendNotification);
    }
    else
    {
        deviceNameLabel.setText (L10n::text ("No output device", "出力デバイスがありません"), juce::dontSendNotification);
        deviceDetailLabel.setText (L10n::text ("Select an audio output below.", "下のオーディオデバイス設定で出力を選んでください。"),
                                   juce::dontSendNotification);
    }

    auto& midi = owner.getMidiEngine();
    auto status = L10n::text ("MIDI input: ", "MIDI入力: ");
    if (midi.isAllInputsMode())
    {
        status += L10n::text ("All devices", "すべてのデバイス");
    }
    else if (midi.getCurrentInputId().isNotEmpty())
    {
        // The identifier stands in as the name when the device is not in the list, so the status
        // is not left blank.
        auto name = midi.getCurrentInputId();
        for (const auto& device : midi.getAvailableDevices())
            if (device.identifier == midi.getCurrentInputId())
            {
                name = device.name;
                break;
            }
        status += name;
    }
    else
    {
        status += L10n::text ("Disabled", "無効");
    }

    const auto lastNote = midi.getLastNoteActivityMs();
    // A time of 0 counts as "no note yet". With a last note at 10000 ms the dot stays lit while
    // the clock is below 12500, and goes out at the next refresh after that.
    const bool lit = lastNote > 0.0 && clock() - lastNote < kActivityWindowMs;
    if (lit)
        status += L10n::text ("   - receiving notes", "　♪ 入力を検知中");
    midiStatusLabel.setText (status, juce::dontSendNotification);

    // The labels redraw themselves, but paint draws the dot. Repainting only on a change spares
    // the whole page a redraw four times a second.
    if (lit != midiActivityLit)
    {
        midiActivityLit = lit;
        repaint();
    }
}

void AudioMidiSettingsPage::saveMidiInputPreference()
{
    auto settings = createAppSettingsFile();
    if (settings == nullptr)
        return;

    const auto& midi = owner.getMidiEngine();
    // One key holds three cases: the all-inputs id, a device identifier, or the disabled marker.
    // The value comes from the engine and not from the combo, so callers switch the engine first.
    settings->setValue (kInputKey, midi.isAllInputsMode() ? juce::String (MidiEngine::allInputsId)
                                   : midi.getCurrentInputId().isNotEmpty() ? midi.getCurrentInputId()
                                                                           : juce::String (kDisabledInput));
    settings->save();
}

void AudioMidiSettingsPage::handleInputChoice()
{
    auto& midi = owner.getMidiEngine();
    const auto id = midiInputCombo.getSelectedId();
    if (id == kDisabledItem)
        midi.disableInput();
    else if (id == kAllInputsItem)
        midi.enableAllInputs();
    else if (id >= kFirstDeviceItem && id - kFirstDeviceItem < midiDevices.size())
        midi.enableInput (midiDevices[id - kFirstDeviceItem].identifier);

    // Saves and then shows what the engine now reports, which need not be what was picked if the
    // device did not open.
    saveMidiInputPreference();
    refreshMidiState();
}

void AudioMidiSettingsPage::storeFilterSettings()
{
    auto settings = createAppSettingsFile();
    if (settings == nullptr)
        return;

    auto& midi = owner.getMidiEngine();
    // Writes all the flags whichever toggle was clicked, so the stored set matches the engine
    // after a single save.
    for (const auto& entry : kFilters)
        settings->setValue (entry.key, (midi.*entry.flag).load());
    settings->save();
}

void AudioMidiSettingsPage::applyMidiRecordingSettings (bool persist)
{
    auto& recorder = owner.getMidiRecorder();
    // Takes the combo's choice, else the recorder's value, else the default, and holds the result
    // to 1..1920 ticks, four quarter notes at most. So (240, 120, 120) gives 240, (0, 4000, 120)
    // gives 1920 and (0, 0, 60) gives 60.
    const auto pick = [] (int selected, int current, int fallback)
    {
        return juce::jlimit (1, 1920, selected > 0 ? selected : (current > 0 ? current : fallback));
    };
    const auto enabled = quantizeToggle.getToggleState();
    const auto grid = pick (gridCombo.getSelectedId(), recorder.quantizeTicks, 120);
    const auto minimum = pick (minLengthCombo.getSelectedId(), recorder.minNoteTicks, 60);
    // The recorder is updated whether or not the values are stored; persist only decides about the
    // file.
    recorder.quantizeEnabled = enabled;
    recorder.quantizeTicks = grid;
    recorder.minNoteTicks = minimum;

    if (persist)
    {
        if (auto settings = createAppSettingsFile())
        {
            settings->setValue ("midi.recordQuantizeEnabled", enabled);
            settings->setValue ("midi.recordQuantizeTick", grid);
            settings->setValue ("midi.recordMinDurationTick", minimum);
            settings->save();
        }
    }

    // Built from the values just applied, so the line shows what recording will use even where a
    // combo has no selection.
    recordingStatusLabel.setText (L10n::text ("Record quantize: ", "録音クオンタイズ: ")
                                      + (enabled ? L10n::text ("ON (", "オン (") + midiTickLabel (grid) + ")" : L10n::text ("OFF", "オフ"))
                                      + L10n::text (" / Minimum note length: ", " / 最小ノート長: ") + midiTickLabel (minimum)
                                      + L10n::text (" / Preserve velocity (1-127)", " / ベロシティ保持 (1-127)"),
                                  juce::dontSendNotification);
}

//==============================================================================
void AudioMidiSettingsPage::timerCallback()
{
    refreshDeviceStatus();

    // The lowest edge of the visible children, in the selector's own coordinates, is the height
    // its content needs now. Hidden children are passed over because they keep their old bounds.
    int bottom = 0;
    bool anyChild = false;
    for (auto* child : deviceSelector->getChildren())
    {
        anyChild = true;
        if (child->isVisible())
            bottom = juce::jmax (bottom, child->getBottom());
    }
    // The selector has no laid-out content yet, so the present height stays.
    if (! anyChild || bottom < 1)
        return;

    // The audio device panel follows the selector's content (its advanced settings shown or not).
    const auto extra = juce::jmax (0, bottom - kSelectorBaseHeight);
    if (extra != selectorExtraHeight)
    {
        // Signed, so the page can shrink again: content of 260 gives 108 extra and a change of
        // +108; back at 152 the extra is 0 and the change is -108.
        const auto change = extra - selectorExtraHeight;
        // Stored before the size changes, because setSize calls resized() at once and layoutPanels
        // reads this value.
        selectorExtraHeight = extra;
        // Inside the dialog the wrapper keeps the added height through every later resize of it.
        if (auto* wrapper = findParentComponentOfClass<ScrollableSettingsPage>())
            wrapper->setExtraContentHeight (selectorExtraHeight);
        else
            setSize (getWidth(), getHeight() + change);
        // The panel positions depend on selectorExtraHeight as well as on the page's size, so the
        // layout is redone even if the size stayed the same.
        resized();
        repaint();
    }
}

// The single source of the panel positions for paint and resized. In full it needs 1010 pixels of
// height plus selectorExtraHeight: 36 for the margins, 60 for the heading and 914 for panels and
// gaps. On a shorter page the lowest panels are cut first.
AudioMidiSettingsPage::Panels AudioMidiSettingsPage::layoutPanels() const
{
    auto area = getLocalBounds().reduced (18);
    // The title and hint heights, which must match the 36 and 24 that resized takes for the two
    // labels.
    area.removeFromTop (36 + 24);
    Panels panels;
    panels.status = takePanel (area, 10, 116);
    panels.audioDevice = takePanel (area, 12, 226 + selectorExtraHeight);
    panels.midiInput = takePanel (area, 12, 146);
    panels.recording = takePanel (area, 12, 252);
    panels.filter = takePanel (area, 12, 116);
    return panels;
}

void AudioMidiSettingsPage::paint (juce::Graphics& g)
{
    const auto panels = layoutPanels();
    int accent = 0;
    // The order sets the colours: the status panel gets track colour 0 and the filter panel 4.
    for (auto panel : { panels.status, panels.audioDevice, panels.midiInput, panels.recording, panels.filter })
        SettingsUi::drawSettingsPanel (g, panel, Theme::trackColour (accent++));

    // Empty until resized has run for the first time.
    if (activityDotBounds.getWidth() > 0 && activityDotBounds.getHeight() > 0)
    {
        g.setColour (midiActivityLit ? Theme::clipBlue : Theme::textFaint.withAlpha (0.55f));
        g.fillEllipse (activityDotBounds.toFloat());
    }
}

void AudioMidiSettingsPage::resized()
{
    auto area = getLocalBounds().reduced (18);
    titleLabel.setBounds (area.removeFromTop (36));
    hintLabel.setBounds (area.removeFromTop (24));
    const auto panels = layoutPanels();

    {
        auto content = panelContent (panels.status);
        // The button's column comes off the right first, at up to 200 pixels, so on a narrow page
        // the device text gives way before the button does.
        auto column = content.removeFromRight (juce::jmin (200, content.getWidth()));
        testToneButton.setBounds (column.withSizeKeepingCentre (juce::jmin (200, column.getWidth()), 46));
        content.removeFromRight (juce::jmin (16, content.getWidth()));
        deviceNameLabel.setBounds (content.removeFromTop (28));
        deviceDetailLabel.setBounds (content.removeFromTop (24));
        auto row = content.removeFromTop (24);
        // A 9 pixel dot centred in a 14 pixel slot. The bounds are kept in a member because paint
        // draws the dot; no component stands there.
        activityDotBounds = take (row, 14).withSizeKeepingCentre (9, 9);
        take (row, 6);
        midiStatusLabel.setBounds (row);
    }
    {
        auto content = panelContent (panels.audioDevice);
        audioSectionLabel.setBounds (content.removeFromTop (26));
        content.removeFromTop (6);
        // The selector gets all the height that is left, 162 pixels plus selectorExtraHeight, so
        // it grows with the panel.
        deviceSelector->setBounds (content);
    }
    {
        auto content = panelContent (panels.midiInput);
        midiSectionLabel.setBounds (content.removeFromTop (26));
        content.removeFromTop (6);
        auto row = content.removeFromTop (48);
        deviceFieldLabel.setBounds (take (row, 128));
        midiInputCombo.setBounds (take (row, 390));
        take (row, 12);
        refreshButton.setBounds (take (row, 112));
        take (row, 10);
        disableButton.setBounds (take (row, 112));
        content.removeFromTop (8);
        currentInputLabel.setBounds (content.removeFromTop (26));
    }
    {
        auto content = panelContent (panels.recording);
        recordingSectionLabel.setBounds (content.removeFromTop (28));
        content.removeFromTop (8);
        auto row = content.removeFromTop (48);
        // This is the widest row: with its gaps it takes 870 of the 900 pixels inside a full-width
        // panel. Widening a control by more than 30 squeezes the last combo.
        quantizeToggle.setBounds (take (row, 252));
        take (row, 14);
        gridLabel.setBounds (take (row, 64));
        gridCombo.setBounds (take (row, 190));
        take (row, 12);
        minLengthLabel.setBounds (take (row, 148));
        minLengthCombo.setBounds (take (row, 190));
        content.removeFromTop (8);
        row = content.removeFromTop (48);
        audioCaptureToggle.setBounds (take (row, 520));
        content.removeFromTop (8);
        row = content.removeFromTop (48);
        recordModeLabel.setBounds (take (row, 120));
        recordModeCombo.setBounds (take (row, 322));
        content.removeFromTop (8);
        recordingStatusLabel.setBounds (content.removeFromTop (28));
    }
    {
        auto content = panelContent (panels.filter);
        filterSectionLabel.setBounds (content.removeFromTop (28));
        content.removeFromTop (8);
        auto row = content.removeFromTop (48);
        // One width for each filter, in the order of kFilters. With three gaps of 10 they add up
        // to 840, which fits the 900 pixels available.
        const int widths[] = { 210, 150, 250, 200 };
        for (size_t i = 0; i < filterToggles.size(); ++i)
        {
            if (i > 0)
                take (row, 10);
            filterToggles[i].setBounds (take (row, widths[i]));
        }
    }
}
