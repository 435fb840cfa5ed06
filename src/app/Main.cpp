#include "app/Main.h"

#include "app/foundation/AppBrand.h"
#include "app/ButtonCursorInstaller.h"
#include "app/CommandLine.h"
#include "app/CommandLineHandler.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/X11EventReading.h"
#include "app/foundation/X11PointerReading.h"
#include "app/foundation/X11PropertyReading.h"
#include "app/foundation/X11WindowMapping.h"
#include "app/foundation/X11WindowStacking.h"
#include "assistant/ConversationJob.h"
#include "audio/JackMessages.h"
#include "app/CrashRecovery.h"
#include "app/DesktopIntegration.h"
#include "app/ExportSmokeTest.h"
#include "app/InstanceHandover.h"
#include "app/JapaneseLookAndFeel.h"
#include "app/MainWindow.h"
#include "app/PluginProbes.h"
#include "app/ProjectSmokeTest.h"
#include "main/MainComponent.h"
#include "viewstaging/UiViews.h"
#include "settings/UpdateManager.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace
{
    constexpr juce::int64 kLogSizeLimit = 1048576;
}

KestrelmoorApp::KestrelmoorApp() = default;

KestrelmoorApp::~KestrelmoorApp()
{
    mainWindow.reset();
    // An animation still running (a drag image flying back) holds a window of its own; it must go
    // while the connection to the display is open, which the framework closes before its animator.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    cursorInstaller.reset();
    lookAndFeel.reset();
    if (juce::Logger::getCurrentLogger() == logger.get())
        juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

const juce::String KestrelmoorApp::getApplicationName()    { return AppBrand::kAppName; }
const juce::String KestrelmoorApp::getApplicationVersion() { return AppBrand::kAppVersion; }

bool KestrelmoorApp::moreThanOneInstanceAllowed()
{
    // JUCE's own single-instance lock drops the second launch's command line on Linux; our
    // hand-over at the top of initialise() applies the single-instance rule instead.
    return true;
}

bool KestrelmoorApp::claimSingleInstance (const juce::String& commandLine)
{
    const auto appDataOverride = juce::SystemStats::getEnvironmentVariable (AppBrand::kDataFolderVariable, {});
    if (CommandLine::allowsMultipleInstances (commandLine, appDataOverride))
        return true;

    auto folder = AppBrand::privateTempFolder();
    if (folder == juce::File())
        return true;

    instanceHandover = std::make_unique<InstanceHandover> (folder);
    if (instanceHandover->claim())
    {
        instanceHandover->onCommandLine = [] (const juce::String& line)
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->anotherInstanceStarted (line);
        };
        return true;
    }

    instanceHandover->sendToRunningInstance (commandLine, 5000);
    instanceHandover.reset();
    return false;
}

void KestrelmoorApp::initialise (const juce::String& commandLine)
{
    // A write to a pipe or socket whose reader has gone (an agent, the encoder, a hand-over peer)
    // must fail with an error, not end the program with the user's song unsaved.
    std::signal (SIGPIPE, SIG_IGN);

    if (! claimSingleInstance (commandLine))
    {
        quit();
        return;
    }

    AppBrand::migrateLegacySettingsIfNeeded();
    SettingsFile::removeLeftOverTemporaryFiles (AppBrand::settingsFile());

    logger = std::make_unique<juce::FileLogger> (AppBrand::logFile(),
                                                 getApplicationName() + " Log", kLogSizeLimit);
    juce::Logger::setCurrentLogger (logger.get());
    juce::Logger::writeToLog ("=== Application starting ===");

    CrashLog::install();
    JackMessages::routeIntoLog();

    if (runHeadlessMode (commandLine))
        return;

    // A snapshot of a view that does not exist is refused before any window opens.
    if (const auto view = CommandLine::findUiViewName (commandLine); view.isNotEmpty() && ! UiViews::find (view))
    {
        const auto message = "Unknown view \"" + view + "\". Views: " + UiViews::names().joinIntoString (", ");
        juce::Logger::writeToLog (message);
        std::cerr << message << std::endl;
        setApplicationReturnValue (2);
        quit();
        return;
    }

    X11WindowStacking::install();
    X11WindowMapping::install();
    X11EventReading::install();
    X11PointerReading::install();
    X11PropertyReading::install();
    lookAndFeel = std::make_unique<JapaneseLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    cursorInstaller = std::make_unique<ButtonCursorInstaller>();
    juce::Desktop::getInstance().addGlobalMouseListener (cursorInstaller.get());

    mainWindow = std::make_unique<MainWindow> (getApplicationName() + "  " + getApplicationVersion());
    DesktopIntegration::installForCurrentUser (juce::File::getSpecialLocation (juce::File::currentExecutableFile));

    handleCommandLine (commandLine);
    offerCrashRecoveryIfPresent();
}

bool KestrelmoorApp::runHeadlessMode (const juce::String& commandLine)
{
    using Mode = CommandLine::HeadlessMode;
    const auto mode = CommandLine::headlessModeFor (commandLine);
    if (mode == Mode::none)
        return false;

    if (mode == Mode::projectSmokeTest || mode == Mode::exportSmokeTest)
    {
        setApplicationReturnValue (mode == Mode::projectSmokeTest ? ProjectSmokeTest::run() : runExportSmokeTest (commandLine));
        quit();
        return true;
    }

    if (mode == Mode::listUiViews)
    {
        // One line per view: its name, a tab and what it needs on the command line.
        for (const auto& view : UiViews::all())
            std::cout << view.name << '\t' << view.needs << '\n';
        std::cout.flush();
        quit();
        return true;
    }

    if (mode == Mode::inspectPlugin)
    {
        setApplicationReturnValue (PluginProbes::runReport (CommandLine::extractInspectPluginArg (commandLine)));
        quit();
        return true;
    }

    // The editor probe: on success its window runs alone and the probe quits after its time.
    if (! PluginProbes::startEditor (CommandLine::extractInspectPluginUiArg (commandLine)))
    {
        setApplicationReturnValue (1);
        quit();
    }
    return true;
}

void KestrelmoorApp::shutdown()
{
    // First, while the log is still open for its line.
    UpdateManager::runPendingRelaunch();
    PluginProbes::releaseEditor();
    // Running assistant requests are stopped and given a few seconds to end, and nothing they do
    // afterwards reaches the message loop that is about to go.
    ConversationJobs::cancelAllAndWait (3000);
    ConversationJobs::setPostingAllowed (false);
    mainWindow.reset();
    cursorInstaller.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    instanceHandover.reset();
    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

void KestrelmoorApp::anotherInstanceStarted (const juce::String& commandLine)
{
    juce::Logger::writeToLog ("[App] Command line handed over by another launch ("
                              + juce::String (commandLine.length()) + " characters)");
    handleCommandLine (commandLine);
    if (mainWindow != nullptr)
        mainWindow->toFront (true);
}

void KestrelmoorApp::handleCommandLine (const juce::String& commandLine)
{
    if (mainWindow != nullptr)
        CommandLineHandler::handle (*mainWindow, commandLine);
}

void KestrelmoorApp::offerCrashRecoveryIfPresent()
{
    if (mainWindow == nullptr)
        return;

    // The most recent project reopens only after the command line and the recovery question had
    // their turn, and only while the start-up song is untouched.
    CrashRecovery::offerIfPresent (*mainWindow, [safeWindow = juce::Component::SafePointer<MainWindow> (mainWindow.get())]
    {
        if (safeWindow != nullptr)
            if (auto* main = safeWindow->getMainComponent())
                main->reopenMostRecentProject();
    });
}

void KestrelmoorApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->requestClose();
    else
        quit();
}
