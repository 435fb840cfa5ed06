#pragma once

#include <juce_core/juce_core.h>

class MainComponent;

// Whether an insert effect the song keeps has a plug-in playing it: a slot whose plug-in is not
// installed, or failed to load, is shown as missing by every view, never as on.
namespace InsertSlotStatus
{
    /** True when plug-ins are hosted, the chain is built, and its slot holds no plug-in. Track index
        -1 is the master chain. Message thread. */
    bool isMissing (MainComponent& owner, int trackIndex, int slot);

    /** "Missing" in the interface language: one short word, for it stands in narrow cards and slots. */
    juce::String missingText();
}
