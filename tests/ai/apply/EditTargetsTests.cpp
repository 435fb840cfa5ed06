#include "ai/apply/EditTargets.h"

#include <gtest/gtest.h>

using namespace EditTargets;

namespace
{
    MusicTrack trackNamed (const juce::String& id, const juce::String& name)
    {
        MusicTrack track;
        track.id = id;
        track.name = name;
        return track;
    }

    // Tracks with ids a, b, c, d: "Lead", "Synth Bass", "BASS", "2".
    MusicProject songOfFourTracks()
    {
        MusicProject project;
        project.tracks = { trackNamed ("a", "Lead"), trackNamed ("b", "Synth Bass"), trackNamed ("c", "BASS"), trackNamed ("d", "2") };
        project.tabs.clear();
        return project;
    }

    juce::String idOf (const MusicTrack* track)   { return track != nullptr ? track->id : juce::String ("(none)"); }
    juce::String idOf (const MusicClip* clip)     { return clip != nullptr ? clip->id : juce::String ("(none)"); }
}

TEST (EditTargets, IntegerText)
{
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { "+1", true }, { "-1", true }, { " 007 ", true }, { "99999999999", true },
        { "1.5", false }, { "1e3", false }, { "+", false }, { "", false }, { "  ", false },
        { "--1", false }, { "1 2", false }, { "x1", false },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (isIntegerText (text), expected) << text;
}

TEST (EditTargets, TracksByIdThenPositionThenName)
{
    struct Case
    {
        const char* reference;
        std::vector<int> activeTab;   // empty: the song has no tabs
        const char* trackId;
    };

    const Case cases[] = {
        { "b", {}, "b" },
        { "2", {}, "b" },            // the position wins over the track named "2"
        { "0", {}, "a" },
        { "+1", {}, "a" },
        { "5", {}, "(none)" },       // past the end: read as a name, which nothing contains
        { "-1", {}, "(none)" },
        { "99999999999", {}, "(none)" },
        { "bass", {}, "b" },         // "Synth Bass" contains it before "BASS" equals it
        { "BASS", {}, "b" },
        { "  lead ", {}, "a" },
        { "   ", {}, "(none)" },
        { "c", {}, "c" },            // an id wins over names that contain it ("Synth Bass")
        // The active tab lists positions 2 and 0: its order decides the numbers.
        { "1", { 2, 0 }, "c" },
        { "2", { 2, 0 }, "a" },
        { "0", { 2, 0 }, "c" },
        { "3", { 2, 0 }, "(none)" },
        { "2", { 2 }, "d" },         // past the tab's end: the name "2"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference);
        auto project = songOfFourTracks();
        if (! c.activeTab.empty())
        {
            ProjectTab tab;
            tab.trackIndices = c.activeTab;
            project.tabs = { ProjectTab(), tab };
            project.activeTabIndex = 1;
        }
        EXPECT_EQ (idOf (findTrackByIdOrNameOrIndex (project, c.reference)), c.trackId);
    }

    // A tab that lists no track falls back to all tracks.
    auto project = songOfFourTracks();
    project.tabs = { ProjectTab() };
    EXPECT_EQ (idOf (findTrackByIdOrNameOrIndex (project, "3")), "c");
}

TEST (EditTargets, ClipsByIdThenPositionThenName)
{
    MusicTrack track;
    for (auto [id, name] : { std::pair { "x", "Intro" }, std::pair { "y", "Verse 1" }, std::pair { "z", "1" } })
    {
        MusicClip clip;
        clip.id = id;
        clip.name = name;
        track.clips.push_back (clip);
    }

    const std::pair<const char*, const char*> cases[] = {
        { "y", "y" }, { "1", "x" }, { "0", "x" }, { "3", "z" }, { "4", "(none)" }, { "verse", "y" },
        { "-2", "(none)" }, { "INTRO", "x" }, { "", "(none)" }, { "e", "y" },
    };
    for (const auto& [reference, clipId] : cases)
        EXPECT_EQ (idOf (findClipByIdOrNameOrIndex (track, reference)), clipId) << reference;

    MusicTrack empty;
    EXPECT_EQ (findClipByIdOrNameOrIndex (empty, "0"), nullptr);
}
