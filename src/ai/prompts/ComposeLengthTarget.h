#pragma once

#include "model/MusicProject.h"

#include <initializer_list>

// The length a compose request names ("16 bars", "2 minutes", "30 sec"), read from the user's
// words or from text a model sends, and the COMPOSE_TARGET block that states it to the model.
// The text may be anything: the scan is linear, bounded and never throws.
namespace ComposeLengthTarget
{
    /** The number written before one of `units` (ASCII letters, matched in any letter case as whole
        words: "5 minor" is not "5 min"); blanks may stand between. The first such number counts;
        0 when there is none or it has more than nine digits before its point. */
    double numberBeforeUnit (const juce::String& text, std::initializer_list<const char*> units);

    /** The bars the request names: a "targetBars=" line of a COMPOSE_TARGET block, else a length in
        bars, minutes or seconds in its words (bars win over time, minutes over seconds; at most 256
        bars and 240 seconds at the song's tempo and metre); 0 when it names none. */
    int requestedBars (const juce::String& request, const MusicProject& project);

    /** The "COMPOSE_TARGET" block for the length named in the prompt; empty when it names none. */
    juce::String buildInstruction (const juce::String& prompt, const MusicProject& project);
}
