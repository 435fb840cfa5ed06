// What the user hears while playing is what the export writes: small songs rendered through the
// live callback (a fake device, block by block) and through renderBuffer, compared sample by sample.
#include "export/MidiExporter.h"
#include "export/OfflineRender.h"

#include "audio/AudioTestHelpers.h"
#include "audio/EngineTestRig.h"
#include "audio/PluginTestSupport.h"
#include "support/SongBuilders.h"

#include <functional>

using namespace PluginTestSupport;

namespace
{
    constexpr double kSeconds = 2.5;   // compared from the start of the song

    class LiveAgainstExport : public DataFolderTest
    {
    protected:
        LiveAgainstExport()
        {
            synthId = describe (host, synthBundle()).createIdentifierString();
            gainId = describe (host, gainBundle()).createIdentifierString();
            listFile.deleteFile();
        }

        /** A plug-in instance's saved state with the named parameters set. */
        juce::MemoryBlock stateOf (const juce::String& identifier, const char* parameter, float value)
        {
            juce::PluginDescription description;
            EXPECT_TRUE (host.findKnownPluginDescription (identifier, description));
            juce::String error;
            auto instance = host.loadPlugin (description, 44100.0, 512, error);
            juce::MemoryBlock state;
            if (instance == nullptr)
            {
                ADD_FAILURE() << error;
                return state;
            }
            setParameter (*instance, parameter, value);
            instance->getStateInformation (state);
            return state;
        }

        juce::AudioBuffer<float> exported (const MusicProject& song, double rate, double seconds = kSeconds)
        {
            AudioExporter::Settings settings;
            settings.sampleRate = rate;
            settings.maxSeconds = seconds;
            juce::AudioBuffer<float> out;
            juce::String warnings, failure;
            EXPECT_TRUE (renderBuffer (song, out, settings, &host, -1, true, {}, 0.0, 0.85, &warnings, &failure)) << failure;
            EXPECT_TRUE (warnings.isEmpty()) << warnings;
            return out;
        }

        /** The song through the live callback from the song's start, as long as the export. */
        juce::AudioBuffer<float> played (MusicProject song, double rate, int blockSize, int numSamples)
        {
            EngineRig rig ({ "Live", rate, blockSize, 2 });
            rig.engine.connect ({ rig.transport, rig.sequencer, &rig.live, nullptr, &host });
            rig.engine.setPluginHostingEnabled (true);
            rig.load (song);
            rig.transport.play();
            auto out = rig.run ((numSamples + blockSize - 1) / blockSize);
            rig.engine.disconnect();
            return out;
        }

        PluginHost host { false };
        juce::String synthId, gainId;
    };

    MusicProject exportSongOf (std::initializer_list<MusicTrack> tracks, float tempo = 120.0f)
    {
        auto song = SongBuilders::emptySong();
        song.tempoBpm = tempo;
        song.tracks = tracks;
        return song;
    }

    MusicTrack withProgram (MusicTrack track, int program)
    {
        track.instrument.gmProgram = program;
        return track;
    }
}

TEST_F (LiveAgainstExport, TheCallbackPlaysWhatTheRenderWrites)
{
    using namespace SongBuilders;

    const auto clipFile = writeWav (TestSupport::freshFolder ("live-export").getChildFile ("ramp.wav"), 2, 32000.0, 40000,
                                    [] (int c, int i) { return (c == 0 ? 0.3f : -0.2f) * (float) std::sin (i * 0.01); });

    auto crossing = track ({ { 64, 240, 960 } });
    crossing.clips[0].lengthTick = 480;   // the note runs past its clip's end and plays on

    auto mutedClip = track ({ { 60, 0, 480 } });
    mutedClip.clips.push_back (track ({ { 67, 0, 480 } }, 480).clips[0]);
    mutedClip.clips[1].clipMuted = true;

    auto muted = track ({ { 48, 0, 960 } });
    muted.muted = true;
    auto soloed = withProgram (track ({ { 55, 120, 700 } }), 24);
    soloed.solo = true;
    soloed.pan = -0.4f;

    auto effects = withProgram (track ({ { 72, 0, 200 }, { 76, 300, 200 } }), 80);
    effects.delay.enabled = true;
    effects.delay.timeMs = 180.0f;
    effects.reverb.enabled = true;
    effects.eq.eqEnabled = true;
    effects.eq.highGainDb = -6.0f;
    effects.comp.enabled = true;

    auto drums = track ({ { 36, 0, 60 }, { 42, 240, 60 }, { 38, 480, 60 }, { 42, 720, 60 } });
    drums.role = "drums";
    drums.instrument.midiChannel = 10;

    auto plugin = pluginTrack (track ({ { 69, 0, 700 }, { 72, 800, 300 } }));
    plugin.instrument.pluginId = synthId;
    TrackFxSlot gain;
    gain.pluginId = gainId;
    gain.state = stateOf (gainId, "Gain", 0.4f);
    plugin.fxChain = { gain };

    const struct { const char* name; MusicProject song; } cases[] = {
        // Notes of many lengths overlapping, one pitch struck again while it sounds, another
        // struck again where it ends.
        { "short, overlapping and re-struck notes",
          exportSongOf ({ withProgram (track ({ { 60, 0, 30 }, { 64, 10, 900 }, { 60, 480, 960 }, { 60, 700, 200 },
                                          { 67, 1200, 240 }, { 67, 1440, 240 }, { 71, 1, 1 } }), 0) }) },
        { "a note crossing its clip's end", exportSongOf ({ crossing }) },
        { "a muted clip", exportSongOf ({ mutedClip }) },
        { "mute and solo", exportSongOf ({ muted, soloed, track ({ { 60, 0, 960 } }) }) },
        { "the slowest tempo", exportSongOf ({ track ({ { 60, 0, 30 }, { 62, 40, 50 } }) }, 20.0f) },
        { "the fastest tempo", exportSongOf ({ track ({ { 60, 0, 1900 }, { 62, 2000, 4000 }, { 64, 6100, 480 } }), drums }, 300.0f) },
        { "an audio clip beside notes", exportSongOf ({ audioClipTrack (clipFile, 240, 1920, 32000.0), track ({ { 57, 0, 480 } }) }) },
        { "the built-in effects", exportSongOf ({ effects }) },
        { "a plug-in instrument through a plug-in effect", exportSongOf ({ plugin, drums }) },
    };

    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            const auto expected = exported (c.song, rate);
            ASSERT_GT (expected.getNumSamples(), 0) << c.name;
            ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f) << c.name;

            for (const int blockSize : { 64, 512, 333 })
            {
                const auto heard = played (c.song, rate, blockSize, expected.getNumSamples());

                // Every sample but the render's last, where the render ends the notes still held.
                // Blocks of another length than the render's 512 split the synthesiser's and the
                // effects' work at other places, which changes the last bits of a float: the two
                // agree within 1e-6 (-120 dB), while a note or clip one frame off differs by far more.
                float largest = 0.0f;
                int largestAt = -1;
                for (int i = 0; i < expected.getNumSamples() - 1; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        if (const auto d = std::abs (heard.getSample (ch, i) - expected.getSample (ch, i)); d > largest)
                        {
                            largest = d;
                            largestAt = i;
                        }
                EXPECT_LE (largest, 1.0e-6f) << c.name << " at " << rate << " Hz in blocks of " << blockSize
                                             << ", sample " << largestAt;
            }
        }
    }
}

TEST_F (LiveAgainstExport, ANoteStruckAgainBeforeItsPitchEndedSoundsToItsOwnEndLiveExportedAndInTheMidiFile)
{
    using namespace SongBuilders;
    using AudioTestHelpers::rms;
    constexpr double rate = 44100.0;
    const auto at = [] (double seconds) { return (int) (seconds * rate); };

    // Two C4 notes on a sustained organ at 120 bpm: 0 s to 2 s, and 1 s to 4 s.
    const auto song = exportSongOf ({ withProgram (track ({ { 60, 0, 1920 }, { 60, 960, 2880 } }), 16) });
    const auto heardOf = [&] (const juce::AudioBuffer<float>& sound, const char* where)
    {
        const auto held = rms (sound, 0, at (0.5), at (0.4));
        ASSERT_GT (held, 0.01) << where;
        // The second note holds on after the first one's end and until its own.
        for (const double from : { 2.2, 3.0, 3.5 })
            EXPECT_GT (rms (sound, 0, at (from), at (0.4)), 0.5 * held) << where << " from " << from << " s";
        EXPECT_LT (rms (sound, 0, at (4.3), at (0.4)), 0.05 * held) << where << ": it ends at 4 s";
    };

    const auto expected = exported (song, rate, 5.0);
    heardOf (expected, "exported");
    heardOf (played (song, rate, 512, expected.getNumSamples()), "played");

    // The MIDI file holds the same: the first note ends where the second starts, and the second
    // ends at its own end.
    const auto file = TestSupport::freshFolder ("restruck").getChildFile ("restruck.mid");
    juce::String error;
    ASSERT_TRUE (MidiExporter::exportMidi (song, file, &error)) << error;
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    std::vector<std::pair<double, bool>> edges;
    const auto* sequence = midi.getTrack (1);
    for (int i = 0; i < sequence->getNumEvents(); ++i)
        if (const auto& m = sequence->getEventPointer (i)->message; m.isNoteOnOrOff())
            edges.emplace_back (m.getTimeStamp(), m.isNoteOn());
    EXPECT_EQ (edges, (std::vector<std::pair<double, bool>> { { 0.0, true }, { 960.0, false }, { 960.0, true }, { 3840.0, false } }));
}
