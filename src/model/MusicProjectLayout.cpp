// MusicProject: the default song, the tab rules and the song's extent.
#include "model/MusicProject.h"

#include "app/foundation/L10n.h"
#include "model/TickMath.h"
#include "model/TickTime.h"

#include <cmath>
#include <utility>

namespace
{
    // One row of the default song's table. basePitch and variant go unchanged to makeDefaultClip,
    // where variant shifts the pitch, timing and velocity patterns so that the tracks do not
    // repeat each other.
    struct DefaultTrack
    {
        const char* name;
        const char* role;
        const char* preset;
        juce::uint32 colour;
        float volume;
        int basePitch;
        int variant;
    };

    constexpr DefaultTrack kDefaultTracks[] = {
        { "Track 1", "melody", "BBC Symphony Orchestra", 0xffd88a62, 0.74f, 67, 0 },
        { "Melody", "chords", "Electric Piano", 0xff9b6ac9, 0.58f, 60, 1 },
        { "Drums", "drums", "GM Drums", 0xff6d98c8, 0.82f, 48, 2 },
    };

    constexpr int kDefaultClipsPerTrack = 5;
    constexpr int kDefaultNotesPerClip = 32;

    std::vector<int> makeAllTrackIndices (int count)
    {
        std::vector<int> indices;
        for (int i = 0; i < count; ++i)
            indices.push_back (i);
        return indices;
    }

    // Keeps, in order, each index of a track that exists and has not been kept yet.
    std::vector<int> validIndices (const std::vector<int>& indices, int trackCount)
    {
        std::vector<int> kept;
        // A negative count is taken as 0 here, as the cast to size_t would otherwise turn it into
        // a huge size.
        std::vector<bool> seen ((size_t) std::max (trackCount, 0), false);
        for (auto index : indices)
        {
            // The range tests come first because they guard the lookup in seen. With three tracks,
            // {2, 5, 2, 0} becomes {2, 0}.
            if (index < 0 || index >= trackCount || seen[(size_t) index])
                continue;
            seen[(size_t) index] = true;
            kept.push_back (index);
        }
        return kept;
    }

    MusicClip makeDefaultClip (int clipIndex, int ppq, int basePitch, int variant)
    {
        const int e = 2 * clipIndex;
        const int f = e + variant;

        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.name = "Clip";
        // Clips of one track touch without overlapping: at 480 ticks per quarter note, clip 1
        // starts at 2 * 4 * 480 = 3840, just where clip 0 ends.
        clip.startTick = e * 4 * ppq;
        clip.lengthTick = 8 * ppq;
        clip.notes.reserve (kDefaultNotesPerClip);
        for (int n = 0; n < kDefaultNotesPerClip; ++n)
        {
            MusicNote note;
            note.id = juce::Uuid().toString();
            // The remainder is 0..13, so pitches run from basePitch - 4 to basePitch + 9, for
            // example 63..76 for a base of 67.
            note.pitch = basePitch - 4 + (5 * n + 3 * f) % 14;
            // At 480 ticks per quarter note the steps are 120 apart, delayed by 0, 20 or 40. The
            // last note starts at 3760 at the latest and lasts 80, so it still ends within the
            // clip's 3840 ticks.
            note.startTick = n * (ppq / 4) + ((n + f) % 3) * (ppq / 24);
            note.durationTick = (n % 4 == 0) ? ppq / 3 : ppq / 6;
            note.velocity = 76 + (11 * f + 7 * n) % 36;
            clip.notes.push_back (std::move (note));
        }
        return clip;
    }
}

void MusicProject::createDefaultProject()
{
    const auto keptLoopEnabled = loopEnabled;
    const auto keptSnapGrid = snapGridTicks;
    // Assigning through the base type resets the saved fields alone: undoManager and identity
    // belong to MusicProject and are untouched, which is why the identity is renewed separately.
    static_cast<MusicProjectFields&> (*this) = MusicProjectFields {};
    identity = newIdentity();
    loopEnabled = keptLoopEnabled;
    snapGridTicks = keptSnapGrid;

    for (const auto& spec : kDefaultTracks)
    {
        MusicTrack track;
        track.id = juce::Uuid().toString();
        track.name = spec.name;
        track.role = spec.role;
        track.volume = spec.volume;
        track.colour = spec.colour;
        track.pan = 0.0f;
        track.instrument.kind = "builtin_synth";
        track.instrument.preset = spec.preset;
        // Channel 10 is the percussion channel of General MIDI.
        track.instrument.midiChannel = track.role.equalsIgnoreCase ("drums") ? 10 : 1;
        for (int k = 0; k < kDefaultClipsPerTrack; ++k)
            track.clips.push_back (makeDefaultClip (k, ppq, spec.basePitch, spec.variant));
        tracks.push_back (std::move (track));
    }

    // Must follow the track loop: the reset emptied the tabs, so this makes one tab listing the
    // tracks that exist by now.
    ensureTabsExist();
}

void MusicProject::ensureTabsExist()
{
    const auto trackCount = (int) tracks.size();
    if (tabs.empty())
    {
        tabs.push_back ({ juce::Uuid().toString(), L10n::tabName (1), makeAllTrackIndices (trackCount) });
        activeTabIndex = 0;
        return;
    }

    // Names of the first tab given by earlier versions, in either language.
    auto& firstName = tabs.front().name;
    if (firstName.isEmpty() || firstName == "Tracks" || firstName == juce::String::fromUTF8 ("メイン曲"))
        firstName = L10n::tabName (1);

    // Shared by all tabs, so a track may stay in several of them and only one that is in none is
    // appended below.
    std::vector<bool> listed ((size_t) trackCount, false);
    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        if (tab.id.isEmpty())
            tab.id = juce::Uuid().toString();
        // The default name counts only in its own position: "Song 2" is replaced on the second tab
        // but kept on the third.
        if (tab.name.isEmpty() || tab.name == "Song " + juce::String ((int) i + 1))
            tab.name = L10n::tabName ((int) i + 1);
        // Has to precede the marking loop, which uses the indices unchecked.
        tab.trackIndices = validIndices (tab.trackIndices, trackCount);
        for (auto index : tab.trackIndices)
            listed[(size_t) index] = true;
    }

    // With four tracks and tabs {2} and {0}, the first tab becomes {2, 1, 3}.
    for (int i = 0; i < trackCount; ++i)
        if (! listed[(size_t) i])
            tabs.front().trackIndices.push_back (i);

    activeTabIndex = juce::jlimit (0, (int) tabs.size() - 1, activeTabIndex);
}

std::vector<int> MusicProject::getActiveTabTrackIndices() const
{
    if (tabs.empty())
        return makeAllTrackIndices ((int) tracks.size());
    const auto& tab = tabs[(size_t) juce::jlimit (0, (int) tabs.size() - 1, activeTabIndex)];
    return validIndices (tab.trackIndices, (int) tracks.size());
}

bool MusicProject::removeTrackAt (int index)
{
    if (index < 0 || index >= (int) tracks.size())
        return false;

    tracks.erase (tracks.begin() + index);
    for (auto& tab : tabs)
    {
        std::vector<int> remapped;
        // Later tracks have moved down by one: removing track 1 turns {0, 1, 3} into {0, 2}.
        for (auto entry : tab.trackIndices)
            if (entry != index)
                remapped.push_back (entry > index ? entry - 1 : entry);
        tab.trackIndices = validIndices (remapped, (int) tracks.size());
    }
    activeTabIndex = tabs.empty() ? 0 : juce::jlimit (0, (int) tabs.size() - 1, activeTabIndex);
    return true;
}

int MusicProject::getSongEndTick() const
{
    int end = TickMath::saturateToInt (4 * (std::int64_t) ppq);
    for (const auto& track : tracks)
        end = std::max (end, track.getEndTick());
    return end;
}

void MusicProject::syncAudioClipLengthsToTempo()
{
    const auto time = TickTime::of (*this);
    // Read through the const list and written only where a length changes: every change of the
    // song runs this, and a track reached for writing is one the next edit's end compares.
    const auto& readOnly = std::as_const (tracks);
    for (size_t t = 0; t < readOnly.size(); ++t)
        for (size_t c = 0; c < readOnly[t].audioClips.size(); ++c)
        {
            const auto& clip = readOnly[t].audioClips[c];
            // Such clips keep their length; the test also rules out a division by zero below.
            if (clip.sourceLengthSamples <= 0 || clip.sourceSampleRate <= 1000.0)
                continue;
            // 88200 samples at 44100 Hz last 2 seconds, which at 120 BPM and 480 ticks per quarter
            // note makes 1920 ticks.
            const auto length = TickMath::clampLength (
                (std::int64_t) std::round (time.ticksAt ((double) clip.sourceLengthSamples / clip.sourceSampleRate)));
            if (length != clip.lengthTick)
                tracks[t].audioClips[c].lengthTick = length;
        }
}
