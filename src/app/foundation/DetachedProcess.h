#pragma once

#include <juce_core/juce_core.h>

// A program started apart from this one: in a session of its own, with its standard streams on
// /dev/null, none of this process's other open files, default signal handling and no parent that
// waits for it, so it keeps running after this process has quit.
namespace DetachedProcess
{
    /** Starts arguments[0] (a full path) with the rest as its arguments; false when the program
        could not be started. Returns as soon as it runs. */
    bool start (const juce::StringArray& arguments);
}
