#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

/** Shoots many views in one run of the program ("--ui-shots=LIST"). Each line of the list holds
    the arguments of one single-view launch ("--ui-shot=PNG --ui-view=NAME", the song, a MIDI file,
    "--ui-input=FILE"). For each line a fresh main window opens (the settings file as it stood at
    the start), opens the song, stages the view once the song's processors are rebuilt, and is
    written as a single-view launch writes it once its picture has held still; then the program
    quits. Message thread. */
class ViewShotRun : private juce::Timer
{
public:
    /** Closes the main window there is, if any. */
    using CloseWindow = std::function<void()>;
    /** Opens a new main window; returns its main component. */
    using OpenWindow = std::function<MainComponent& ()>;
    /** Called once every line was shot (or failed), with the number of failed lines. */
    using Finished = std::function<void (int failed)>;

    ViewShotRun (const juce::StringArray& lines, CloseWindow closeWindow, OpenWindow openWindow, Finished finished);
    ~ViewShotRun() override;

    /** The lines of a "--ui-shots=" list file (blank lines left out). */
    static juce::StringArray readList (const juce::File& list);

private:
    enum class Step { opening, rebuilding, settling };

    void timerCallback() override;
    void beginShot();
    void endShot (bool written);

    const juce::StringArray lines;
    CloseWindow closeWindow;
    OpenWindow openWindow;
    Finished finished;
    juce::MemoryBlock settingsAtStart;
    bool hadSettings = false;

    int index = -1;
    int failed = 0;
    Step step = Step::opening;
    juce::Component::SafePointer<MainComponent> main;
    std::function<void (MainComponent&)> stage;
    juce::File target;
    juce::Image lastPicture;
    double stillSinceMs = 0, settlingSinceMs = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ViewShotRun)
    JUCE_DECLARE_NON_COPYABLE (ViewShotRun)
};
