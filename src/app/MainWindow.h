#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's one main window; its content is the main component. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title);

    void closeButtonPressed() override;

    /** Asks to quit; the program ends only when the user agrees. */
    void requestClose();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
