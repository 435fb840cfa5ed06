/*
 * Plays MIDI through a pool of voices and mixes in a sine test tone. The synthesiser is driven
 * block by block through renderMidiToOutput, while the tone is passed from triggerTestTone to
 * addTestTone through atomics alone, without a lock. The trigger publishes the remaining sample
 * count last, and the audio side counts it down as it plays.
 */
#include "audio/FallbackSynth.h"

#include <algorithm>
#include <cmath>

bool BuiltinSynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    // Narrows the inherited voice to this synthesiser's own sound class.
    return dynamic_cast<BuiltinSynthSound*> (sound) != nullptr;
}

FallbackSynth::FallbackSynth()
{
    synth.clearVoices();
    synth.clearSounds();

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new BuiltinSynthVoice());

    synth.addSound (new BuiltinSynthSound());
    synth.setCurrentPlaybackSampleRate (sampleRate.load());
}

void FallbackSynth::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0)
    {
        sampleRate.store (newSampleRate);
        synth.setCurrentPlaybackSampleRate (newSampleRate);
    }
}

void FallbackSynth::renderMidiToOutput (const juce::MidiBuffer& midi, juce::AudioBuffer<float>& output,
                                        int numChannels, int numSamples)
{
    // Clamped to the buffer's real size, since the view below wraps raw channel pointers and does
    // no checking against the output.
    numChannels = std::min (numChannels, output.getNumChannels());
    numSamples = std::min (numSamples, output.getNumSamples());
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The voices add into the buffer they are given: a view of the first channels.
    juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), numChannels, numSamples);
    synth.renderNextBlock (view, midi, 0, numSamples);
}

void FallbackSynth::allNotesOff (bool allowTailOff)
{
    // Channel 0 stands for all channels here.
    synth.allNotesOff (0, allowTailOff);
}

void FallbackSynth::triggerTestTone (int midiNote, float seconds, float gain)
{
    const auto frequency = juce::MidiMessage::getMidiNoteInHertz (std::clamp (midiNote, 0, 127), 440.0);
    // At 44100 Hz the shortest tone, 0.05 s, is 2205 samples.
    const auto length = std::round (std::max (static_cast<double> (seconds), 0.05) * sampleRate.load());

    toneFrequency.store (static_cast<float> (frequency));
    toneGain.store (std::clamp (gain, 0.01f, 0.5f));
    toneStarts.fetch_add (1);
    // Stored last because a positive count is what makes addTestTone play; by then the frequency,
    // gain and start count are in place. The cap keeps the conversion to int in range.
    toneSamplesRemaining.store (static_cast<int> (std::min (length, 2147483647.0)));
}

void FallbackSynth::addTestTone (juce::AudioBuffer<float>& output, int numChannels, int numSamples)
{
    const auto remaining = toneSamplesRemaining.load();
    if (remaining <= 0 || numSamples <= 0)
        return;

    const auto starts = toneStarts.load();
    // Without this a trigger during a running tone would carry on from the old phase instead of
    // starting at zero.
    if (starts != toneStartsSeen)
    {
        toneStartsSeen = starts;
        tonePhase = 0.0f;
    }

    // The tone may end inside a block: with 100 samples left and a block of 512, only the first
    // 100 are written.
    const auto n = std::min ({ numSamples, remaining, output.getNumSamples() });
    const auto increment = toneFrequency.load() / static_cast<float> (sampleRate.load()) * juce::MathConstants<float>::twoPi;
    const auto gain = toneGain.load();
    numChannels = std::min (numChannels, output.getNumChannels());

    for (int i = 0; i < n; ++i)
    {
        const auto value = std::sin (tonePhase) * gain;
        for (int channel = 0; channel < numChannels; ++channel)
            output.addSample (channel, i, value);

        tonePhase += increment;
        // One subtraction is enough while a step stays below a full turn: at 44100 Hz even note
        // 127, about 12544 Hz, advances only about 1.79 radians per sample.
        if (tonePhase > juce::MathConstants<float>::twoPi)
            tonePhase -= juce::MathConstants<float>::twoPi;
    }

    // A trigger that arrived meanwhile keeps its own count.
    auto expected = remaining;
    toneSamplesRemaining.compare_exchange_strong (expected, remaining - n);
}
