#include "app/CommandLineHandler.h"

#include "app/CommandLine.h"
#include "app/foundation/L10n.h"
#include "app/MainWindow.h"
#include "app/WindowSnapshot.h"
#include "assistant/AIPanelComponent.h"
#include "main/MainComponent.h"
#include "viewstaging/UiViews.h"

namespace CommandLineHandler
{
    namespace
    {
        using SafeMain = juce::Component::SafePointer<MainComponent>;

        constexpr int kStagingDelayMs = 700;
        constexpr int kSnapshotDelayMs = 2000;
        // A view is staged once the song is open, its processors are built and the window holds
        // the keyboard (asked every kReadyPollMs, for at most kReadyWaitMs) and shot kSettleMs
        // after its staging began, or later when its state is not on the screen by then.
        constexpr int kReadyPollMs = 50;
        constexpr int kReadyWaitMs = 20000;
        constexpr int kSettleMs = 1300;

        /** Runs `call` once `main` has no processor rebuild in progress or queued and the program
            holds the keyboard, as a user's window does before the user opens a menu in it (a menu
            opened while the program has not got the keyboard closes at once). A window manager
            gives a window the keyboard in its own time: until it has, the window asks for it. */
        void whenReadyToStage (SafeMain main, std::function<void()> call, int waitedMs = 0)
        {
            if (main == nullptr)
                return;
            const auto holdsKeys = juce::Process::isForegroundProcess();
            if ((! main->isRebuildInProgress() && holdsKeys) || waitedMs >= kReadyWaitMs)
            {
                call();
                return;
            }
            if (! holdsKeys && main->isShowing())
                main->getTopLevelComponent()->toFront (true);
            juce::Timer::callAfterDelay (kReadyPollMs, [main, call = std::move (call), waitedMs]() mutable
            {
                whenReadyToStage (main, std::move (call), waitedMs + kReadyPollMs);
            });
        }

        /** Runs `shoot` once `isStaged` (when given) says the view's state is on the screen: a
            state that comes from a worker takes as long as the machine needs. */
        void shootWhenStaged (SafeMain main, std::function<bool (MainComponent&)> isStaged, std::function<void()> shoot)
        {
            if (main == nullptr || isStaged == nullptr || isStaged (*main))
            {
                shoot();
                return;
            }
            juce::Timer::callAfterDelay (kReadyPollMs, [main, isStaged = std::move (isStaged), shoot = std::move (shoot)]() mutable
            {
                shootWhenStaged (main, std::move (isStaged), std::move (shoot));
            });
        }

        // The token itself never reaches the log.
        void confirmSignIn (MainWindow& window, MainComponent& main, const juce::String& token)
        {
            juce::Logger::writeToLog ("[Auth] Desktop login callback received.");

            const auto message = L10n::text ("A sign-in request was received from the browser.",
                                             "ブラウザからサインイン要求を受け取りました。")
                               + "\n"
                               + L10n::text ("Only continue if you just signed in on the website yourself.",
                                             "自分でWebサイトからサインインした直後の場合のみ続行してください。");

            auto options = juce::MessageBoxOptions()
                               .withIconType (juce::MessageBoxIconType::QuestionIcon)
                               .withTitle (L10n::text ("Confirm Sign-In", "サインインの確認"))
                               .withMessage (message)
                               .withButton (L10n::text ("Sign In", "サインイン"))
                               .withButton (L10n::text ("Cancel", "キャンセル"))
                               .withAssociatedComponent (&window);

            juce::AlertWindow::showAsync (options, [safeMain = SafeMain (&main), token] (int result)
            {
                if (result != 1)
                {
                    juce::Logger::writeToLog ("[Auth] Desktop login callback declined by user.");
                    return;
                }
                if (safeMain == nullptr)
                    return;

                safeMain->getAuthManager().adoptWebAuthTokenAsync (token, [] (const AuthManager::AuthResult& outcome)
                {
                    juce::Logger::writeToLog (outcome.success ? juce::String ("[Auth] Desktop login callback verified.")
                                                              : "[Auth] Desktop login callback failed: " + outcome.error);
                });
            });
        }

        void runStagingSwitch (MainComponent& main, CommandLine::StagingSwitch which)
        {
            using Switch = CommandLine::StagingSwitch;
            switch (which)
            {
                case Switch::updateDemo:        main.debugStageUpdateAvailable(); break;
                case Switch::exportDialogDemo:  main.showAudioExportDialog(); break;
                case Switch::collapseInspector: main.setInspectorCollapsed (true); break;
                case Switch::detachPanels:
                {
                    SafeMain safeMain (&main);
                    main.toggleAIPanelDetached();
                    if (safeMain != nullptr)
                        safeMain->toggleLowerPanelDetached();
                    break;
                }
                case Switch::instrumentsTab:
                    if (auto* panel = main.getAIPanel())
                        panel->showInstrumentsTab();
                    break;
                case Switch::modelDialogDemo:
                    if (auto* panel = main.getAIPanel())
                        panel->showModelSelectorDialog();
                    break;
                case Switch::aiCardDemo:
                    if (auto* panel = main.getAIPanel())
                        panel->debugStageDemoCandidate();
                    break;
                case Switch::aiBusyDemo:
                    if (auto* panel = main.getAIPanel())
                        panel->debugStageBusyDemo();
                    break;
            }
        }

        void scheduleStagingSwitch (MainComponent& main, CommandLine::StagingSwitch which)
        {
            auto run = [safeMain = SafeMain (&main), which]
            {
                if (safeMain != nullptr)
                    runStagingSwitch (*safeMain, which);
            };

            if (which == CommandLine::StagingSwitch::aiCardDemo)
                juce::MessageManager::callAsync (std::move (run));
            else
                juce::Timer::callAfterDelay (kStagingDelayMs, std::move (run));
        }
    }

    void handle (MainWindow& window, const juce::String& commandLine)
    {
        auto* main = window.getMainComponent();
        if (main == nullptr)
            return;

        if (const auto token = CommandLine::findAuthToken (commandLine); token.isNotEmpty())
            confirmSignIn (window, *main, token);

        if (const auto project = CommandLine::findProjectFile (commandLine); project != juce::File())
        {
            juce::Logger::writeToLog ("[Project] Opening command line project: " + project.getFullPathName());
            juce::MessageManager::callAsync ([safeMain = SafeMain (main), project]
            {
                if (safeMain != nullptr)
                    safeMain->openProjectFile (project);
            });
        }

        if (const auto page = CommandLine::findSettingsPage (commandLine); page >= 0)
        {
            juce::MessageManager::callAsync ([safeMain = SafeMain (main), page]
            {
                if (safeMain != nullptr)
                    safeMain->showSettingsDialog (page, nullptr);
            });
        }

        for (auto which : CommandLine::findStagingSwitches (commandLine))
            scheduleStagingSwitch (*main, which);

        const auto shotPath = CommandLine::findUiShotPath (commandLine);
        const auto shotTarget = juce::File::getCurrentWorkingDirectory().getChildFile (shotPath);
        const auto shoot = [safeMain = SafeMain (main), shotTarget]
        {
            WindowSnapshot::saveOpenWindows (shotTarget, safeMain.getComponent());
        };

        if (const auto name = CommandLine::findUiViewName (commandLine); name.isNotEmpty())
        {
            UiViews::setInputFile (CommandLine::findUiViewInput (commandLine));
            if (const auto view = UiViews::find (name))
            {
                // The command line's song opens first (posted above). The picture is taken a
                // settling time after the staging began, however long the start took; it is
                // scheduled first because a staging may wait in a modal loop of its own.
                juce::Timer::callAfterDelay (kStagingDelayMs, [safeMain = SafeMain (main), stage = view->stage, isStaged = view->isStaged,
                                                               shoot = shotPath.isNotEmpty() ? std::function<void()> (shoot) : nullptr]
                {
                    whenReadyToStage (safeMain, [safeMain, stage, isStaged, shoot]
                    {
                        if (shoot)
                            juce::Timer::callAfterDelay (kSettleMs, [safeMain, isStaged, shoot] { shootWhenStaged (safeMain, isStaged, shoot); });
                        if (safeMain != nullptr)
                            stage (*safeMain);
                    });
                });
                return;
            }
            juce::Logger::writeToLog ("[Debug] Unknown view \"" + name + "\".");
        }

        if (shotPath.isNotEmpty())
            juce::Timer::callAfterDelay (kSnapshotDelayMs, shoot);
    }
}
