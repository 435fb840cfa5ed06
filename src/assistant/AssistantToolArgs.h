#pragma once

#include "model/MusicProject.h"

#include <juce_core/juce_core.h>

#include <optional>

// Reading the arguments of the assistant's tool calls. They come from a model, so nothing in them
// is trusted: a number is a JSON number or a text that reads wholly as a finite number, and every
// integer saturates instead of wrapping.
namespace AssistantToolArgs
{
    /** One argument: whether the key was there, and its value. */
    struct Arg
    {
        bool present = false;
        juce::var value;
    };

    /** The argument under `key`, or else under `alternative` (when given); absent when `args` is
        not an object. */
    Arg find (const juce::var& args, const char* key, const char* alternative = nullptr);

    /** The argument's text form, trimmed; empty when absent. */
    juce::String text (const Arg& arg);

    /** A finite number from a JSON number or a text that is wholly a decimal number; none for
        anything else (other texts, booleans, objects, arrays, NaN, infinities). */
    std::optional<double> number (const juce::var& value);

    /** `value` truncated towards zero and held to the int range. */
    int saturateToInt (double value) noexcept;

    /** number() as an int, saturated. */
    std::optional<int> integer (const juce::var& value);

    /** The text of each present, non-empty property after a tool's name, for its transcript line:
        "● name(key: value, ...)", values cut at 60 and the whole list at 160 characters; a flag
        reads true/false (はい/いいえ in Japanese). */
    juce::String toolLine (const juce::String& name, const juce::var& args);

    /** The ticks of a grid name at `ppq` ticks per quarter note: quarter, eighth, thirty-second,
        and a sixteenth for any other name; at least 1. */
    int gridTicksForName (const juce::String& name, int ppq) noexcept;

    /** A quantize strength: a number, or digits with an optional trailing "%"; held to 0..100.
        None when the value is neither. */
    std::optional<int> amountPercent (const juce::var& value);

    /** The clip of `track` that `reference` names for quantizing: its id, its name (any case), or
        its number counted from 1 (0 the first); -1 when none. */
    int findClipForQuantize (const MusicTrack& track, const juce::String& reference);

    /** The clip of `track` that `reference` names for moving: its only clip when `reference` is
        empty, else its id or its name (any case); -1 when none. */
    int findClipForMove (const MusicTrack& track, const juce::String& reference);

    /** A text of digits, after one leading sign; its value saturated into `value`. */
    bool readSignedDigits (const juce::String& text, int& value);
}
