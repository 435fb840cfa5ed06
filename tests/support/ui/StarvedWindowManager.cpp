#include "support/ui/StarvedWindowManager.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
    /** The value of `name` in the environment a process started with, or empty (the system's
        files of a process have no size, so they are read to their end). */
    std::string startingEnvironment (const juce::File& process, const std::string& name)
    {
        std::ifstream environment (process.getChildFile ("environ").getFullPathName().toStdString());
        for (std::string entry; std::getline (environment, entry, '\0');)
            if (entry.compare (0, name.size() + 1, name + "=") == 0)
                return entry.substr (name.size() + 1);
        return {};
    }

    std::string firstLineOf (const juce::File& file)
    {
        std::ifstream stream (file.getFullPathName().toStdString());
        std::string line;
        std::getline (stream, line);
        return line;
    }

    /** The process of the window manager own-display.sh started on this display: the openbox of
        this user whose display is ours (each display's number belongs to one server). */
    pid_t windowManagerOfThisDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");
        if (display == nullptr)
            return 0;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto process = entry.getFile();
            const auto number = process.getFileName().getIntValue();
            if (number <= 0 || firstLineOf (process.getChildFile ("comm")) != "openbox")
                continue;
            if (startingEnvironment (process, "DISPLAY") == display)
                return (pid_t) number;
        }
        return 0;
    }
}

StarvedWindowManager::StarvedWindowManager() : process (windowManagerOfThisDisplay()) {}

StarvedWindowManager::~StarvedWindowManager()
{
    resume();
}

void StarvedWindowManager::stop()
{
    endTurns();
    if (isFound())
        ::kill (process, SIGSTOP);
}

void StarvedWindowManager::resume()
{
    endTurns();
    if (isFound())
        ::kill (process, SIGCONT);
}

void StarvedWindowManager::starve (int stoppedMs, int runningMs)
{
    endTurns();
    if (! isFound())
        return;
    turning = true;
    turns = std::thread ([this, stoppedMs, runningMs]
    {
        while (turning)
        {
            ::kill (process, SIGSTOP);
            std::this_thread::sleep_for (std::chrono::milliseconds (stoppedMs));
            ::kill (process, SIGCONT);
            std::this_thread::sleep_for (std::chrono::milliseconds (runningMs));
        }
    });
}

void StarvedWindowManager::endTurns()
{
    turning = false;
    if (turns.joinable())
        turns.join();
}
