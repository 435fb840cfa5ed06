/*
 * Lets the user edit a list of plug-in folders, keeps it in the settings file and runs a
 * background scan over it. The scan callbacks carry only the host's address, and a static map in
 * PluginScanDisplay turns that address into the page to update. A page registers itself there when
 * it starts a scan, or when it is built while its host is already scanning; the final report
 * removes the entry. showScanning, showScanProgress and showScanFinished drive the scan button and
 * status line, and the last one also refreshes the plug-in list.
 */
#include "settings/PluginSettingsPage.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/BackgroundPluginScan.h"
#include "main/MainComponent.h"
#include "main/SkippedPluginFiles.h"
#include "settings/AudioMidiSettingsPage.h"
#include "settings/DisablingFocus.h"
#include "settings/SettingsUi.h"

#include <map>

namespace
{
    constexpr const char* kFoldersKey = "plugins.vstFolders";
    // Read only when kFoldersKey is missing or blank; saving writes kFoldersKey alone.
    constexpr const char* kLegacyFoldersKey = "plugins.vst3Folders";

    juce::String scanButtonText() { return L10n::text ("Scan VST", "VSTをスキャン"); }

    void stylePluginPageSecondary (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, SettingsUi::secondaryButton);
        button.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    }

    // Cuts the next piece off the left of `row`, which shrinks with each call, so the call order
    // is the order on screen. The width is held to what is left: a 300-pixel row gives 170, a gap
    // of 8, then 122 for a button that asked for 140, and 0 for the rest.
    juce::Rectangle<int> takePluginPageRow (juce::Rectangle<int>& row, int width)
    {
        return row.removeFromLeft (juce::jmin (width, row.getWidth()));
    }

    /** The folders of the editor's text: one a line, trimmed, blank lines left out. */
    juce::FileSearchPath foldersFromText (const juce::String& text)
    {
        // "/a", an empty line and " /b " give the two folders /a and /b; text of blank lines only
        // gives an empty path, which startScan refuses.
        juce::FileSearchPath path;
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.trim().isNotEmpty())
                path.add (juce::File (line.trim()));
        return path;
    }
}

/** Which page shows the scan of which host. A scan outlives the page that started it (the dialog
    may close); the worker reports to whatever page shows its host's scan when the report arrives.
    The host pointer is only a key here, never followed. Message thread only. */
struct PluginScanDisplay
{
    // The SafePointer turns null when its page is deleted, so an entry may outlive its page
    // without dangling.
    static std::map<const PluginHost*, juce::Component::SafePointer<PluginSettingsPage>>& pages()
    {
        static std::map<const PluginHost*, juce::Component::SafePointer<PluginSettingsPage>> shown;
        return shown;
    }

    // Null in two cases: no page was registered for the host, or the registered one has been
    // deleted. Callers must check.
    static PluginSettingsPage* pageFor (const PluginHost* host)
    {
        const auto found = pages().find (host);
        return found != pages().end() ? found->second.getComponent() : nullptr;
    }

    // Without a page the report is dropped; the scan itself is not affected.
    static void progress (const PluginHost* host, const juce::String& fileName, int index, int total)
    {
        if (auto* page = pageFor (host))
            page->showScanProgress (fileName, index, total);
    }

    static void finished (const PluginHost* host, int found, const juce::StringArray& skipped)
    {
        auto* page = pageFor (host);
        // The page is looked up before this, since pageFor finds nothing once the entry is gone.
        // The entry is erased even when its page has closed, so no key stays behind after the
        // scan.
        pages().erase (host);
        if (page != nullptr)
            page->showScanFinished (found, skipped);
    }
};

// The reverse of foldersFromText, used to fill the editor; an empty path gives empty text.
juce::String folderPathToMultilineText (const juce::FileSearchPath& path)
{
    juce::StringArray lines;
    for (int i = 0; i < path.getNumPaths(); ++i)
        lines.add (path[i].getFullPathName());
    return lines.joinIntoString ("\n");
}

//==============================================================================
PluginSettingsPage::PluginSettingsPage (MainComponent& mainComponent)
    : owner (mainComponent), pluginList (mainComponent)
{
    titleLabel.setText (L10n::text ("Plugin Management", "プラグイン管理"), juce::dontSendNotification);
    SettingsUi::stylePageTitle (titleLabel);
    folderLabel.setText (L10n::text ("VST folders (VST2/VST3, one per line)", "VSTフォルダー（VST2/VST3、1行に1件）"),
                         juce::dontSendNotification);
    SettingsUi::styleFieldLabel (folderLabel);

    folderEditor.setMultiLine (true, true);
    folderEditor.setReturnKeyStartsNewLine (true);
    SettingsUi::styleTextEditor (folderEditor, {});

    recommendedButton.setButtonText (L10n::text ("Recommended Folders", "推奨フォルダー"));
    stylePluginPageSecondary (recommendedButton);
    saveButton.setButtonText (L10n::text ("Save", "保存"));
    stylePluginPageSecondary (saveButton);
    scanButton.setButtonText (scanButtonText());
    scanButton.setColour (juce::TextButton::buttonColourId, SettingsUi::primaryButton);
    scanButton.setColour (juce::TextButton::textColourOffId, Theme::buttonPrimaryText);
    managerButton.setButtonText (L10n::text ("Plugin Manager...", "プラグイン管理..."));
    stylePluginPageSecondary (managerButton);
    statusLabel.setText (L10n::text ("Ready", "準備完了"), juce::dontSendNotification);
    SettingsUi::styleStatusLabel (statusLabel);
    statusLabel.setMinimumHorizontalScale (1.0f);   // wrapped onto its next line, never squeezed
    statusLabel.setJustificationType (juce::Justification::topLeft);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &folderLabel, &folderEditor, &recommendedButton,
                                                                 &saveButton, &scanButton, &managerButton, &statusLabel, &pluginList })
        addAndMakeVisible (child);

    recommendedButton.onClick = [this]
    {
        // Replaces the editor's text only; nothing is stored until the user saves or starts a
        // scan.
        folderEditor.setText (folderPathToMultilineText (getRecommendedPluginFolders()), false);
    };
    saveButton.onClick = [this] { saveFolderSettings(); };
    managerButton.onClick = [this] { owner.getPluginHost().showPluginManagerDialog (this); };
    scanButton.onClick = [this] { startScan(); };

    juce::String folders;
    if (auto settings = createAppSettingsFile())
    {
        // The current key wins, then the legacy key, and the recommended folders stand in when
        // both are blank. Saving an empty editor therefore does not keep it empty: the next page
        // shows one of the fallbacks.
        folders = settings->getValue (kFoldersKey);
        if (folders.trim().isEmpty())
            folders = settings->getValue (kLegacyFoldersKey);
    }
    folderEditor.setText (folders.trim().isNotEmpty() ? folders : folderPathToMultilineText (getRecommendedPluginFolders()), false);

    // A scan started from an earlier opening of the dialog is still running: this page shows it.
    if (owner.getPluginHost().isBackgroundScanRunning())
    {
        // Replaces any entry for this host, so the page built last receives the remaining reports.
        PluginScanDisplay::pages()[&owner.getPluginHost()] = this;
        showScanning();
    }
}

// Needs no unregistering from PluginScanDisplay: the SafePointer held there clears itself, and a
// running scan holds no pointer to this page.
PluginSettingsPage::~PluginSettingsPage() = default;

juce::FileSearchPath PluginSettingsPage::getRecommendedPluginFolders() const
{
    auto& host = owner.getPluginHost();
    auto path = host.getRecommendedVST3Folders();
    // addPath skips folders already in the path, so a folder recommended for both formats appears
    // once, at its VST3 position.
    path.addPath (host.getRecommendedVST2Folders());
    return path;
}

void PluginSettingsPage::saveFolderSettings()
{
    // Without a settings file nothing is written, and the user is not told.
    if (auto settings = createAppSettingsFile())
    {
        settings->setValue (kFoldersKey, folderEditor.getText().trim());
        settings->save();
    }
}

void PluginSettingsPage::startScan()
{
    // Saved before the checks below, so the edited folders are kept even when no scan starts.
    saveFolderSettings();
    const auto folders = foldersFromText (folderEditor.getText());
    if (folders.getNumPaths() == 0)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, L10n::text ("No Folders Set", "フォルダー未設定"),
                                                L10n::text ("Specify at least one VST folder before scanning.",
                                                            "スキャン前に少なくとも1つのVSTフォルダーを指定してください。"));
        return;
    }

    // One folder scan at a time on a host: a second would scan the same files again beside it.
    auto& host = owner.getPluginHost();
    // Disabling the scan button covers only a page that shows the scan; this check also covers a
    // scan that was started elsewhere on the same host.
    if (host.isBackgroundScanRunning())
    {
        statusLabel.setText (L10n::text ("A scan is already running.", "スキャンはすでに実行中です。"), juce::dontSendNotification);
        return;
    }

    // The scan reports to whatever page shows its host's scan, never to this page, which may close meanwhile.
    const PluginHost* key = &host;
    const auto started = BackgroundPluginScan::start (host, folders,
        [key] (const juce::String& path, int index, int total)
        {
            const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
            // Components may be changed only on the message thread, so the worker posts the
            // report. The name and numbers are captured by value because the lambda runs after
            // this callback may have returned.
            juce::MessageManager::callAsync ([key, fileName, index, total] { PluginScanDisplay::progress (key, fileName, index, total); });
        },
        [key] (int found, juce::StringArray skipped) { PluginScanDisplay::finished (key, found, skipped); });
    if (! started)
    {
        showScanFinished (0, {});
        return;
    }

    // Registering after the start loses no progress: those reports are posted to the message
    // thread, which is busy here until startScan returns. A scan that failed to start leaves no
    // entry.
    PluginScanDisplay::pages()[&host] = this;
    showScanning();
}

void PluginSettingsPage::showScanning()
{
    // showScanFinished undoes this and restores the button's text, so every path that calls
    // showScanning relies on the final report.
    DisablingFocus::disable (scanButton);
    scanButton.setButtonText (L10n::text ("Scanning...", "スキャン中..."));
    statusLabel.setText (L10n::text ("Scanning plugin folders...", "プラグインフォルダーをスキャンしています..."), juce::sendNotificationSync);
}

void PluginSettingsPage::showScanProgress (const juce::String& fileName, int index, int total)
{
    statusLabel.setText (L10n::text ("Scanning: ", "スキャン中: ") + fileName + " (" + juce::String (index) + "/" + juce::String (total) + ")",
                         juce::sendNotificationSync);
}

void PluginSettingsPage::showScanFinished (int found, const juce::StringArray& skipped)
{
    // Also reached directly from startScan when the scan could not start, so it must work without
    // showScanning having run first.
    scanButton.setEnabled (true);
    scanButton.setButtonText (scanButtonText());
    // The list holds its own copy of the known plug-ins, so it must be read again to show what the
    // scan added.
    pluginList.refreshPlugins();

    auto text = L10n::text ("Scan complete. Added/detected: ", "スキャン完了。追加/検出: ") + juce::String (found);
    if (! skipped.isEmpty())
        text << "\n" << SkippedPluginFiles::describe (skipped);
    statusLabel.setText (text, juce::sendNotificationSync);
}

void PluginSettingsPage::resized()
{
    // Takes strips from the top in screen order; the fixed parts use 310 pixels. At the tab's
    // minimum height of 820, less the 18-pixel margins, 474 remain for the plug-in list.
    auto area = getLocalBounds().reduced (18);
    titleLabel.setBounds (area.removeFromTop (30));
    area.removeFromTop (10);
    folderLabel.setBounds (area.removeFromTop (22));
    area.removeFromTop (6);
    folderEditor.setBounds (area.removeFromTop (104));
    area.removeFromTop (8);

    auto row = area.removeFromTop (48);
    recommendedButton.setBounds (takePluginPageRow (row, 170));
    takePluginPageRow (row, 8);
    saveButton.setBounds (takePluginPageRow (row, 140));
    takePluginPageRow (row, 8);
    scanButton.setBounds (takePluginPageRow (row, 140));
    takePluginPageRow (row, 8);
    managerButton.setBounds (takePluginPageRow (row, 190));

    // The scan's status has a row of its own, three lines high: the file being scanned, or the
    // result and the files the scan skipped, wrapped.
    area.removeFromTop (6);
    // Three lines of 22 pixels plus 4 give 70.
    statusLabel.setBounds (area.removeFromTop (kStatusLines * 22 + 4));
    area.removeFromTop (6);
    // The list takes whatever height is left, so a change to any strip above changes its size.
    pluginList.setBounds (area);
}
