#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The key and the tempo a request names in words that mean one, in English or Japanese: "in D
// minor", "F# major", "Am", "key of E", "Dマイナーで", "ニ短調", "キーはE"; "at 90 BPM", "tempo
// 90", "テンポ90で", "BPM90". A lone letter is a key only where a key is plainly meant, so an
// article ("a drum part") or a letter inside a word ("about", "web") never names one. Pure
// functions; the scan is linear and bounded.
namespace RequestedKeyAndTempo
{
    struct Key
    {
        int root = 0;        // pitch class 0..11
        juce::String scale;  // a scale name of SET_KEY_SCALE ("minor", "dorian", ...); empty when only the root is named
    };

    /** The first key the request names, if any; a change of key names the key it goes to ("from E
        minor to G major", "EマイナーからGメジャーに"), and a single chord names none ("add a Dm chord"). */
    std::optional<Key> key (const juce::String& request);

    /** The first tempo in BPM the request names within 20..300, if any; a change to a tempo names
        the one it goes to ("tempo 120 to 90", "slow it down from 120 to 90", "120から90に遅くして"),
        a change by an amount ("10 BPM faster", "テンポを10上げて") names none. */
    std::optional<double> tempo (const juce::String& request);
}
