// MainComponent: the user's side of the updater: the silent check at start and the check on
// request, the offer to install, progress in the status bar, and the restart. Every callback holds
// a safe pointer and does nothing once the main component is gone.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "main/UpdatePromptText.h"
#include "mixing/ToolbarComponent.h"
#include "settings/UpdateInstallControl.h"

namespace
{
    constexpr const char* kDemoVersion = "9.9.9";
    constexpr const char* kDemoNotes = "Demo update (--update-demo). Not a real release.";

    // Set on the main component while a check runs that the user asked for (perhaps after it
    // started silently): its result is then shown.
    const juce::Identifier kCheckAnswerWanted ("updateCheckAnswerWanted");

    /** A successful install waits for the program to restart. */
    bool installedAwaitingRestart()
    {
        const juce::ScopedLock sl (UpdateManager::pending().lock);
        return UpdateManager::pending().executable != juce::File();
    }

    void askForTheRestart (MainComponent& main)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::InfoIcon)
                                 .withTitle (L10n::text ("Update Installed", "アップデート完了"))
                                 .withMessage (L10n::text ("The update is installed. Restart Brindlestave to complete it.",
                                                           "アップデートはインストール済みです。完了するにはBrindlestaveを再起動してください。"))
                                 .withButton (L10n::text ("Restart Now", "今すぐ再起動"))
                                 .withButton (L10n::text ("Later", "後で"))
                                 .withAssociatedComponent (&main);
        juce::AlertWindow::showAsync (options, [safeMain = juce::Component::SafePointer<MainComponent> (&main)] (int result)
        {
            if (safeMain != nullptr && result == 1)
                UpdateManager::relaunchAndQuit();
        });
    }

    void sayTheInstallCanNoLongerBeCancelled (MainComponent& main)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                L10n::text ("Update in Progress", "アップデート中"),
                                                L10n::text ("The new version is already being put in place and can no longer be cancelled. "
                                                            "Brindlestave will ask before it restarts.",
                                                            "新しいバージョンを配置しているため、もう中止できません。"
                                                            "再起動の前に確認します。"),
                                                {}, &main);
    }

    void offerToCancelTheInstall (MainComponent& main)
    {
        if (! UpdateInstallControl::canCancel())
        {
            sayTheInstallCanNoLongerBeCancelled (main);
            return;
        }

        // Return and Escape both answer Continue: only a click cancels the update.
        constexpr int continueInstall = 0, cancelInstall = 1;
        auto* box = new juce::AlertWindow (L10n::text ("Update in Progress", "アップデート中"),
                                           L10n::text ("An update is being downloaded and installed. You can go on working meanwhile.",
                                                       "アップデートをダウンロードしてインストールしています。その間も作業を続けられます。"),
                                           juce::MessageBoxIconType::InfoIcon, &main);
        box->addButton (L10n::text ("Continue", "続ける"), continueInstall,
                        juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        box->addButton (L10n::text ("Cancel Update", "アップデートを中止"), cancelInstall);
        box->enterModalState (true, juce::ModalCallbackFunction::create (
            [safeMain = juce::Component::SafePointer<MainComponent> (&main)] (int result)
            {
                if (result != cancelInstall || ! UpdateInstallControl::isInstallRunning())
                    return;
                if (! UpdateInstallControl::cancel() && safeMain != nullptr)
                    sayTheInstallCanNoLongerBeCancelled (*safeMain);
            }), true);
    }

    /** Answers a request for an update that must not start a check or an offer: after an install
        (the restart completes it) and while an install runs (it may be cancelled). False when the
        request may go ahead; true also while the offer itself is open. */
    bool answeredWithoutCheck (MainComponent& main, bool installOrOfferRunning)
    {
        if (installedAwaitingRestart())
        {
            askForTheRestart (main);
            return true;
        }
        if (installOrOfferRunning && UpdateInstallControl::isInstallRunning())
            offerToCancelTheInstall (main);
        return installOrOfferRunning;
    }
}

void MainComponent::checkForAppUpdates (bool silent)
{
    if (silent ? (updateInstallRunning || installedAwaitingRestart()) : answeredWithoutCheck (*this, updateInstallRunning))
        return;

    if (! silent)
    {
        setStatusMessage (L10n::text ("Checking for updates...", "アップデートを確認中..."));
        getProperties().set (kCheckAnswerWanted, true);
    }
    // A check under way (the silent one at start) answers this request when it ends.
    if (updateCheckRunning)
        return;
    updateCheckRunning = true;

    UpdateManager::checkForUpdatesAsync ([safeThis = SafeThis (this)] (bool ok, bool updateAvailable, UpdateManager::UpdateInfo info)
    {
        if (safeThis == nullptr)
            return;
        auto& main = *safeThis;
        main.updateCheckRunning = false;
        const bool quiet = ! (bool) main.getProperties()[kCheckAnswerWanted];
        main.getProperties().remove (kCheckAnswerWanted);

        if (! ok)
        {
            // The start-up check stays quiet when the server cannot be reached.
            if (quiet)
                return;
            main.setStatusMessage ({});
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    L10n::text ("Update Check Failed", "アップデート確認に失敗"),
                                                    L10n::text ("Could not reach the update server. Please try again later.",
                                                                "アップデートサーバーに接続できませんでした。時間をおいて再度お試しください。"),
                                                    {}, &main);
            return;
        }

        if (updateAvailable)
        {
            main.pendingUpdate = std::make_unique<UpdateManager::UpdateInfo> (info);
            if (main.toolbar != nullptr)
                main.toolbar->setUpdateAvailable (UpdatePromptText::shortVersion (info.version));
            // The check is over whether or not it was asked for: "Checking for updates..." must
            // not stand under the offer, nor stay after it.
            main.setStatusMessage ({});
            if (! quiet)
                main.promptToInstallUpdate();
            return;
        }

        main.pendingUpdate.reset();
        if (main.toolbar != nullptr)
            main.toolbar->setUpdateAvailable ({});
        if (quiet)
            return;
        main.setStatusMessage ({});
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                L10n::text ("Up to Date", "最新版です"),
                                                L10n::text ("You are running the latest version.", "現在のバージョンが最新です。"),
                                                {}, &main);
    });
}

void MainComponent::promptToInstallUpdate()
{
    if (answeredWithoutCheck (*this, updateInstallRunning))
        return;
    if (pendingUpdate == nullptr)
    {
        // A check that finds an update comes back here.
        checkForAppUpdates (false);
        return;
    }

    updateInstallRunning = true;
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle (L10n::text ("Update Available", "アップデートがあります"))
                             .withMessage (UpdatePromptText::offer (*pendingUpdate))
                             .withButton (L10n::text ("Update and Restart", "アップデートして再起動"))
                             .withButton (L10n::text ("Later", "後で"))
                             .withAssociatedComponent (this);

    juce::AlertWindow::showAsync (options, [safeThis = SafeThis (this), info = *pendingUpdate] (int result)
    {
        if (safeThis == nullptr)
            return;
        if (result == 1)
            safeThis->installUpdate (info);
        else
            safeThis->updateInstallRunning = false;
    });
}

void MainComponent::installUpdate (const UpdateManager::UpdateInfo& info)
{
    UpdateManager::downloadAndInstallAsync (info,
        [safeThis = SafeThis (this)] (double fraction, juce::String stage)
        {
            if (safeThis != nullptr)
                safeThis->setStatusMessage (UpdatePromptText::progress (fraction, stage));
        },
        [safeThis = SafeThis (this)] (bool ok, juce::String message)
        {
            if (safeThis == nullptr)
                return;
            safeThis->setStatusMessage ({});
            safeThis->updateInstallRunning = false;

            if (! ok && message == UpdateInstallControl::kCancelledMessage)
            {
                safeThis->setStatusMessage (L10n::text ("Update cancelled.", "アップデートを中止しました。"));
                return;
            }
            if (! ok)
            {
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                        L10n::text ("Update Failed", "アップデート失敗"),
                                                        message, {}, safeThis.getComponent());
                return;
            }

            // The offer is done with: the running program is no longer the installed one, and
            // a later request asks for the restart instead. The restart is the user's choice.
            safeThis->pendingUpdate.reset();
            if (safeThis->toolbar != nullptr)
                safeThis->toolbar->setUpdateAvailable ({});
            askForTheRestart (*safeThis);
        });
}

void MainComponent::debugStageUpdateAvailable()
{
    pendingUpdate = std::make_unique<UpdateManager::UpdateInfo> (UpdateManager::UpdateInfo { kDemoVersion, {}, kDemoNotes, {} });
    if (toolbar != nullptr)
        toolbar->setUpdateAvailable (kDemoVersion);
}

void MainComponent::debugStageUpdateInstalling (bool pastCancel)
{
    debugStageUpdateAvailable();
    UpdateInstallControl::installStarted();
    if (pastCancel)
        UpdateInstallControl::beginSwap();
    updateInstallRunning = true;
    promptToInstallUpdate();
}

juce::String MainComponent::getPendingUpdateVersion() const
{
    return pendingUpdate != nullptr ? pendingUpdate->version : juce::String();
}
