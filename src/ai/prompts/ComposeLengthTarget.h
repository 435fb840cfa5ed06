#pragma once

#include "model/MusicProject.h"

// The length a compose request names ("16 bars", "2 minutes", "30 sec", "4小節", "2分半", "30秒",
// "2分のピアノ曲", "八小節"),
// read from the user's words or from text a model sends, and the COMPOSE_TARGET block that states
// it to the model. The text may be anything: the scan is linear, bounded and never throws.
namespace ComposeLengthTarget
{
    /** The kinds of length a request can name. */
    enum class Unit { bars, minutes, seconds };

    /** The number written before a unit of that kind; blanks (or, before an English unit, a
        hyphen: "2-minute") may stand between. Digits are ASCII or full-width, kanji numerals
        ("八小節", "三分") or English number words ("sixteen bars"). English units match in any
        letter case as whole words ("5 minor" is not "5 min"); Japanese units are passed over where
        they name something else: a bar number ("8小節目", "第8小節"), a note value or fraction
        ("4分音符", "8分のハイハット", "16分のメロディ", "4分のメロディ", "3分の1"), "enough" (十分, but
        "十分くらい" is ten minutes) or a split (二分する); minutes count before the piece they measure
        ("2分のピアノ曲", "3分のイントロ") or a request ("2分で作曲して"),
        and a "half" after the unit adds one half ("2分半"). The first such number counts; 0 when
        there is none or it has more than nine digits before its point. */
    double numberBeforeUnit (const juce::String& text, Unit unit);

    /** The bars the request names: a "targetBars=" line of a COMPOSE_TARGET block, else a length in
        bars, minutes or seconds in its words (bars win over time, minutes over seconds, seconds
        written right after minutes add to them; at most 256 bars and 240 seconds at the song's
        tempo and metre); 0 when it names none. */
    int requestedBars (const juce::String& request, const MusicProject& project);

    /** The "COMPOSE_TARGET" block for the length named in the prompt; empty when it names none. */
    juce::String buildInstruction (const juce::String& prompt, const MusicProject& project);

    /** What the user reads when the prompt names more than one request composes (more bars or
        minutes than the caps): the length named and the bars asked for instead, in the program's
        language; empty when the prompt names no length or it fits. */
    juce::String cappedLengthNotice (const juce::String& prompt, const MusicProject& project);
}
