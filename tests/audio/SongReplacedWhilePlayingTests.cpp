// The moment after a song replaced another in the engine (the new song published as an open
// publishes it, its strips and the sequencer's plan still to come): the callback plays the new
// song or nothing, never the song before through its strips or its plan, and the playhead waits
// for the new song where it stands.
#include "audio/AudioTestHelpers.h"
#include "audio/EngineTestRig.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** A track of `notes` quarter notes at `pitch`, in clips of a bar. */
    MusicTrack trackOfNotes (const juce::String& id, int pitch, int notes)
    {
        MusicTrack track;
        track.id = id;
        track.name = id;
        track.volume = 1.0f;
        constexpr int kPerClip = 4;
        for (int first = 0; first < notes; first += kPerClip)
        {
            MusicClip clip;
            clip.id = id + "-" + juce::String (first);
            clip.startTick = first * 480;
            clip.lengthTick = kPerClip * 480;
            for (int n = first; n < std::min (notes, first + kPerClip); ++n)
                clip.notes.push_back ({ id + juce::String (n), pitch, (n - first) * 480, 400, 100 });
            track.clips.push_back (std::move (clip));
        }
        return track;
    }

    float loudness (const juce::AudioBuffer<float>& block)
    {
        return (float) AudioTestHelpers::rms (block, 0, 0, block.getNumSamples());
    }
}

TEST (SongReplacedWhilePlaying, OnlyTheNewSongOrSilencePlaysAndThePlayheadWaitsForIt)
{
    struct Case
    {
        const char* name;
        int notes;   // of each song's first track
    };
    const Case cases[] = { { "a short song", 64 }, { "a million notes", 1000000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        // The song before: one loud track.
        MusicProject before;
        before.tracks = { trackOfNotes ("lead", 60, c.notes) };
        before.ensureTabsExist();
        rig.load (before);
        rig.transport.play();
        ASSERT_GT (loudness (rig.run (16)), 0.001f) << "the song before plays";

        // The new song: the same track muted, which is all the strip before would play, and a
        // second track that starts two beats in.
        MusicProject opened;
        opened.tracks = { trackOfNotes ("lead", 60, c.notes), trackOfNotes ("bass", 43, 64) };
        opened.tracks[0].muted = true;
        for (auto& clip : opened.tracks[1].clips)
            clip.startTick += 960;
        opened.ensureTabsExist();

        // An open publishes the song at once; its rebuild comes later.
        rig.engine.updateProjectSnapshot (opened);
        const auto heldAt = rig.transport.getPlayheadTick();
        for (int block = 0; block < 64; ++block)
            ASSERT_EQ (loudness (rig.run (1)), 0.0f) << "block " << block << " before the new song's strips";
        EXPECT_EQ (rig.transport.getPlayheadTick(), heldAt) << "the playhead waits for the new song";

        // Its strips come; until its plan is in too, nothing; then it plays from where it waited.
        rig.engine.rebuildTrackProcessors (opened);
        ASSERT_TRUE (TestSupport::waitUntil ([&]
        {
            if (! rig.engine.isWaitingForSong())
                return true;
            const auto block = rig.run (1);
            EXPECT_EQ (loudness (block), 0.0f) << "a block before the new song's plan";
            EXPECT_EQ (rig.transport.getPlayheadTick(), heldAt);
            return false;
        }, 60000));
        const auto firstBeats = rig.runSamples ((int) (0.6 * rig.spec.sampleRate));
        EXPECT_EQ (loudness (firstBeats), 0.0f) << "the muted track stays silent; the second starts two beats in";
        EXPECT_GT (rig.transport.getPlayheadTick(), heldAt) << "the playhead moves once the song is in";
        ASSERT_GT (loudness (rig.runFor (1.0)), 0.001f) << "the second track plays";
    }
}
