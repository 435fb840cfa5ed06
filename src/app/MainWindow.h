#pragma once

#include "app/foundation/DelayedCalls.h"
#include "main/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's one top-level window: a 40-pixel title bar of our own (drawn by the default
    look-and-feel), the main component as its content, the alpha-preview notice until the user has
    acknowledged it once, and the question about unsaved changes before quitting. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title);
    /** The window with a main component built with `options` (tests). */
    MainWindow (const juce::String& title, MainComponent::Options options);

    void closeButtonPressed() override;

    /** Asks to quit: with unsaved changes the user chooses to save first (Yes), quit (No) or stay
        (Cancel); without, the program quits at once. */
    void requestClose();

    /** What quitting does: asks the application to end its message loop. */
    std::function<void()> quitApplication = [] { juce::JUCEApplicationBase::quit(); };

    /** Runs `call` once the first-start notice is answered, or, when the notice is not needed
        or was answered already, on a later turn of the message loop: the boxes of a start come
        one after the other. */
    void afterStartNotice (std::function<void()> call);

    /** The content, when it is the main component (always, except while the window is torn down). */
    MainComponent* getMainComponent() const;

    static constexpr int kTitleBarHeight = 40;

private:
    void showAlphaNoticeIfNeeded();
    /** The notice was answered or is not needed: what waited for it runs. */
    void startNoticeDone();
    /** Quits at once, or, while an export runs, cancels it and quits once it has ended. */
    void quitOnceExportEnded();

    DelayedCalls delayedCalls;
    bool startNoticeSettled = false;
    std::vector<std::function<void()>> waitingForStartNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
