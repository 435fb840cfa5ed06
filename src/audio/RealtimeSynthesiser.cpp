/*
 * Chooses the voice a new note takes over: one pass finds the lowest and highest held notes, then
 * searches of widening reach each take the oldest match, leaving those two for last.
 */
#include "audio/RealtimeSynthesiser.h"

juce::SynthesiserVoice* RealtimeSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                               int, int midiNoteNumber) const
{
    // The lowest and highest held notes are protected unless nothing else can be taken.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        // A released voice never becomes low or top, so the second search below can still take it.
        if (! voice->canPlaySound (soundToPlay) || voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote();
        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;
        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    if (top == low)
        top = nullptr;

    // The oldest usable voice that satisfies the rule.
    const auto oldest = [&] (auto&& rule) -> juce::SynthesiserVoice*
    {
        juce::SynthesiserVoice* found = nullptr;
        for (auto* voice : voices)
            if (voice->canPlaySound (soundToPlay) && rule (voice)
                 && (found == nullptr || voice->wasStartedBefore (*found)))
                found = voice;
        return found;
    };

    const auto unprotected = [&] (juce::SynthesiserVoice* v) { return v != low && v != top; };

    // Protection does not count here: with 40, 52 and 64 held, a new 64 takes the top voice.
    if (auto* v = oldest ([&] (auto* voice) { return voice->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;
    if (auto* v = oldest ([&] (auto* voice) { return unprotected (voice) && voice->isPlayingButReleased(); }))
        return v;
    // Key up but not released means a pedal holds the note.
    if (auto* v = oldest ([&] (auto* voice) { return unprotected (voice) && ! voice->isKeyDown(); }))
        return v;
    if (auto* v = oldest (unprotected))
        return v;

    // With only 40 and 64 held, 64 goes and the bass stays. Null means no voice can play the
    // sound.
    return top != nullptr ? top : low;
}
