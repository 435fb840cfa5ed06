#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A juce::Synthesiser whose voice stealing never allocates. The framework's version empties its
    list of candidate voices with Array::clear, which frees the list's memory on the audio thread;
    this one picks the voice with the same rules by scanning the voices in place. */
class RealtimeSynthesiser : public juce::Synthesiser
{
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel, int midiNoteNumber) const override;
};
