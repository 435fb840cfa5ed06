#include "app/CrashRecovery.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/CrashCopyJournal.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/CrashSaveCopy.h"
#include "app/foundation/L10n.h"
#include "app/MainWindow.h"
#include "main/MainComponent.h"

namespace CrashRecovery
{
    juce::File findRecoveryCandidate (const juce::File& dataFolder, const juce::File& programFolder)
    {
        auto candidate = dataFolder.getChildFile (CrashLog::kRecoveryFileName);
        if (! candidate.existsAsFile())
            candidate = programFolder.getChildFile (CrashLog::kRecoveryFileName);

        // Anything shorter cannot be a song; it is left where it is.
        constexpr juce::int64 kSmallestSong = 8;
        return candidate.existsAsFile() && candidate.getSize() >= kSmallestSong ? candidate : juce::File();
    }

    void offerIfPresent (MainWindow& window, std::function<void()> afterwards)
    {
        const auto programFolder = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory();
        // A copy kept on disk by a program that was killed holds its newest edits in its journal;
        // a crash handler's copy cut short by a kill is left half written beside it.
        for (const auto& folder : { AppBrand::appDataRoot(), programFolder })
        {
            const auto copy = folder.getChildFile (CrashLog::kRecoveryFileName);
            CrashSaveCopy::temporaryFor (copy).deleteFile();
            CrashCopyJournal::fold (copy);
        }
        const auto file = findRecoveryCandidate (AppBrand::appDataRoot(), programFolder);
        if (file == juce::File())
        {
            if (afterwards)
                juce::MessageManager::callAsync (std::move (afterwards));
            return;
        }

        // After the first-start notice, never beside it.
        window.afterStartNotice ([file, afterwards, safeWindow = juce::Component::SafePointer<MainWindow> (&window)]
        {
            auto options = juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                               .withTitle (L10n::text ("Recover project?", "プロジェクトを復元しますか？"))
                               .withMessage (L10n::text ("Brindlestave closed unexpectedly last time. Recover the auto-saved project?",
                                                         "前回Brindlestaveが予期せず終了しました。自動保存されたプロジェクトを復元しますか？"))
                               .withButton (L10n::text ("Yes", "はい"))
                               .withButton (L10n::text ("No", "いいえ"));

            juce::AlertWindow::showAsync (options, [file, afterwards, safeWindow] (int result)
            {
                auto* main = safeWindow != nullptr ? safeWindow->getMainComponent() : nullptr;
                if (main == nullptr)
                    return;   // closing down: the next start asks again

                const auto safeToDelete = result == 1 ? main->recoverFromCrashFile (file)
                                                      : main->keepCrashFileInBackups (file);
                if (safeToDelete)
                    file.deleteFile();
                if (afterwards)
                    afterwards();
            });
        });
    }
}
