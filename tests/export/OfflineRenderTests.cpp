/*
 * Checks the offline renderer against worked-out numbers: buffer length, tail seconds, note event
 * frames, sample positions, track selection and failure texts. Songs come from SongBuilders; the
 * local render helper runs them with settings from at and hands back samples and messages
 * together, while the tail and event tests call computeTailSeconds and buildTrackEvents directly.
 * Where a test sets neither tempo nor resolution, the expected values rest on 120 bpm and 480
 * ticks per quarter, so a quarter lasts half a second, or 22050 frames at 44.1 kHz.
 */
#include "export/AudioExporterPluginHost.h"
#include "export/ExportMessages.h"
#include "export/OfflineRender.h"
#include "model/MusicProject.h"
#include "model/TickMath.h"

#include "audio/AudioTestHelpers.h"
#include "audio/EngineTestRig.h"
#include "support/SongBuilders.h"
#include "export/ExportTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace AudioTestHelpers;
using namespace ExportTestSupport;

namespace
{
    using Settings = AudioExporter::Settings;

    Settings at (double rate, double maxSeconds = 0.0)
    {
        Settings settings;
        settings.sampleRate = rate;
        settings.maxSeconds = maxSeconds;
        return settings;
    }

    struct Render
    {
        bool ok = false;
        juce::AudioBuffer<float> buffer;
        juce::String warnings, failure;
    };

    // A negative trackIndex renders the whole mix, and an index from 0 renders that track alone.
    // The flag trackIndex < 0 follows from it, so it is true for the mix and false for a single
    // track. No progress callback is passed; 0.85 scales the progress that one would receive, as
    // the cancelling test works out.
    Render render (const MusicProject& song, const Settings& settings, int trackIndex = -1)
    {
        Render r;
        r.ok = renderBuffer (song, r.buffer, settings, nullptr, trackIndex, trackIndex < 0, {}, 0.0, 0.85, &r.warnings, &r.failure);
        return r;
    }

    // Returns the first frame whose absolute value is strictly above the threshold, or -1 if there
    // is none. With a threshold of 0 any nonzero sample counts, so the impulse test notices sound
    // even one frame early.
    int firstSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }
}

TEST (OfflineRender, LengthIsTheSongPlusItsTailCappedByMaxSeconds)
{
    struct Case { const char* name; int songQuarters; double rate; double maxSeconds; bool delay; int expected; };
    // Four quarters take 2 s and the tail adds 2 s, so 4 s give 176400 frames at 44.1 kHz; eight
    // quarters give 6 s, or 264600. A cap of 0.00001 s is 0.44 of a frame and still yields one
    // frame. In the delay row the tail grows to 0.5 * ln(0.001) / ln(0.5), about 4.98 s, and the
    // sum is rounded up to a whole frame.
    const Case cases[] = {
        { "empty song: four quarters and 2 s of tail", 0, 44100.0, 0.0, false, 176400 },
        { "empty song at 48 kHz", 0, 48000.0, 0.0, false, 192000 },
        { "eight quarters", 8, 44100.0, 0.0, false, 264600 },
        { "one second cap", 16, 44100.0, 1.0, false, 44100 },
        { "cap longer than the song", 0, 44100.0, 60.0, false, 176400 },
        { "a cap below two frames gives one", 0, 44100.0, 0.00001, false, 1 },
        { "delay tail of 0.5 s at feedback 0.5", 0, 44100.0, 0.0, true, (int) std::ceil (2.0 * 44100 + 0.5 * std::log (0.001) / std::log (0.5) * 44100) },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        auto track = SongBuilders::track ({});
        // The track has no notes, so the clip's length alone sets the song's length. For zero
        // quarters max keeps the length at one tick until the clip is removed, and the song then
        // counts as four quarters.
        track.clips[0].lengthTick = std::max (1, c.songQuarters * 480);
        if (c.songQuarters == 0)
            track.clips.clear();
        track.delay.enabled = c.delay;
        track.delay.timeMs = 500.0f;
        track.delay.feedback = 0.5f;
        song.tracks.push_back (track);

        const auto r = render (song, at (c.rate, c.maxSeconds));
        ASSERT_TRUE (r.ok) << c.name;
        EXPECT_EQ (r.buffer.getNumSamples(), c.expected) << c.name;
        EXPECT_EQ (r.buffer.getNumChannels(), 2);
    }
}

TEST (OfflineRender, TailCoversDelayReverbAndPlugInSlots)
{
    struct Case { const char* name; float delayMs; float feedback; float delayMix; float room; bool fxSlot; bool masterSlot; double expected; };
    // A delay's tail is its time multiplied by the repeats needed to fall to 0.001, ln(0.001) /
    // ln(feedback), with at most 40 repeats; the result stays between 2 s and 30 s. At 400 ms and
    // 0.8 that is 30.96 repeats, or 12.38 s. At 500 ms and 0.95 it would be 134.7 repeats, so 40
    // apply and give 20 s. A feedback of 0.005 counts as one repeat, 1.9 s, where the formula's
    // 1.30 repeats would give 2.48 s.
    const Case cases[] = {
        { "nothing", 0.0f, 0.0f, 0.0f, -1.0f, false, false, 2.0 },
        { "delay 500 ms at 0.5", 500.0f, 0.5f, 0.3f, -1.0f, false, false, 0.5 * std::log (0.001) / std::log (0.5) },
        { "feedback 0.99 counts as 0.95", 50.0f, 0.99f, 0.3f, -1.0f, false, false, 0.05 * 40.0 },
        { "a short delay keeps the 2 s", 20.0f, 0.95f, 0.3f, -1.0f, false, false, 2.0 },
        { "feedback 0.8 at 400 ms", 400.0f, 0.8f, 0.3f, -1.0f, false, false, 0.4 * std::log (0.001) / std::log (0.8) },
        { "at most 40 repeats", 500.0f, 0.95f, 0.3f, -1.0f, false, false, 20.0 },
        { "tiny feedback is one repeat", 1900.0f, 0.005f, 0.3f, -1.0f, false, false, 2.0 },
        { "a delay without mix adds nothing", 1900.0f, 0.9f, 0.0f, -1.0f, false, false, 2.0 },
        { "capped at 30 s", 2000.0f, 0.95f, 1.0f, -1.0f, false, false, 30.0 },
        { "reverb in a large room", 0.0f, 0.0f, 0.0f, 0.8f, false, false, 5.0 },
        { "effect slot", 0.0f, 0.0f, 0.0f, -1.0f, true, false, 4.0 },
        { "master slot", 0.0f, 0.0f, 0.0f, -1.0f, false, true, 4.0 },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        MusicTrack track;
        track.delay.enabled = c.delayMs > 0.0f;
        track.delay.timeMs = c.delayMs;
        track.delay.feedback = c.feedback;
        track.delay.mix = c.delayMix;
        // A negative room size means no reverb in this table, since a size of 0 would switch it
        // on.
        track.reverb.enabled = c.room >= 0.0f;
        track.reverb.roomSize = c.room;
        if (c.fxSlot)
            track.fxChain.emplace_back();
        if (c.masterSlot)
            song.masterFxChain.emplace_back();
        song.tracks.push_back (track);
        song.tracks.emplace_back();   // a muted, plain track changes nothing
        song.tracks.back().muted = true;
        EXPECT_NEAR (computeTailSeconds (song), c.expected, 1.0e-6) << c.name;
    }
}

TEST (OfflineRender, NoteEventsFollowTheTrackAndStayInsideTheRender)
{
    auto song = SongBuilders::emptySong();   // a quarter note is 22050 frames at 44.1 kHz
    // Each note is pitch, start, length and velocity, and the clip starts at tick 480, so the note
    // at 480 sounds at tick 960, or frame 44100. The first two notes are out of time order, yet
    // the events must come out sorted. The last note starts at tick 10080, frame 463050, which is
    // past the 110250 frames of the render, so it gives no events.
    auto track = SongBuilders::track ({ { 64, 480, 480, 90 }, { 64, 0, 480, 0 }, { 200, 960, 480, 200 }, { 60, 9600, 480 } }, 480);
    MusicClip muted;
    muted.clipMuted = true;
    muted.notes.push_back ({ "m", 70, 0, 480, 100 });
    track.clips.push_back (muted);
    track.instrument.midiChannel = 12;

    const auto events = buildTrackEvents (track, song, 44100.0, 110250);
    struct Expected { int sample; int note; int velocity; bool on; };
    const Expected expected[] = {
        { 22050, 64, 1, true },       // velocity 0 is raised to 1
        { 44100, 64, 0, false },      // released before the next note of its pitch starts
        { 44100, 64, 90, true },
        { 66150, 64, 0, false },
        { 66150, 127, 127, true },    // pitch and velocity held to 127
        { 88200, 127, 0, false },
    };
    ASSERT_EQ (events.size(), std::size (expected));
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].sample, expected[i].sample) << i;
        EXPECT_EQ (events[i].note, expected[i].note) << i;
        EXPECT_EQ (events[i].velocity, expected[i].velocity) << i;
        EXPECT_EQ (events[i].isNoteOn, expected[i].on) << i;
        EXPECT_EQ (events[i].channel, 12) << i;
    }

    // A held note is cut at the last frame; a plug-in instrument listens on channel 1.
    auto plugin = SongBuilders::pluginTrack (SongBuilders::track ({ { 60, 0, 480 * 100 } }));
    // The note lasts 100 quarters, or 2205000 frames, but the render has only 1000, so its
    // note-off moves to 999, the last valid frame index.
    const auto cut = buildTrackEvents (plugin, song, 44100.0, 1000);
    ASSERT_EQ (cut.size(), 2u);
    EXPECT_EQ (cut[1].sample, 999);
    EXPECT_EQ (cut[0].channel, 1);
}

TEST (OfflineRender, ANoteShorterThanAFrameStillEnds)
{
    // One tick at 9600 ticks per quarter and 300 bpm lasts about 21 microseconds.
    auto song = SongBuilders::emptySong();
    song.ppq = 9600;
    song.tempoBpm = 300.0f;
    song.tracks.push_back (SongBuilders::track ({ { 60, 9600, 1 } }));

    // Tick 9600 is one quarter, 0.2 s at 300 bpm, hence frame 8820. The note lasts 0.92 of a
    // frame, and its end must still land on a later frame than its start.
    const auto events = buildTrackEvents (song.tracks[0], song, 44100.0, 100000);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].isNoteOn);
    EXPECT_EQ (events[0].sample, 8820);
    EXPECT_EQ (events[1].sample, 8821);

    const auto r = render (song, at (44100.0), 0);
    ASSERT_TRUE (r.ok);
    EXPECT_LT (lastSampleAbove (r.buffer, 0, 1.0e-4f), 44100 * 3);
}

TEST (OfflineRender, NotesStartOnTheirSample)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::track ({ { 69, 480, 480 } }, 960));   // at 1.5 s
        const auto r = render (song, at (rate));
        ASSERT_TRUE (r.ok);

        // The voice starts at level 0 on the note's sample and is heard from the next one.
        const auto start = (int) (1.5 * rate);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (peak (r.buffer, c, 0, start + 1), 0.0f) << rate;
            EXPECT_GT (std::abs (r.buffer.getSample (c, start + 1)), 0.0f) << rate;
        }
        // The window skips the first 50 ms and ends 0.35 s after the start, inside the half-second
        // note. Note 69 is 440 Hz; 466.16 Hz is one semitone higher and is the reference that the
        // right pitch must beat tenfold.
        const auto body = start + (int) (0.05 * rate), length = (int) (0.3 * rate);
        EXPECT_GT (toneMagnitude (r.buffer, 0, body, length, 440.0, rate), 10.0 * toneMagnitude (r.buffer, 0, body, length, 466.16, rate));
    }
}

TEST (OfflineRender, AudioClipsLandOnTheirSampleAtTheRightPitch)
{
    // An impulse at the file's first frame, placed at tick 960: one second at 120 bpm.
    const auto folder = TestSupport::freshFolder ("impulse");
    for (const double fileRate : { 44100.0, 48000.0 })
    {
        for (const double exportRate : { 44100.0, 48000.0 })
        {
            const auto impulse = writeWav (folder.getChildFile ("impulse" + juce::String ((int) fileRate) + ".wav"), 1, fileRate,
                                           (int) fileRate, [] (int, int i) { return i == 0 ? 1.0f : 0.0f; });
            auto song = SongBuilders::emptySong();
            auto track = audioClipTrack (impulse, 960, 1920);
            track.volume = 1.0f;
            song.tracks.push_back (track);
            song.masterVolume = 1.0f;

            const auto r = render (song, at (exportRate));
            ASSERT_TRUE (r.ok);
            const auto at1s = (int) exportRate;
            for (int c = 0; c < 2; ++c)
            {
                // Both checks are exact, so converting the file's rate may neither delay the
                // impulse nor spread any sound ahead of it. The volumes of 1.0 on track and master
                // let the sample through unscaled.
                EXPECT_EQ (firstSampleAbove (r.buffer, c, 0.0f), at1s) << fileRate << " in " << exportRate;
                EXPECT_FLOAT_EQ (r.buffer.getSample (c, at1s), 1.0f) << fileRate << " in " << exportRate;
            }
        }
    }

    // A 1 kHz mono tone recorded at 48 kHz plays at 1 kHz on both sides of a 44.1 kHz export.
    const auto tone = writeWav (folder.getChildFile ("tone.wav"), 1, 48000.0, 48000,
                                [] (int, int i) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0); });
    auto song = SongBuilders::emptySong();
    // 3840 ticks are eight quarters, or four seconds, so the one-second file runs out well before
    // the clip does.
    song.tracks.push_back (audioClipTrack (tone, 0, 3840));
    song.tracks[0].volume = 1.0f;
    const auto r = render (song, at (44100.0));
    ASSERT_TRUE (r.ok);
    for (int c = 0; c < 2; ++c)
    {
        // The window runs from 0.1 s to 0.9 s, away from the edges of the tone. 1088.4 Hz is 1000
        // * 48000 / 44100, where the tone would land if the rate ratio were applied twice.
        EXPECT_NEAR (toneMagnitude (r.buffer, c, 4410, 35280, 1000.0, 44100.0), 0.5, 0.01);
        EXPECT_LT (toneMagnitude (r.buffer, c, 4410, 35280, 1088.4, 44100.0), 0.01);
    }
    // The file (one second) is shorter than the clip (two seconds): the sound stops with the file.
    EXPECT_NEAR (lastSampleAbove (r.buffer, 0, 0.0f), 44100, 2);

    // A clip shorter than its file is cut at the clip's end: a quarter note is half a second.
    auto cut = SongBuilders::emptySong();
    cut.tracks.push_back (audioClipTrack (tone, 0, 480));
    const auto c = render (cut, at (44100.0));
    ASSERT_TRUE (c.ok);
    EXPECT_NEAR (lastSampleAbove (c.buffer, 0, 0.0f), 22050, 2);
}

TEST (OfflineRender, MuteSoloAndSingleTrackRules)
{
    auto song = SongBuilders::emptySong();
    song.masterVolume = 1.0f;
    // The levels are 1, 2 and 4 hundredths, so each sum names its tracks: 5 can only be A and C,
    // and 6 only B and C.
    song.tracks.push_back (steadyTrack (0.01, "A"));
    song.tracks.push_back (steadyTrack (0.02, "B"));
    song.tracks.push_back (steadyTrack (0.04, "C"));

    struct Case { const char* name; bool mute[3]; bool solo[3]; int trackIndex; bool ok; int heard; };
    // Solo narrows the mix to the soloed tracks and mute still applies to those, so a track with
    // both flags leaves nothing to hear and the render fails. A single-track render follows
    // neither flag, but an index past the last track fails.
    const Case cases[] = {
        { "all", { false, false, false }, { false, false, false }, -1, true, 7 },
        { "A muted", { true, false, false }, { false, false, false }, -1, true, 6 },
        { "B soloed", { false, false, false }, { false, true, false }, -1, true, 2 },
        { "A and C soloed", { false, false, false }, { true, false, true }, -1, true, 5 },
        { "the soloed track is muted too", { false, true, false }, { false, true, false }, -1, false, 0 },
        { "all muted", { true, true, true }, { false, false, false }, -1, false, 0 },
        { "a single muted track still renders", { true, true, true }, { false, false, false }, 1, true, 2 },
        { "a single track ignores another's solo", { false, false, false }, { true, false, false }, 2, true, 4 },
        { "a single track past the end", { false, false, false }, { false, false, false }, 3, false, 0 },
    };
    for (const auto& c : cases)
    {
        auto variant = song;
        for (int t = 0; t < 3; ++t)
        {
            variant.tracks[(size_t) t].muted = c.mute[t];
            variant.tracks[(size_t) t].solo = c.solo[t];
        }
        const auto r = render (variant, at (44100.0), c.trackIndex);
        EXPECT_EQ (r.ok, c.ok) << c.name;
        EXPECT_EQ (r.ok ? hundredthsAtOneSecond (r.buffer) : 0, c.heard) << c.name;
    }

    // The master bus shapes the mix but never a single track.
    song.masterVolume = 0.5f;
    // The three levels add up to 0.07, and half of that is 0.035; track C alone keeps its 0.04.
    EXPECT_NEAR (render (song, at (44100.0)).buffer.getSample (0, 44100), 0.035f, 1.0e-6f);
    EXPECT_NEAR (render (song, at (44100.0), 2).buffer.getSample (0, 44100), 0.04f, 1.0e-6f);
    const auto empty = render (SongBuilders::emptySong(), at (44100.0));
    EXPECT_FALSE (empty.ok);
    EXPECT_EQ (empty.failure, L10n::ExportMsg::noContent());
}

TEST (OfflineRender, TheSameSongRendersIdenticallyTwice)
{
    auto song = SongBuilders::emptySong();
    auto lead = SongBuilders::track ({ { 60, 0, 240 }, { 64, 240, 240 }, { 67, 480, 960 } });
    lead.reverb.enabled = true;
    lead.delay.enabled = true;
    lead.comp.enabled = true;
    lead.eq.eqEnabled = true;
    lead.eq.midGainDb = 6.0f;
    lead.pan = -0.4f;
    auto drums = SongBuilders::track ({ { 36, 0, 120 }, { 38, 480, 120 }, { 42, 240, 60 } });
    drums.role = "drums";
    drums.instrument.midiChannel = 10;
    song.tracks = { lead, drums };
    song.masterComp.enabled = true;

    const auto first = render (song, at (48000.0));
    const auto second = render (song, at (48000.0));
    ASSERT_TRUE (first.ok && second.ok);
    ASSERT_EQ (first.buffer.getNumSamples(), second.buffer.getNumSamples());
    // memcmp demands the same bits, which is stricter than comparing values: 0.0 and -0.0 are
    // equal as floats but would differ here.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (first.buffer.getReadPointer (c), second.buffer.getReadPointer (c),
                                sizeof (float) * (size_t) first.buffer.getNumSamples()), 0);
    EXPECT_GT (rms (first.buffer, 0, 0, 48000), 0.01);
    EXPECT_GT (rms (first.buffer, 0, 0, 48000), rms (first.buffer, 1, 0, 48000));   // panned left
}

TEST (OfflineRender, TheMixIsTheSumOfItsTracksOnAnyNumberOfThreads)
{
    // Five tracks of different weight over several render segments: chords, a drum groove, a
    // panned line with effects, and a steady audio clip. With nothing on the master bus the mix
    // is exactly the sum of the single-track renders, in track order.
    auto song = SongBuilders::emptySong();
    song.masterVolume = 1.0f;
    auto chords = SongBuilders::track ({ { 60, 0, 900 }, { 64, 0, 900 }, { 67, 0, 900 }, { 57, 960, 900 }, { 60, 960, 900 } });
    chords.instrument.gmProgram = 0;
    auto bells = SongBuilders::track ({ { 72, 240, 120 }, { 76, 480, 120 }, { 79, 720, 120 }, { 84, 1440, 480 } });
    bells.instrument.gmProgram = 8;
    auto drums = SongBuilders::track ({ { 36, 0, 60 }, { 42, 240, 60 }, { 38, 480, 60 }, { 42, 720, 60 }, { 36, 960, 60 } });
    drums.role = "drums";
    drums.instrument.midiChannel = 10;
    auto lead = SongBuilders::track ({ { 69, 120, 1500 }, { 71, 1700, 400 } });
    lead.instrument.gmProgram = 80;
    lead.pan = 0.6f;
    lead.delay.enabled = true;
    lead.reverb.enabled = true;
    lead.eq.eqEnabled = true;
    lead.eq.highGainDb = -6.0f;
    song.tracks = { chords, bells, drums, lead, steadyTrack (0.05, "clip") };

    juce::AudioBuffer<float> sum;
    // Float addition depends on its order, so the stems are added in track order, starting from a
    // copy of the first. Each later stem needs at least as many frames as the first, because sum's
    // length decides how many are read from it.
    for (int t = 0; t < (int) song.tracks.size(); ++t)
    {
        const auto stem = render (song, at (44100.0), t);
        ASSERT_TRUE (stem.ok) << t;
        if (t == 0)
            sum.makeCopyOf (stem.buffer);
        else
            for (int c = 0; c < 2; ++c)
                sum.addFrom (c, 0, stem.buffer, c, 0, sum.getNumSamples());
    }
    ASSERT_GT (sum.getNumSamples(), 44100 * 4);

    for (const int threads : { 1, 2, 3, 0 })
    {
        auto settings = at (44100.0);
        settings.renderThreads = threads;
        const auto mix = render (song, settings);
        ASSERT_TRUE (mix.ok) << threads;
        EXPECT_TRUE (identical (mix.buffer, sum)) << threads << " threads";
    }
}

TEST (OfflineRender, CancellingStopsAfterTheCurrentBlock)
{
    const ScopedLanguage english (false);
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({ { 60, 0, 480 * 200 } }));
    song.tracks[0].clips[0].lengthTick = 480 * 200;   // 100 s

    auto settings = at (44100.0);
    settings.cancelFlag = std::make_shared<std::atomic<bool>> (false);
    int calls = 0;
    double last = -1.0;
    juce::AudioBuffer<float> out;
    juce::String warnings, failure;
    const bool ok = renderBuffer (song, out, settings, nullptr, -1, true,
                                  [&] (double p) { last = p; if (++calls == 10) settings.cancelFlag->store (true); },
                                  0.0, 0.85, &warnings, &failure);
    EXPECT_FALSE (ok);
    EXPECT_EQ (calls, 10);
    // The first call comes before any block is done, so the tenth reports nine blocks of 512
    // frames, or 4608. The whole render is 100 s of song and 2 s of tail, which is 4498200 frames;
    // scaled by 0.85, the last progress is about 0.00087.
    EXPECT_NEAR (last, 0.85 * 9 * 512 / (102.0 * 44100), 1.0e-9);
    EXPECT_EQ (failure, "Export cancelled.");
}

TEST (OfflineRender, ASongTooLongForMemoryFailsWithAMessage)
{
    const ScopedLanguage english (false);
    // The last tick at the slowest tempo and coarsest resolution lasts about two years.
    auto song = SongBuilders::emptySong();
    // A quarter lasts 3 s at 20 bpm, so at 24 ticks per quarter one tick is 0.125 s. The note ends
    // at kMaxTick - 5, still inside the tick range.
    song.ppq = 24;
    song.tempoBpm = 20.0f;
    song.tracks.push_back (SongBuilders::track ({ { 60, TickMath::kMaxTick - 10, 5 } }));

    const auto r = render (song, at (192000.0));
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.failure, "The song is too long to render in memory. Shorten it or set a maximum length.");
    EXPECT_EQ (r.buffer.getNumSamples(), 0);

    // With a cap the same song renders its first second.
    const auto capped = render (song, at (44100.0, 1.0));
    // The cap has to shorten the render before its size is judged, or this call would fail like
    // the one above.
    ASSERT_TRUE (capped.ok);
    EXPECT_EQ (capped.buffer.getNumSamples(), 44100);
}

TEST (OfflineRender, PluginsAreDestroyedOnTheMessageThreadWhileTheExportThreadWaits)
{
    // The export's thread waits while the message thread, dispatching, destroys them.
    std::atomic<bool> finished { false }, onMessageThread { false };
    std::thread exportThread ([&]
    {
        ExportPlugins::destroyOnMessageThread ([&] { onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); });
        finished = true;
    });
    // This thread is the message thread, so it has to pump messages until the callback has run.
    // Joining first would block the very thread that the export thread is waiting for, and neither
    // would go on.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return finished.load(); }, 60000));
    exportThread.join();
    EXPECT_TRUE (onMessageThread.load());

    // Called from the message thread itself, the function must run the callback before it returns;
    // waiting for a later message would hang.
    bool destroyed = false;
    ExportPlugins::destroyOnMessageThread ([&] { destroyed = true; });
    EXPECT_TRUE (destroyed) << "on the message thread, at once";
}
