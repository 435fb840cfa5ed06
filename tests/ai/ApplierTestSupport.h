#pragma once

#include "ai/apply/SuggestionApplier.h"

#include <gtest/gtest.h>

// Small songs and actions for the suggestion applier's tests.
namespace ApplierTestSupport
{
    /** An action with its details given as JSON text ("" for none). */
    inline AISuggestion action (const char* name, const char* detailsJson = "", const char* trackId = "", const char* clipId = "")
    {
        return { name, juce::String (detailsJson).isEmpty() ? juce::var() : juce::JSON::parse (juce::String::fromUTF8 (detailsJson)),
                 trackId, clipId };
    }

    inline MusicNote note (int pitch, int start, int duration = 120, const char* id = "")
    {
        MusicNote n;
        n.id = juce::String (id).isNotEmpty() ? juce::String (id) : juce::Uuid().toString();
        n.pitch = pitch;
        n.startTick = start;
        n.durationTick = duration;
        return n;
    }

    inline MusicClip clip (const char* id, int start, int length, std::vector<MusicNote> notes = {}, const char* name = "")
    {
        MusicClip c;
        c.id = id;
        c.name = juce::String (name).isNotEmpty() ? juce::String (name) : juce::String ("Clip ") + id;
        c.startTick = start;
        c.lengthTick = length;
        c.notes = std::move (notes);
        return c;
    }

    inline MusicTrack track (const char* id, const char* name, const char* role, std::vector<MusicClip> clips = {})
    {
        MusicTrack t;
        t.id = id;
        t.name = name;
        t.role = role;
        t.clips = std::move (clips);
        return t;
    }

    /** A song at 480 ticks per quarter without tabs holding the given tracks. */
    inline MusicProject song (std::vector<MusicTrack> tracks)
    {
        MusicProject project;
        project.tracks = std::move (tracks);
        project.tabs.clear();
        project.ppq = 480;
        return project;
    }

    inline SuggestionApplier::ApplyResult apply (MusicProject& project, const std::vector<AISuggestion>& actions, bool reuse = true)
    {
        SuggestionApplier applier ({}, reuse);
        return applier.apply (project, actions);
    }

    /** The track with this id; fails the test when there is none. */
    inline MusicTrack& trackWithId (MusicProject& project, const juce::String& id)
    {
        for (auto& t : project.tracks)
            if (t.id == id)
                return t;
        ADD_FAILURE() << "no track " << id;
        static MusicTrack none;
        return none;
    }

    /** Start ticks of a clip's notes, in order. */
    inline std::vector<int> starts (const MusicClip& c)
    {
        std::vector<int> result;
        for (const auto& n : c.notes)
            result.push_back (n.startTick);
        return result;
    }

    /** Every value of the song lies within the ranges of its own file, so a save and load changes
        nothing. (Tracks an action added are not in any tab yet: the loader adds them to the first,
        as the assistant panel does when it merges the result.) */
    inline void expectValidSong (const MusicProject& project)
    {
        auto withTabs = project;
        withTabs.ensureTabsExist();
        EXPECT_EQ (juce::JSON::toString (withTabs.toVar(), true), juce::JSON::toString (withTabs.sanitizedCopy().toVar(), true));
        MusicProject reloaded;
        EXPECT_TRUE (reloaded.fromJson (project.toJson()));
    }
}
