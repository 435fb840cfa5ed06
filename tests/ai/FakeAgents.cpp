/*
 * Writes shell scripts that stand in for agents, puts their folder ahead of the real PATH, and
 * reads back the process ids they leave in files.
 */
#include "ai/FakeAgents.h"

#include <cstdlib>
#include <sys/stat.h>

namespace FakeAgents
{
    juce::File writeScript (const juce::File& folder, const juce::String& name, const juce::String& body)
    {
        auto file = folder.getChildFile (name);
        // The last argument forces plain line feeds, since a carriage return after "/bin/sh" would
        // break the interpreter line.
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

    int readPidFile (const juce::File& file)
    {
        TestSupport::waitUntil ([&] { return file.loadFileAsString().trim().getIntValue() > 0; }, 5000);
        // After a time-out the file may be missing or hold no number; both read as 0 and become
        // -1.
        const int pid = file.loadFileAsString().trim().getIntValue();
        return pid > 0 ? pid : -1;
    }
}
