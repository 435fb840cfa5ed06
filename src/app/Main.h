#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ButtonCursorInstaller;
class InstanceHandover;
class JapaneseLookAndFeel;
class MainWindow;

/** The application object: decides at start whether the process runs with a window or headless,
    owns the log and the main window, and receives the command lines of later launches. */
class KestrelmoorApp : public juce::JUCEApplication
{
public:
    KestrelmoorApp();
    ~KestrelmoorApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** Acts on a command line of the windowed program (sign-in, project, settings page, staging
        switches, snapshots); ignored without a main window. */
    void handleCommandLine (const juce::String& commandLine);

    /** Asks whether to recover the song a crash left behind, when there is one; then reopens the
        most recent project while the start-up song is untouched. */
    void offerCrashRecoveryIfPresent();

private:
    /** False when another instance took this launch's command line and this process should end. */
    bool claimSingleInstance (const juce::String& commandLine);

    /** Runs the headless mode the line asks for; false when it asks for none. */
    bool runHeadlessMode (const juce::String& commandLine);

    std::unique_ptr<InstanceHandover> instanceHandover;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<JapaneseLookAndFeel> lookAndFeel;
    std::unique_ptr<ButtonCursorInstaller> cursorInstaller;
    std::unique_ptr<MainWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE (KestrelmoorApp)
};
