#pragma once

#include <juce_core/juce_core.h>

/** The hidden temporary files an atomic write names beside its target (".Song.tesk.1f3a….tmp").
    A writer holds its temporary file locked (flock) from its creation until it is renamed over the
    target, so an unlocked one was left by a writer that ended first (killed, or a crash). Any thread. */
namespace TemporarySiblings
{
    /** A new random name for a temporary file beside `target`. */
    juce::String pathFor (const juce::File& target);

    /** True when `name` is a name pathFor gives for `target`. */
    bool isNameFor (const juce::String& name, const juce::File& target);

    /** Removes the temporary files of `target` (through a link, of the linked file) that no writer
        holds: those a writer in progress holds locked stay. */
    void removeAbandoned (const juce::File& target);
}
