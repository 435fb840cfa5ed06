#include "audio/AudioTestHelpers.h"
#include "audio/FakePlugins.h"
#include "audio/TrackProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace AudioTestHelpers;

namespace
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;

    juce::AudioBuffer<float> steady (float left, float right, int numSamples = kBlock)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
        return buffer;
    }

    juce::AudioBuffer<float> sine (double hz, int firstSample, int numSamples = kBlock)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (firstSample + i) / kRate));
        return buffer;
    }

    std::unique_ptr<TrackProcessor> preparedStrip()
    {
        auto strip = std::make_unique<TrackProcessor>();
        strip->prepareToPlay (kRate, kBlock);
        strip->setVolume (1.0f);
        return strip;
    }

    /** Runs blocks of a sine through the strip's effects; returns the last block. */
    juce::AudioBuffer<float> effectsOnSine (TrackProcessor& strip, double hz, int blocks)
    {
        juce::AudioBuffer<float> block;
        for (int b = 0; b < blocks; ++b)
        {
            block = sine (hz, b * kBlock);
            strip.processEffectsOnly (block);
        }
        return block;
    }

    juce::MidiBuffer noteOn (int note, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
        return midi;
    }
}

TEST (TrackProcessor, BalanceAndGain)
{
    const struct { float volume, pan, left, right; } cases[] = {
        { 1.0f, 0.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 0.0f, 1.0f }, { 1.0f, -0.5f, 1.0f, 0.5f },
        { 3.0f, 0.0f, 2.0f, 2.0f }, { 0.5f, 0.5f, 0.25f, 0.5f }, { -1.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, -4.0f, 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        TrackProcessor strip;   // unprepared: balance and gain still apply
        strip.setVolume (c.volume);
        strip.setPan (c.pan);
        auto buffer = steady (1.0f, 1.0f);
        strip.processEffectsOnly (buffer);
        EXPECT_EQ (buffer.getSample (0, 100), c.left) << c.volume << " " << c.pan;
        EXPECT_EQ (buffer.getSample (1, 100), c.right) << c.volume << " " << c.pan;
        EXPECT_FLOAT_EQ (strip.getPeakLevel(), std::max (c.left, c.right));
    }
}

TEST (TrackProcessor, MetersReadTheBlocksRmsAndPeakWhateverItsLength)
{
    // Lengths around the meter's vector width, with the loudest sample anywhere in the block,
    // negative or on the right channel.
    const struct { int length; int loudest; int channel; float sign; } cases[] = {
        { 1, 0, 0, 1.0f }, { 3, 2, 1, -1.0f }, { 8, 7, 0, -1.0f }, { 13, 12, 1, 1.0f },
        { 13, 5, 0, 1.0f }, { 512, 511, 1, -1.0f }, { 515, 514, 0, 1.0f }, { 515, 0, 1, -1.0f } };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> block (2, c.length);
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
            {
                const auto value = ch == c.channel && i == c.loudest ? 0.9f * c.sign : 0.1f * (float) std::sin (i * 0.7 + ch);
                block.setSample (ch, i, value);
                sum += (double) value * value;
            }

        auto strip = preparedStrip();
        strip->processEffectsOnly (block);
        EXPECT_FLOAT_EQ (strip->getPeakLevel(), 0.9f) << c.length << " " << c.loudest;
        EXPECT_NEAR (strip->getRmsLevel(), std::sqrt (sum / (2.0 * c.length)), 1.0e-6) << c.length << " " << c.loudest;
    }
}

TEST (TrackProcessor, OutOfRangeEffectSettingsActAsTheirLimits)
{
    const auto eq = [] (float hz, float q, float gain)
    {
        TrackEQParams p;
        p.eqEnabled = true;
        p.midFreq = hz;
        p.midQ = q;
        p.midGainDb = gain;
        return p;
    };
    const auto lowShelf = [] (float hz)
    {
        TrackEQParams p;
        p.eqEnabled = true;
        p.lowFreq = hz;
        p.lowGainDb = 6.0f;
        return p;
    };
    const auto comp = [] (float ratio)
    {
        TrackCompParams p;
        p.enabled = true;
        p.thresholdDb = -30.0f;
        p.ratio = ratio;
        return p;
    };

    const struct { const char* what; TrackEQParams eqA, eqB; TrackCompParams compA, compB; } cases[] = {
        { "EQ 50 Hz Q 20 +30 dB", eq (50.0f, 20.0f, 30.0f), eq (50.0f, 10.0f, 18.0f), {}, {} },
        { "EQ 5 Hz", lowShelf (5.0f), lowShelf (20.0f), {}, {} },
        { "ratio 0.5", {}, {}, comp (0.5f), comp (1.0f) },
    };

    for (const auto& c : cases)
    {
        auto a = preparedStrip(), b = preparedStrip();
        a->setEQParams (c.eqA);
        b->setEQParams (c.eqB);
        a->setCompParams (c.compA);
        b->setCompParams (c.compB);
        EXPECT_TRUE (identical (effectsOnSine (*a, 60.0, 6), effectsOnSine (*b, 60.0, 6))) << c.what;
    }

    // The difference is audible: +18 dB at 50 Hz lifts a 50 Hz sine about eightfold.
    auto boosted = preparedStrip();
    boosted->setEQParams (eq (50.0f, 10.0f, 30.0f));
    EXPECT_NEAR (rms (effectsOnSine (*boosted, 50.0, 40), 0, 0, kBlock) / rms (sine (50.0, 0), 0, 0, kBlock), 7.94, 0.8);
}

TEST (TrackProcessor, CompressorMeterFallsAwayInSilence)
{
    auto strip = preparedStrip();
    TrackCompParams comp;
    comp.enabled = true;
    comp.thresholdDb = -40.0f;
    comp.ratio = 10.0f;
    strip->setCompParams (comp);
    effectsOnSine (*strip, 200.0, 20);
    const auto heavy = strip->getGainReductionDb();
    EXPECT_GT (heavy, 10.0f);

    for (const auto factor : { 0.75f, 0.5625f })
    {
        auto silence = steady (0.0f, 0.0f);
        strip->processEffectsOnly (silence);
        EXPECT_FLOAT_EQ (strip->getGainReductionDb(), heavy * factor);
    }
}

TEST (TrackProcessor, DelayTimesMixAndFeedback)
{
    const struct { float timeMs, feedback, mix; int echoAt; float echo; int secondAt; float second; } cases[] = {
        { 0.0f, 0.0f, 1.0f, 1, 1.0f, -1, 0.0f },                // shortest delay: one sample
        { 5000.0f, 0.0f, 1.0f, 96000, 1.0f, -1, 0.0f },         // longest: two seconds at 48 kHz
        { 100.0f / 48.0f, 1.2f, 1.0f, 100, 1.0f, 200, 0.95f },  // feedback 1.2 acts as 0.95
        { 100.0f / 48.0f, 0.5f, 0.0f, 0, 1.0f, 100, 0.0f },     // mix 0: dry only
    };

    for (const auto& c : cases)
    {
        auto strip = preparedStrip();
        TrackDelayParams delay;
        delay.enabled = true;
        delay.timeMs = c.timeMs;
        delay.feedback = c.feedback;
        delay.mix = c.mix;
        strip->setDelayParams (delay);

        const int blocks = 96000 / kBlock + 2;
        juce::AudioBuffer<float> out (2, blocks * kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            auto block = steady (0.0f, 0.0f);
            if (b == 0)
                block.setSample (0, 0, 1.0f);
            strip->processEffectsOnly (block);
            out.copyFrom (0, b * kBlock, block, 0, 0, kBlock);
        }

        EXPECT_NEAR (out.getSample (0, c.echoAt), c.echo, 1e-4) << c.timeMs;
        if (c.secondAt >= 0)
        {
            EXPECT_NEAR (out.getSample (0, c.secondAt), c.second, 1e-4) << c.timeMs;
        }
        EXPECT_NEAR (out.getMagnitude (0, 1, c.echoAt - 1 > 0 ? c.echoAt - 1 : 0), 0.0f, 1e-6) << c.timeMs;
    }
}

TEST (TrackProcessor, ReverbBlendsDryAndFullyWetSignal)
{
    auto strip = preparedStrip();
    TrackReverbParams params;
    params.enabled = true;
    params.roomSize = 0.8f;
    params.damping = 0.3f;
    params.width = 1.0f;
    params.mix = 0.3f;
    strip->setReverbParams (params);

    juce::dsp::Reverb reference;
    reference.prepare ({ kRate, (juce::uint32) kBlock, 2 });
    juce::Reverb::Parameters wetOnly;
    wetOnly.roomSize = 0.8f;
    wetOnly.damping = 0.3f;
    wetOnly.width = 1.0f;
    wetOnly.wetLevel = 1.0f;
    wetOnly.dryLevel = 0.0f;
    reference.setParameters (wetOnly);

    for (int b = 0; b < 20; ++b)
    {
        const auto dry = sine (330.0, b * kBlock);
        auto wet = dry;
        juce::dsp::AudioBlock<float> block (wet);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));

        auto out = dry;
        strip->processEffectsOnly (out);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; i += 37)
                ASSERT_NEAR (out.getSample (c, i), 0.7f * dry.getSample (c, i) + 0.3f * wet.getSample (c, i), 1e-5) << b;
    }
}

TEST (TrackProcessor, InstrumentPluginThatThrowsGivesWayToTheBuiltInSynth)
{
    auto strip = preparedStrip();
    juce::StringArray messages;
    strip->onRuntimeFallback = [&] (const juce::String& message) { messages.add (message); };

    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    auto* plugin = owned.get();
    strip->setInstrumentPlugin (std::move (owned));
    ASSERT_TRUE (strip->hasInstrumentPlugin());

    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (69);
    strip->renderInstrument (buffer, midi);
    EXPECT_EQ (buffer.getSample (1, 300), 0.25f);   // the plug-in played, on both sides
    EXPECT_EQ (plugin->count ("on"), 1);

    // It throws: the built-in synthesiser plays the same block, and from then on.
    plugin->throwInProcess = true;
    strip->renderInstrument (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, kBlock), 0.01f);
    EXPECT_NE (buffer.getSample (0, 300), 0.25f);
    EXPECT_TRUE (strip->hasInstrumentFailed());

    plugin->throwInProcess = false;
    midi.clear();
    strip->renderInstrument (buffer, midi);
    EXPECT_EQ (plugin->processCalls.load(), 1);

    strip->deliverFailureReports();
    strip->deliverFailureReports();
    EXPECT_EQ (messages, juce::StringArray (juce::String::fromUTF8 ("Plugin crashed during playback — using built-in synth.")));
    EXPECT_TRUE (messages[0].containsChar (0x2014));

    // A new instrument clears the failed state.
    strip->setInstrumentPlugin (std::make_unique<FakePlugin> (true, 0, 2));
    EXPECT_FALSE (strip->hasInstrumentFailed());
    strip->renderInstrument (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.25f);
}

TEST (TrackProcessor, InstrumentPluginThatThrowsWhilePreparingIsNotPlayed)
{
    auto strip = preparedStrip();
    auto refused = std::make_unique<FakePlugin> (true, 0, 2);
    refused->throwInPrepare = true;
    strip->setInstrumentPlugin (std::move (refused));
    EXPECT_FALSE (strip->hasInstrumentPlugin());

    // A plug-in that starts throwing when the device restarts: the built-in synthesiser plays.
    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    auto* plugin = owned.get();
    strip->setInstrumentPlugin (std::move (owned));
    plugin->throwInPrepare = true;
    strip->prepareToPlay (kRate, kBlock);
    EXPECT_TRUE (strip->hasInstrumentFailed());

    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (60);
    strip->renderInstrument (buffer, midi);
    EXPECT_EQ (plugin->processCalls.load(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 0, kBlock), 0.01f);
}

TEST (TrackProcessor, BusyInstrumentLockMeansTheBuiltInSynthPlays)
{
    auto strip = preparedStrip();
    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    auto* plugin = owned.get();
    strip->setInstrumentPlugin (std::move (owned));

    // The message thread holds the instrument lock (inside the plug-in's reset) while the audio
    // thread renders.
    std::atomic<bool> holding { false }, release { false };
    plugin->onReset = [&] { holding = true; while (! release.load()) std::this_thread::yield(); };
    std::thread messageThread ([&] { strip->resetInstrumentPlugin(); });
    while (! holding.load())
        std::this_thread::yield();

    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (64);
    strip->renderInstrument (buffer, midi);
    release = true;
    messageThread.join();

    EXPECT_EQ (plugin->processCalls.load(), 0);
    EXPECT_GT (buffer.getMagnitude (0, 0, kBlock), 0.01f);
    EXPECT_NE (buffer.getSample (0, 300), 0.25f);
}

TEST (TrackProcessor, EffectPluginsGetTheirOwnChannelCountsAndFailAlone)
{
    auto strip = preparedStrip();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> chain;
    chain.push_back (std::make_unique<FakePlugin> (false, 1, 1, "Mono"));
    chain.push_back (std::make_unique<FakePlugin> (false, 2, 6, "Wide"));
    chain.push_back (nullptr);                                               // an empty slot
    chain.push_back (std::make_unique<FakePlugin> (false, 2, 2, "Bypassed"));
    chain.push_back (std::make_unique<FakePlugin> (false, 2, 2, "Fragile"));
    strip->setFxChain (std::move (chain), { false, false, false, true, false });

    auto* mono = dynamic_cast<FakePlugin*> (strip->getFxPlugin (0));
    auto* wide = dynamic_cast<FakePlugin*> (strip->getFxPlugin (1));
    auto* bypassed = dynamic_cast<FakePlugin*> (strip->getFxPlugin (3));
    auto* fragile = dynamic_cast<FakePlugin*> (strip->getFxPlugin (4));
    ASSERT_TRUE (mono && wide && bypassed && fragile);
    EXPECT_EQ (strip->getFxPlugin (2), nullptr);
    EXPECT_EQ (strip->getFxPlugin (5), nullptr);
    EXPECT_EQ (strip->getFxPlugin (-1), nullptr);

    strip->setFxBypass (-1, true);
    strip->setFxBypass (5, true);

    auto buffer = steady (0.8f, 0.4f);
    strip->processEffectsOnly (buffer);
    EXPECT_EQ (mono->channelsSeen.load(), 1);
    EXPECT_EQ (wide->channelsSeen.load(), 6);
    EXPECT_EQ (bypassed->processCalls.load(), 0);
    // Mono halves the average of both sides (0.6) onto both, then Wide and Fragile halve it again.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 7), 0.6f * 0.5f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 7), 0.6f * 0.5f * 0.5f * 0.5f);

    fragile->throwInProcess = true;
    buffer = steady (0.8f, 0.8f);
    strip->processEffectsOnly (buffer);
    EXPECT_TRUE (strip->isFxSlotDisabled (4));

    fragile->throwInProcess = false;
    buffer = steady (0.8f, 0.8f);
    strip->processEffectsOnly (buffer);
    EXPECT_EQ (fragile->processCalls.load(), 1);   // never called again
    EXPECT_EQ (mono->processCalls.load(), 3);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 7), 0.8f * 0.5f * 0.5f);
    EXPECT_FALSE (strip->isFxSlotDisabled (0));
}

TEST (TrackProcessor, LongBlocksReachPluginsInPreparedSizeChunks)
{
    auto strip = preparedStrip();
    auto owned = std::make_unique<FakePlugin> (true, 0, 2);
    auto* plugin = owned.get();
    strip->setInstrumentPlugin (std::move (owned));

    auto buffer = steady (0.0f, 0.0f, 4 * kBlock);
    auto midi = noteOn (60, 1000);
    strip->renderInstrument (buffer, midi);

    EXPECT_EQ (plugin->processCalls.load(), 4);
    EXPECT_EQ (plugin->largestBlock.load(), kBlock);
    ASSERT_EQ (plugin->midiSeen.size(), 1u);
    EXPECT_EQ (plugin->midiSeen[0].first, 1000 - kBlock);
    EXPECT_EQ (buffer.getSample (0, 4 * kBlock - 1), 0.25f);
}

TEST (TrackProcessor, NoteStopRequestsReachTheInstrument)
{
    for (const bool allSoundOff : { true, false })
    {
        auto strip = preparedStrip();
        auto owned = std::make_unique<FakePlugin> (true, 0, 2);
        auto* plugin = owned.get();
        strip->setInstrumentPlugin (std::move (owned));

        strip->serviceNoteStop();   // nothing pending
        EXPECT_EQ (plugin->processCalls.load(), 0);

        strip->requestAllNotesOff (allSoundOff);
        strip->serviceNoteStop();
        EXPECT_EQ (plugin->count ("off"), 16 * 128);
        EXPECT_EQ (plugin->count ("cc"), 16 * (allSoundOff ? 3 : 2));
        const auto& first = plugin->midiSeen.front().second;
        EXPECT_TRUE (first.isController() && first.getControllerNumber() == 64 && first.getControllerValue() == 0);
    }
}
