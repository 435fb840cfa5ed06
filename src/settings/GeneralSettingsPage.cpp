/*
 * Fills and applies the general settings: backup limits, autosave interval, interface language and
 * font sizes. The constructor builds the blocks, then loadStoredValues() fills the controls from
 * the settings file, or from the running values and defaults, and passes the backup limits to the
 * backup manager. Each of the two Apply methods here clamps what was typed, shows the clamped
 * number and saves it; the autosave selector acts at once. resized() takes rows from a single
 * stack, so the order of its calls is the order on the page.
 */
#include "settings/GeneralSettingsPage.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"
#include "settings/AudioMidiSettingsPage.h"
#include "settings/SettingsUi.h"

namespace
{
    // These strings name the values in the stored file. After a change to one, the page would no
    // longer find what was saved under the old name.
    constexpr const char* kIntervalKey = "backup.autoIntervalSec";
    constexpr const char* kMaxSavesKey = "backup.maxPerProject";
    constexpr const char* kLanguageKey = "ui.language";
    constexpr const char* kChatFontSizeKey = "ui.chatFontSize";
    constexpr const char* kPromptFontSizeKey = "ui.promptFontSize";

    // The interval has a lower limit but no upper one, unlike the number of saves and the font
    // sizes.
    constexpr int kMinIntervalSec = 5;
    constexpr int kMinSaves = 5, kMaxSaves = 500;
    constexpr int kMinFontSize = 10, kMaxFontSize = 28;
    constexpr int kDefaultChatFontSize = 15, kDefaultPromptFontSize = 16;
    // Combo box ids must not be 0, which JUCE reserves for "nothing selected".
    constexpr int kEnglishId = 1, kJapaneseId = 2;
    // The minutes double as item ids in the autosave selector, so they must be unique, not 0 and
    // different from autosaveOffId.
    constexpr int kAutosaveMinutes[] = { 5, 10, 15, 30, 60 };
    // Must be one of kAutosaveMinutes, or the fallback would select no item.
    constexpr int kAutosaveFallbackId = 30;

    constexpr int kGeneralPageMargin = 18;
    constexpr int kLabelWidth = 260;

    // Takes a double because stored sizes are read as doubles. The fraction is cut off before the
    // limits apply: 15.9 gives 15, 40 gives 28 and 0 gives 10.
    int clampFontSize (double size)
    {
        return juce::jlimit (kMinFontSize, kMaxFontSize, (int) size);
    }

    // An empty field gives 0. The callers clamp the result, so an emptied interval becomes 5
    // seconds and an emptied font size becomes 10.
    int editorNumber (const juce::TextEditor& editor)
    {
        return editor.getText().trim().getIntValue();
    }

    // Differs from the display text because applyBackupSettings() hands the values to the backup
    // manager before it saves, so they are in force even if the file cannot be written.
    juce::String backupSaveFailedText()
    {
        return L10n::text ("The settings file could not be written; the backup settings last until Brindlestave quits.",
                           "設定ファイルに書き込めませんでした。バックアップ設定はBrindlestaveを終了するまで有効です。");
    }

    juce::String displaySaveFailedText()
    {
        return L10n::text ("The settings file could not be written; the display settings were not saved.",
                           "設定ファイルに書き込めませんでした。表示設定は保存されていません。");
    }

    /** Rows taken from the top of the page; a row or gap never takes more height than is left,
        so a short page squeezes its last rows to nothing instead of overlapping them. */
    class RowStack
    {
    public:
        explicit RowStack (juce::Rectangle<int> area) : rest (area) {}

        // Moves the stack on by the row and its gap. With 50 pixels left, row (48, 8) returns 48
        // and drops the last 2, and the next call returns a row of height 0.
        juce::Rectangle<int> row (int height, int gapAfter)
        {
            auto taken = rest.removeFromTop (juce::jmin (height, rest.getHeight()));
            rest.removeFromTop (juce::jmin (gapAfter, rest.getHeight()));
            return taken;
        }

    private:
        juce::Rectangle<int> rest;
    };
}

//==============================================================================
GeneralSettingsPage::GeneralSettingsPage (MainComponent& mainComponent)
    : owner (mainComponent)
{
    titleLabel.setText (L10n::text ("General Settings", "一般設定"), juce::dontSendNotification);
    SettingsUi::stylePageTitle (titleLabel);
    addAndMakeVisible (titleLabel);

    buildBackupBlock();
    buildAccountBlock();
    buildAiBlocks();
    buildDisplayBlock();

    statusLabel.setText ({}, juce::dontSendNotification);
    SettingsUi::styleStatusLabel (statusLabel);
    addAndMakeVisible (statusLabel);

    // Has to follow the build methods: selecting a language needs the items that
    // buildDisplayBlock() adds.
    loadStoredValues();
}

GeneralSettingsPage::~GeneralSettingsPage() = default;

void GeneralSettingsPage::stylePrimary (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, SettingsUi::primaryButton);
    button.setColour (juce::TextButton::textColourOffId, Theme::buttonPrimaryText);
}

// Cuts from the left and shrinks `row`, so the next call continues where this one stopped. In a
// row of 300 pixels a label takes 260 and a control that asks for 120 gets the remaining 40.
juce::Rectangle<int> GeneralSettingsPage::takeWidth (juce::Rectangle<int>& row, int width)
{
    return row.removeFromLeft (juce::jmin (width, row.getWidth()));
}

void GeneralSettingsPage::setupNumberEditor (juce::TextEditor& editor)
{
    // Digits alone rule out a minus sign, and eight of them stay well inside the range of an int,
    // so editorNumber() cannot overflow on typed text.
    editor.setInputRestrictions (8, "0123456789");
    SettingsUi::styleTextEditor (editor, {});
}

void GeneralSettingsPage::buildBackupBlock()
{
    backupSectionLabel.setText (L10n::text ("Backups", "バックアップ"), juce::dontSendNotification);
    SettingsUi::styleSectionLabel (backupSectionLabel);
    intervalLabel.setText (L10n::text ("Auto-backup interval (seconds)", "自動バックアップ間隔（秒）"), juce::dontSendNotification);
    maxSavesLabel.setText (L10n::text ("Maximum saves per project", "プロジェクトごとの最大保存数"), juce::dontSendNotification);
    autosaveLabel.setText (L10n::text ("Autosave interval", "自動保存の間隔"), juce::dontSendNotification);
    for (auto* label : { &intervalLabel, &maxSavesLabel, &autosaveLabel })
        SettingsUi::styleFieldLabel (*label);

    setupNumberEditor (intervalEditor);
    setupNumberEditor (maxSavesEditor);

    // The owner expresses "off" as 0 minutes, which cannot be an item id, so the item has an id of
    // its own and is translated in both directions.
    autosaveCombo.addItem (L10n::text ("Off", "オフ"), autosaveOffId);
    for (auto minutes : kAutosaveMinutes)
        autosaveCombo.addItem (juce::String (minutes) + L10n::text (" min", " 分"), minutes);

    // An interval the selector does not offer (set elsewhere) shows the 30-minute item but stays in
    // force until the user picks one.
    const auto current = owner.getAutosaveIntervalMinutes();
    const auto currentId = current < 1 ? autosaveOffId : current;
    // With 45 minutes in force no item matches and the 30-minute item is shown. No notification is
    // sent, so the owner keeps its 45.
    autosaveCombo.setSelectedId (autosaveCombo.indexOfItemId (currentId) >= 0 ? currentId : kAutosaveFallbackId,
                                 juce::dontSendNotification);
    autosaveCombo.onChange = [this]
    {
        // An id of 0 means that no item is selected. Passed on, it would switch autosave off.
        const auto id = autosaveCombo.getSelectedId();
        if (id != 0)
            owner.setAutosaveIntervalMinutes (id == autosaveOffId ? 0 : id);
    };

    applyBackupButton.setButtonText (L10n::text ("Apply Backup Settings", "バックアップ設定を適用"));
    stylePrimary (applyBackupButton);
    applyBackupButton.onClick = [this] { applyBackupSettings(); };

    backupPathLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    backupPathLabel.setFont (Theme::fontOptions (17.0f));

    for (auto* child : std::initializer_list<juce::Component*> { &backupSectionLabel, &intervalLabel, &intervalEditor, &maxSavesLabel,
                                                                 &maxSavesEditor, &autosaveLabel, &autosaveCombo, &applyBackupButton,
                                                                 &backupPathLabel })
        addAndMakeVisible (child);
}

// These controls have no change handlers: nothing chosen here is stored before
// applyDisplaySettings() runs.
void GeneralSettingsPage::buildDisplayBlock()
{
    displaySectionLabel.setText (L10n::text ("Display", "表示"), juce::dontSendNotification);
    SettingsUi::styleSectionLabel (displaySectionLabel);
    languageLabel.setText (L10n::text ("Interface language", "UI言語"), juce::dontSendNotification);
    chatFontSizeLabel.setText (L10n::text ("Chat display font size", "チャット表示フォントサイズ"), juce::dontSendNotification);
    promptFontSizeLabel.setText (L10n::text ("Prompt input font size", "プロンプト入力フォントサイズ"), juce::dontSendNotification);
    for (auto* label : { &languageLabel, &chatFontSizeLabel, &promptFontSizeLabel })
        SettingsUi::styleFieldLabel (*label);

    languageCombo.addItem (L10n::text ("English", "英語"), kEnglishId);
    languageCombo.addItem (L10n::text ("Japanese", "日本語"), kJapaneseId);
    setupNumberEditor (chatFontSizeEditor);
    setupNumberEditor (promptFontSizeEditor);

    applyDisplayButton.setButtonText (L10n::text ("Apply Display Settings", "表示設定を適用"));
    stylePrimary (applyDisplayButton);
    applyDisplayButton.onClick = [this] { applyDisplaySettings(); };

    for (auto* child : std::initializer_list<juce::Component*> { &displaySectionLabel, &languageLabel, &languageCombo, &chatFontSizeLabel,
                                                                 &chatFontSizeEditor, &promptFontSizeLabel, &promptFontSizeEditor,
                                                                 &applyDisplayButton })
        addAndMakeVisible (child);
}

// Starts from the values in force and the defaults, lets a readable settings file override them,
// and then writes the result into the controls. With an unreadable file the first set stands.
void GeneralSettingsPage::loadStoredValues()
{
    auto& backups = owner.getBackupManager();
    // Dividing as a double rounds to the nearest second instead of cutting off: 5900 ms shows as
    // 6.
    auto interval = juce::roundToInt ((double) backups.getAutoBackupIntervalMs() / 1000.0);
    auto maxSaves = backups.getMaxBackupsPerProject();

    auto chatSize = kDefaultChatFontSize;
    auto promptSize = kDefaultPromptFontSize;
    // Without a stored choice the selector shows the language the interface runs in, so an Apply
    // made for a font size does not switch the language.
    auto languageId = L10n::isJapanese() ? kJapaneseId : kEnglishId;

    auto settings = createAppSettingsFile();
    if (settings != nullptr && settings->isValidFile())
    {
        // Stored numbers are clamped like typed ones, as the file may hold anything: an interval
        // of 2 becomes 5, and 900 saves become 500.
        interval = juce::jmax (kMinIntervalSec, settings->getIntValue (kIntervalKey, interval));
        maxSaves = juce::jlimit (kMinSaves, kMaxSaves, settings->getIntValue (kMaxSavesKey, maxSaves));
        chatSize = clampFontSize (settings->getDoubleValue (kChatFontSizeKey, kDefaultChatFontSize));
        promptSize = clampFontSize (settings->getDoubleValue (kPromptFontSizeKey, kDefaultPromptFontSize));
        // Case and surrounding blanks do not matter. A stored value other than "Japanese" counts
        // as English.
        if (settings->containsKey (kLanguageKey))
            languageId = settings->getValue (kLanguageKey).trim().equalsIgnoreCase ("Japanese") ? kJapaneseId : kEnglishId;
        loadAiOptions (*settings);
    }
    // The last stored value has been read, and a settings file object serves a single action, so
    // it is dropped before the calls below.
    settings.reset();
    fixUpModelSelection();

    // The false argument keeps the editors from sending a change message for text set by code.
    intervalEditor.setText (juce::String (interval), false);
    maxSavesEditor.setText (juce::String (maxSaves), false);
    chatFontSizeEditor.setText (juce::String (chatSize), false);
    promptFontSizeEditor.setText (juce::String (promptSize), false);
    languageCombo.setSelectedId (languageId, juce::dontSendNotification);

    // No other code reads the two backup keys: opening the page applies them to the running program.
    backups.setAutoBackupIntervalMs ((juce::int64) interval * 1000);
    backups.setMaxBackupsPerProject (maxSaves);

    refreshAccountUi();

    backupPathLabel.setText (L10n::text ("Backup path: ", "バックアップ先: ") + backups.getCurrentBackupDirectory().getFullPathName(),
                             juce::dontSendNotification);
    setStatus (L10n::text ("Current settings loaded.", "現在の設定を読み込みました。"));

    // Called once for the models known now and again when the fetch answers. The callback ignores
    // the result flag, so the choices are refreshed after a failed fetch too.
    refreshAiModelChoices();
    owner.getAuthManager().fetchModelsAsync ([page = juce::Component::SafePointer<GeneralSettingsPage> (this)] (bool)
    {
        // The answer may come after the page has been closed; the pointer is null then.
        if (page != nullptr)
            page->refreshAiModelChoices();
    });
}

// Clamps first, so that the editors, the backup manager, the file and the status line all get the
// same numbers: a typed interval of 2 is shown, applied and stored as 5.
void GeneralSettingsPage::applyBackupSettings()
{
    const auto interval = juce::jmax (kMinIntervalSec, editorNumber (intervalEditor));
    const auto maxSaves = juce::jlimit (kMinSaves, kMaxSaves, editorNumber (maxSavesEditor));
    intervalEditor.setText (juce::String (interval), false);
    maxSavesEditor.setText (juce::String (maxSaves), false);

    auto& backups = owner.getBackupManager();
    // Widened before the multiplication: eight digits are allowed, and 99999999 seconds in
    // milliseconds does not fit an int.
    backups.setAutoBackupIntervalMs ((juce::int64) interval * 1000);
    backups.setMaxBackupsPerProject (maxSaves);

    auto settings = createAppSettingsFile();
    settings->setValue (kIntervalKey, interval);
    settings->setValue (kMaxSavesKey, maxSaves);
    // Saved explicitly because the status line needs the result, which a write made when the
    // object is dropped could not report.
    const auto saved = settings->save();

    auto status = L10n::text ("Backup settings applied: ", "バックアップ設定を適用しました: ") + juce::String (interval) + "s / "
                + juce::String (maxSaves) + L10n::text (" items", " 件");
    setStatus (saved ? status : backupSaveFailedText());
}

// Writes to the file alone; the running language stays. The closing message compares the choice
// with the language now running, not with the one stored before, so going back to the running
// language before a restart gives the plain message.
void GeneralSettingsPage::applyDisplaySettings()
{
    const auto chatSize = clampFontSize (editorNumber (chatFontSizeEditor));
    const auto promptSize = clampFontSize (editorNumber (promptFontSizeEditor));
    chatFontSizeEditor.setText (juce::String (chatSize), false);
    promptFontSizeEditor.setText (juce::String (promptSize), false);

    auto settings = createAppSettingsFile();
    settings->setValue (kChatFontSizeKey, chatSize);
    settings->setValue (kPromptFontSizeKey, promptSize);
    // Stored as the word that loadStoredValues() compares with, not as the item id.
    settings->setValue (kLanguageKey, languageCombo.getSelectedId() == kJapaneseId ? "Japanese" : "English");
    if (! settings->save())
    {
        setStatus (displaySaveFailedText());
        return;
    }
    settings.reset();

    // The whole window changes language at the next start, not a part of it now.
    setStatus ((languageCombo.getSelectedId() == kJapaneseId) == L10n::isJapanese()
                   ? L10n::text ("Display settings saved.", "表示設定を保存しました。")
                   : L10n::text ("Display settings saved. The new language takes effect when Brindlestave restarts.",
                                 "表示設定を保存しました。新しい言語はBrindlestaveの再起動後に反映されます。"));
}

void GeneralSettingsPage::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

void GeneralSettingsPage::resized()
{
    // Rows come off the top in call order. The title and the backup block use 356 pixels with
    // their gaps, so on a page tall enough the account heading starts at y = 18 + 356 = 374.
    RowStack rows (getLocalBounds().reduced (kGeneralPageMargin));

    // `row` is a copy, so cutting the label and the control from it leaves the stack untouched.
    auto labelled = [] (juce::Rectangle<int> row, juce::Component& label, juce::Component& control, int controlWidth)
    {
        label.setBounds (takeWidth (row, kLabelWidth));
        control.setBounds (takeWidth (row, controlWidth));
    };

    titleLabel.setBounds (rows.row (32, 10));

    backupSectionLabel.setBounds (rows.row (26, 6));
    labelled (rows.row (48, 8), intervalLabel, intervalEditor, 120);
    labelled (rows.row (48, 8), maxSavesLabel, maxSavesEditor, 120);
    labelled (rows.row (48, 8), autosaveLabel, autosaveCombo, 160);
    {
        // takeWidth() needs a variable it can shrink, so the row gets a name, and the braces keep
        // that name local.
        auto row = rows.row (48, 6);
        applyBackupButton.setBounds (takeWidth (row, 240));
    }
    backupPathLabel.setBounds (rows.row (48, 12));

    accountSectionLabel.setBounds (rows.row (26, 6));
    // Captures the stack by reference, so the account and AI rows come off the same stack and the
    // display block starts wherever they end. It must not be kept beyond this call.
    const std::function<juce::Rectangle<int> (int, int)> takeRow = [&rows] (int height, int gap) { return rows.row (height, gap); };
    layoutAccountRows (takeRow, getLocalBounds().reduced (kGeneralPageMargin).getWidth());
    layoutAiRows (takeRow);

    displaySectionLabel.setBounds (rows.row (26, 6));
    labelled (rows.row (48, 8), languageLabel, languageCombo, 200);
    labelled (rows.row (48, 8), chatFontSizeLabel, chatFontSizeEditor, 80);
    labelled (rows.row (48, 8), promptFontSizeLabel, promptFontSizeEditor, 80);
    {
        auto row = rows.row (48, 10);
        applyDisplayButton.setBounds (takeWidth (row, 210));
    }
    // As the last row, the status line is the first to lose its height on a short page.
    statusLabel.setBounds (rows.row (28, 0));
}
