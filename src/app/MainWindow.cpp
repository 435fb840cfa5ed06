#include "app/MainWindow.h"

#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/MainComponent.h"

#include <BinaryData.h>

namespace
{
    constexpr const char* kAlphaNoticeKey = "alphaNoticeAccepted";
    constexpr int kDesktopIconSize = 256;

    juce::String alphaNoticeMessage()
    {
        const char* const lines[][2] = {
            { "This is an early alpha preview.", "これは早期アルファ版です。" },
            { "", "" },
            { "- Crashes, data loss, and breaking changes may occur.", "・クラッシュ、データ消失、仕様変更が起こる可能性があります。" },
            { "- Save often and keep backups of important projects.", "・重要なプロジェクトはこまめに保存・バックアップしてください。" },
            { "- Built-in synth is used when VST plugins fail.", "・VST が失敗した場合は内蔵シンセで再生します。" },
            { "- Not intended for production use.", "・本番用途には使用しないでください。" },
            { "", "" },
            { "Thank you for testing Brindlestave.", "Brindlestave のテストにご協力ください。" },
        };

        juce::StringArray text;
        for (const auto& line : lines)
            text.add (L10n::text (line[0], line[1]));
        return text.joinIntoString ("\n");
    }
}

MainWindow::MainWindow (const juce::String& title) : MainWindow (title, MainComponent::Options()) {}

MainWindow::MainWindow (const juce::String& title, MainComponent::Options options)
    : juce::DocumentWindow (title, Theme::bgDarkest, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (kTitleBarHeight);
    setContentOwned (new MainComponent (std::move (options)), true);
    setResizable (true, true);
    setResizeLimits (1024, 720, 3840, 2160);
    centreWithSize (1400, 900);
    setVisible (true);
    toFront (true);

    const auto icon = juce::ImageCache::getFromMemory (BinaryData::brindlestaveicon_png, BinaryData::brindlestaveicon_pngSize);
    if (icon.isValid())
    {
        setIcon (icon);
        // The window manager gets the icon at 256 x 256, the largest size a desktop shows: at its
        // full 1024 x 1024 it is 4 MB, which the program, the X server and the window manager
        // each copied and converted for every window opened.
        if (auto* peer = getPeer())
            peer->setIcon (icon.rescaled (kDesktopIconSize, kDesktopIconSize, juce::Graphics::highResamplingQuality));
    }

    delayedCalls.callAfterDelay (400, [this] { showAlphaNoticeIfNeeded(); });
}

MainComponent* MainWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}

void MainWindow::showAlphaNoticeIfNeeded()
{
    {
        SettingsFile settings (0);
        // An unreadable settings file suppresses the notice: its acceptance could not be stored either.
        if (! settings.isValidFile() || settings.getBoolValue (kAlphaNoticeKey, false))
        {
            startNoticeDone();
            return;
        }
    }

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (L10n::text ("Brindlestave Alpha Preview", "Brindlestave アルファ版"))
                       .withMessage (alphaNoticeMessage())
                       .withButton (L10n::text ("I understand", "理解しました"));

    juce::AlertWindow::showAsync (options, [safeThis = juce::Component::SafePointer<MainWindow> (this)] (int)
    {
        {
            SettingsFile settings (0);
            if (settings.isValidFile())
                settings.setValue (kAlphaNoticeKey, true);
        }
        if (safeThis != nullptr)
            safeThis->startNoticeDone();
    });
}

void MainWindow::startNoticeDone()
{
    startNoticeSettled = true;
    // Each may open a box of its own: the next waits for none of them, as the first box holds the
    // others back by itself (those shown only while no box is open).
    for (auto& call : std::exchange (waitingForStartNotice, {}))
        call();
}

void MainWindow::afterStartNotice (std::function<void()> call)
{
    if (startNoticeSettled)
        juce::MessageManager::callAsync (std::move (call));
    else
        waitingForStartNotice.push_back (std::move (call));
}

void MainWindow::closeButtonPressed()
{
    requestClose();
}

void MainWindow::requestClose()
{
    auto* main = getMainComponent();
    // A running take and tweaks made in plug-in windows belong to the song before it is judged saved.
    if (main != nullptr)
        main->settleLiveChangesIntoSong();
    if (main == nullptr || ! main->hasUnsavedChanges())
    {
        quitOnceExportEnded();
        return;
    }

    const auto& file = main->getProjectManager().currentFile;
    const auto detail = file.existsAsFile()
                          ? L10n::text ("Save to: ", "保存先: ") + file.getFullPathName()
                          : L10n::text ("Not saved yet - a save dialog will open.", "まだ保存先がありません。保存ダイアログを開きます。");

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (L10n::text ("Confirm", "確認"))
                       .withMessage (L10n::text ("There are unsaved changes. Save before quitting?",
                                                 "保存されていない変更があります。終了前に保存しますか？")
                                     + "\n\n" + detail)
                       .withButton (L10n::text ("Yes", "はい"))
                       .withButton (L10n::text ("No", "いいえ"))
                       .withButton (L10n::text ("Cancel", "キャンセル"))
                       .withAssociatedComponent (this);

    juce::AlertWindow::showAsync (options, [safeThis = juce::Component::SafePointer<MainWindow> (this)] (int result)
    {
        if (safeThis == nullptr)
            return;

        if (result == 2)
        {
            safeThis->quitOnceExportEnded();
        }
        else if (result == 1)
        {
            // A cancelled or failed save keeps the program open; the main component reports a failure.
            auto* content = safeThis->getMainComponent();
            if (content != nullptr && content->saveProject() && safeThis != nullptr)
                safeThis->quitOnceExportEnded();
        }
    });
}

void MainWindow::quitOnceExportEnded()
{
    // An export's worker may be waiting for the message loop (plug-ins are created and destroyed
    // through it): it is cancelled, and the quit follows once the run has ended.
    auto* main = getMainComponent();
    auto* exportDialog = main != nullptr ? main->getExportDialog() : nullptr;
    if (exportDialog == nullptr)
    {
        quitApplication();
        return;
    }

    exportDialog->cancelExportThen ([safeThis = juce::Component::SafePointer<MainWindow> (this)]
    {
        if (safeThis != nullptr)
            safeThis->quitApplication();
    });
}
