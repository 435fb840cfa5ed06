/*
 * Makes audio whose sample values are known in advance, and turns rendered buffers or written
 * files back into numbers that a test can compare.
 */
#include "export/ExportTestSupport.h"

#include "audio/EngineTestRig.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ExportTestSupport
{
    MusicTrack steadyTrack (double level, const juce::String& name)
    {
        // The Uuid gives each call a folder of its own, so several tracks in one song never share
        // a file. The file lasts 8 s, as does the clip: 7680 ticks are 16 beats of 480, at 120
        // bpm.
        const auto file = writeWav (TestSupport::freshFolder ("steady-" + juce::Uuid().toString()).getChildFile ("steady.wav"), 1, 44100.0,
                                    8 * 44100, [level] (int, int) { return (float) level; });
        auto track = audioClipTrack (file, 0, 4 * 1920);
        track.name = name;
        track.volume = 1.0f;
        return track;
    }

    int hundredthsAtOneSecond (const juce::AudioBuffer<float>& buffer)
    {
        // Reads the left channel at 44.1 kHz, so the buffer needs at least 44101 frames. Levels
        // 0.25 and 0.5 sounding together give 75.
        return (int) std::lround (buffer.getSample (0, 44100) * 100.0f);
    }

    juce::AudioBuffer<float> testSignal (int frames, double rate)
    {
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 441.0 * i / rate));
            buffer.setSample (1, i, 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
        }
        return buffer;
    }

    juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate, int* bitsPerSample)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        juce::AudioBuffer<float> samples;
        // On this path the caller's rate and depth variables keep their old values.
        if (reader == nullptr)
            return samples;
        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
        if (sampleRate != nullptr)
            *sampleRate = reader->sampleRate;
        if (bitsPerSample != nullptr)
            *bitsPerSample = (int) reader->bitsPerSample;
        return samples;
    }
}
