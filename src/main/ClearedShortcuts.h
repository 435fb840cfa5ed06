#pragma once

#include "main/FixedKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What a start says of the stored shortcuts it cleared (FixedKeys::clearUnreachable). */
namespace ClearedShortcuts
{
    /** Names each cleared action, its key and the action that holds the key, in the interface
        language, and where to choose other keys; nothing for an empty list. */
    void show (juce::Component* parent, const std::vector<FixedKeys::Unreachable>& cleared);
}
