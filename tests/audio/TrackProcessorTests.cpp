/*
 * Checks a channel strip's signal order, meters, instrument fallback and tail length by feeding it
 * blocks of known samples and reading back the buffer and the strip's getters. Fake plug-ins take
 * the place of real ones and can be told to throw while processing. Such a failure shows in the
 * strip's state straight after the render, while its message is looked for after
 * deliverFailureReports.
 */
#include "audio/FakePlugins.h"
#include "audio/StripTestSupport.h"
#include "audio/TrackProcessor.h"
#include "model/MusicTrack.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StripTestSupport;

namespace
{
    // Volume is set to 1 so that expected levels need no gain factor for it.
    std::unique_ptr<TrackProcessor> preparedStrip()
    {
        auto strip = std::make_unique<TrackProcessor>();
        strip->prepareToPlay (kRate, kBlock);
        strip->getEffects().setVolume (1.0f);
        return strip;
    }
}

TEST (TrackProcessor, BuiltInEffectsThenPluginsThenMeters)
{
    auto strip = preparedStrip();
    strip->getEffects().setPan (1.0f);   // the left side silenced before the plug-in averages both
    strip->getPluginChain().setChain ({ hostFake (false, 1, 1) }, {});

    auto buffer = steady (0.8f, 0.8f);
    strip->processEffectsOnly (buffer);
    // Pan leaves 0 and 0.8, whose average is 0.4, and the further 0.5 makes 0.2 on both sides.
    // Were pan applied last, the left side would be silent. The peak of 0.2, not 0.8, shows that
    // metering follows the plug-ins.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 9), 0.4f * 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 9), 0.4f * 0.5f);
    EXPECT_FLOAT_EQ (strip->getPeakLevel(), 0.2f);

    // A strip nobody watches measures nothing.
    strip->setMetering (false);
    // Clears the peak held from the first block, so that a later 0 means the second was not
    // measured.
    strip->takePeakLevel();
    buffer = steady (0.8f, 0.8f);
    strip->processEffectsOnly (buffer);
    EXPECT_EQ (strip->getPeakLevel(), 0.0f);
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

        // A new strip per case keeps an earlier 0.9 from hiding a missed peak. For length 1 the
        // samples are 0.9 and about 0.084, so the RMS is sqrt (0.817 / 2), about 0.639. The
        // 515-sample cases are longer than the kBlock given to prepareToPlay.
        auto strip = preparedStrip();
        strip->processEffectsOnly (block);
        EXPECT_FLOAT_EQ (strip->getPeakLevel(), 0.9f) << c.length << " " << c.loudest;
        EXPECT_NEAR (strip->getRmsLevel(), std::sqrt (sum / (2.0 * c.length)), 1.0e-6) << c.length << " " << c.loudest;
    }
}

TEST (TrackProcessor, AnInstrumentThatFailsIsReportedOnceAsAFallback)
{
    auto strip = preparedStrip();
    juce::StringArray messages;
    strip->onRuntimeFallback = [&] (const juce::String& message) { messages.add (message); };

    const auto hosted = hostFake (true, 0, 2);
    fakeIn (hosted).throwInProcess = true;
    strip->getInstrument().setPlugin (hosted);

    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (69);
    strip->renderInstrument (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, kBlock), 0.01f);   // the built-in synthesiser played

    strip->deliverFailureReports();
    strip->deliverFailureReports();
    EXPECT_EQ (messages, juce::StringArray (juce::String::fromUTF8 ("Plugin crashed during playback — using built-in synth.")));
    // 0x2014 is the em dash. Checking it separately catches text decoded wrongly in the same way
    // on both sides of the comparison above.
    EXPECT_TRUE (messages[0].containsChar (0x2014));
}

TEST (TrackProcessor, PlaysAStandInWhileTheNamedPluginIsAbsentOrFailed)
{
    TrackProcessor strip;
    EXPECT_FALSE (strip.playsStandIn());   // a built-in track plays no stand-in

    strip.setWantsPlugin (true);
    EXPECT_TRUE (strip.playsStandIn());
    const auto hosted = hostFake (true, 0, 2);
    strip.getInstrument().setPlugin (hosted);
    EXPECT_FALSE (strip.playsStandIn());

    fakeIn (hosted).throwInProcess = true;
    auto buffer = steady (0.0f, 0.0f);
    auto midi = noteOn (60);
    // No report is delivered here: the render alone must change the answer.
    strip.renderInstrument (buffer, midi);
    EXPECT_TRUE (strip.playsStandIn());
}

TEST (TrackProcessor, TheTailIsTheLongestOfItsStages)
{
    TrackProcessor strip;
    EXPECT_EQ (strip.getTailSeconds(), 0.0);

    MusicTrack track;
    track.reverb.enabled = true;
    track.reverb.roomSize = 0.2f;
    strip.setMixSettings (track);
    EXPECT_NEAR (strip.getTailSeconds(), 2.0, 1.0e-6);

    // A null entry in the chain still counts towards the tail. Its 4 s outlast the reverb's 2 s,
    // until room size 1 raises the reverb to 6 s.
    strip.getPluginChain().setChain ({ nullptr }, {});
    EXPECT_NEAR (strip.getTailSeconds(), 4.0, 1.0e-6);

    track.reverb.roomSize = 1.0f;
    strip.setMixSettings (track);
    EXPECT_NEAR (strip.getTailSeconds(), 6.0, 1.0e-6);
}
