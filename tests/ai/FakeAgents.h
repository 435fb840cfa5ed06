#pragma once

#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <memory>

// Fake command-line agents for the local-agent tests: small shell scripts put first on PATH.
namespace FakeAgents
{
    /** Writes an executable "#!/bin/sh" script named `name` holding `body` into `folder`. */
    juce::File writeScript (const juce::File& folder, const juce::String& name, const juce::String& body);

    /** A fresh folder of fake programs, put first on PATH for the object's lifetime. */
    class ScopedBin
    {
    public:
        explicit ScopedBin (const juce::String& folderName = "fake-bin");

        juce::File add (const juce::String& name, const juce::String& body) { return writeScript (folder, name, body); }
        const juce::File& path() const { return folder; }

    private:
        juce::File folder;
        std::unique_ptr<TestSupport::ScopedEnvironmentVariable> pathVariable;
    };

    /** The process id a fake agent wrote into `file`, waiting up to 5 s for it; -1 when none came. */
    int readPidFile (const juce::File& file);
}
