#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A window manager of the test's own, for a display where none runs (BRINDLESTAVE_TEST_WM=none),
    that can be slow to show a window, as any window manager is on a busy machine: it puts each
    window the program shows into a frame of its own and, while it holds new windows, shows the
    frame only once the test lets it. Meanwhile the program's window is mapped inside a frame the
    display does not show. It carries out every request to raise, move or size a window at once,
    on the message thread (a timer reads its own connection to the display). */
class SlowWindowManager
{
public:
    /** Takes over the display's windows; isRunning() is false when another window manager has. */
    SlowWindowManager();
    ~SlowWindowManager();

    bool isRunning() const;

    /** Windows the program shows from now on wait in their frames (true) or are shown at once. */
    void holdNewWindows (bool hold);
    /** Shows the frames of every window held. */
    void showHeldWindows();

    /** True while the component's window waits in a frame the display does not show. */
    bool isHeld (juce::Component& window);
    /** How many requests to put the component's window in front have reached the window manager. */
    int raisesOf (juce::Component& window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (SlowWindowManager)
};
