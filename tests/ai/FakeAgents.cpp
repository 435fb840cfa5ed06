#include "ai/FakeAgents.h"

#include <cstdlib>
#include <sys/stat.h>

namespace FakeAgents
{
    juce::File writeScript (const juce::File& folder, const juce::String& name, const juce::String& body)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        ::chmod (file.getFullPathName().toRawUTF8(), 0755);
        return file;
    }

    ScopedBin::ScopedBin (const juce::String& folderName)
        : folder (TestSupport::freshFolder (folderName))
    {
        const char* old = std::getenv ("PATH");
        pathVariable = std::make_unique<TestSupport::ScopedEnvironmentVariable> (
            "PATH", folder.getFullPathName() + ":" + juce::String (old != nullptr ? old : "/usr/bin:/bin"));
    }

    bool isProcessAlive (int pid)
    {
        if (pid <= 0)
            return false;
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        // The state letter follows the command name in parentheses.
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trim().substring (0, 1);
        return stat.isNotEmpty() && state != "Z" && state != "X";
    }

    int readPidFile (const juce::File& file)
    {
        TestSupport::waitUntil ([&] { return file.loadFileAsString().trim().getIntValue() > 0; }, 5000);
        const int pid = file.loadFileAsString().trim().getIntValue();
        return pid > 0 ? pid : -1;
    }
}
