#include "model/TrackEquality.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
    /** A track with every field away from its new value, and some of each record (the test below
        holds it to that, field by field of its saved form). */
    MusicTrack everyFieldTrack()
    {
        MusicTrack track;
        track.id = "track-id";
        track.name = "Lead";
        track.role = "bass";
        track.instrument.kind = "vst3";
        track.instrument.preset = "Preset";
        track.instrument.pluginId = "plugin-id";
        track.instrument.pluginProgramName = "Program";
        track.instrument.pluginProgramIndex = 3;
        track.instrument.midiChannel = 5;
        track.instrument.gmProgram = 33;
        track.instrument.gmBankMsb = 1;
        track.instrument.gmBankLsb = 2;
        track.instrument.state.append ("instrument state", 16);
        track.muted = true;
        track.solo = true;
        track.volume = 0.5f;
        track.pan = -0.25f;
        track.colour = 0xff123456;
        track.midiVolume = 101;
        track.midiExpression = 90;
        track.midiPan = 30;
        track.automationWrite = true;
        track.automationRead = false;
        track.eq = { false, 120.0f, 2.0f, 0.5f, false, 900.0f, -3.0f, 1.5f, false, 7000.0f, 4.0f, 2.0f, true };
        track.comp = { true, -20.0f, 3.0f, 5.0f, 80.0f, 2.0f };
        track.delay = { true, 300.0f, 0.4f, 0.2f, "Echo" };
        track.reverb = { true, 0.6f, 0.4f, 0.8f, 0.25f, "Hall" };
        TrackFxSlot slot;
        slot.pluginId = "fx-id";
        slot.pluginName = "Fx";
        slot.bypass = true;
        slot.state.append ("fx state", 8);
        track.fxChain.push_back (slot);
        track.automationLanes.push_back ({ "volume", { { 10, 0.25f }, { 20, 0.75f } } });

        MusicClip clip;
        clip.id = "clip-id";
        clip.name = "Clip";
        clip.startTick = 480;
        clip.lengthTick = 960;
        clip.clipMuted = true;
        clip.notes.push_back ({ "note-a", 60, 10, 120, 90 });
        clip.notes.push_back ({ "note-b", 64, 240, 60, 80 });
        track.clips.push_back (clip);

        AudioClip audio;
        audio.id = "audio-id";
        audio.name = "Take";
        audio.filePath = "/songs/take.wav";
        audio.startTick = 100;
        audio.lengthTick = 200;
        audio.sourceSampleRate = 48000.0;
        audio.sourceNumChannels = 2;
        audio.sourceLengthSamples = 4800;
        track.audioClips.push_back (audio);

        VideoClip video;
        video.id = "video-id";
        video.name = "Film";
        video.filePath = "/songs/film.mp4";
        video.startTick = 10;
        video.lengthTick = 1920;
        video.sourceDurationMs = 2000.0;
        track.videoClips.push_back (video);

        track.hasDrumPattern = true;
        track.drumPattern.id = "pattern-id";
        track.drumPattern.name = "Beat";
        track.drumPattern.numSteps = 8;
        DrumRow row;
        row.name = "Kick";
        row.pitch = 38;
        row.numSteps = 8;
        for (int i = 0; i < row.numSteps; ++i)
            row.steps[(size_t) i] = { true, 60 + i };
        track.drumPattern.rows.push_back (row);
        track.drumPattern.clipId = "clip-id";
        track.drumPattern.madeClip = true;
        track.drumPattern.swing = 0.3f;
        return track;
    }

    using Path = std::vector<juce::var>;   // property names and array indices

    /** The paths of the plain values in `value`, and of the lists that hold nothing into `emptyLists`. */
    void collectLeaves (const juce::var& value, Path& path, std::vector<Path>& leaves, std::vector<Path>* emptyLists = nullptr)
    {
        if (auto* object = value.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
            {
                path.push_back (property.name.toString());
                collectLeaves (property.value, path, leaves, emptyLists);
                path.pop_back();
            }
        }
        else if (auto* array = value.getArray())
        {
            if (array->isEmpty() && emptyLists != nullptr)
                emptyLists->push_back (path);
            for (int i = 0; i < array->size(); ++i)
            {
                path.push_back (i);
                collectLeaves (array->getReference (i), path, leaves, emptyLists);
                path.pop_back();
            }
        }
        else
        {
            leaves.push_back (path);
        }
    }

    juce::var* leafAt (juce::var& root, const Path& path)
    {
        auto* value = &root;
        for (const auto& step : path)
        {
            if (step.isString())
                value = value->getDynamicObject()->getProperties().getVarPointer (step.toString());
            else
                value = &value->getArray()->getReference ((int) step);
        }
        return value;
    }

    /** Other values of the kind of `value`: one of them survives the loader's ranges. */
    std::vector<juce::var> otherValues (const juce::var& value)
    {
        if (value.isBool())
            return { ! (bool) value };
        if (value.isInt() || value.isInt64())
            return { (int) value + 1, (int) value - 1, (int) value + 1000, 0, 1, 7 };
        if (value.isDouble())
            return { (double) value + 0.25, (double) value * 0.5, 0.0, 0.75, 1.5, 60.0 };
        return { value.toString() + "x", juce::String(), juce::String ("AAAA"), juce::String ("other") };
    }

    juce::String fileTextOf (const MusicTrack& track)
    {
        return juce::JSON::toString (track.toVar(), true);
    }

    std::string nameOf (const Path& path)
    {
        juce::StringArray where;
        for (const auto& step : path)
            where.add (step.toString());
        return where.joinIntoString (".").toStdString();
    }

    using KeysAsked = std::map<std::string, std::set<juce::String>>;   // by the path of an object

    /** An object of a saved form that notes every key a loader looks up in it. */
    class AskedObject : public juce::DynamicObject
    {
    public:
        explicit AskedObject (std::set<juce::String>& log) : asked (log) {}

        bool hasProperty (const juce::Identifier& key) const override
        {
            asked.insert (key.toString());
            return juce::DynamicObject::hasProperty (key);
        }

        const juce::var& getProperty (const juce::Identifier& key) const override
        {
            asked.insert (key.toString());
            return juce::DynamicObject::getProperty (key);
        }

    private:
        std::set<juce::String>& asked;
    };

    /** `value` with each object replaced by one that notes the keys looked up in it. */
    juce::var askingCopy (const juce::var& value, Path& path, KeysAsked& asked)
    {
        if (auto* object = value.getDynamicObject())
        {
            auto* copy = new AskedObject (asked[nameOf (path)]);
            for (const auto& property : object->getProperties())
            {
                path.push_back (property.name.toString());
                copy->juce::DynamicObject::setProperty (property.name, askingCopy (property.value, path, asked));
                path.pop_back();
            }
            return copy;
        }
        if (auto* array = value.getArray())
        {
            juce::Array<juce::var> copy;
            for (int i = 0; i < array->size(); ++i)
            {
                path.push_back (i);
                copy.add (askingCopy (array->getReference (i), path, asked));
                path.pop_back();
            }
            return copy;
        }
        return value;
    }
}

// The test below sees a field only when the fixture track gives it a value of its own: every
// field its saved form holds is away from what a loader takes when the field is missing, and every
// list holds a record. A field added to a record's saved form fails here until the fixture sets it.
TEST (TrackEquality, TheFixtureTrackSetsEveryFieldItsSavedFormHolds)
{
    const auto track = everyFieldTrack();
    const auto savedForm = track.toVar();
    const auto text = fileTextOf (MusicTrack::fromVar (savedForm));
    ASSERT_EQ (text, fileTextOf (track)) << "the fixture is held to the ranges of its file";

    std::vector<Path> leaves, emptyLists;
    Path path;
    collectLeaves (savedForm, path, leaves, &emptyLists);
    for (const auto& list : emptyLists)
        ADD_FAILURE() << nameOf (list) << " holds no record: give the fixture one";

    // Every key the loader reads is in the saved form, those written only when set too.
    KeysAsked asked;
    const auto loaded = MusicTrack::fromVar (askingCopy (savedForm, path, asked));
    EXPECT_EQ (fileTextOf (loaded), text);
    for (const auto& [objectPath, keys] : asked)
    {
        Path steps;
        for (const auto& step : juce::StringArray::fromTokens (objectPath, ".", {}))
            steps.push_back (step.containsOnly ("0123456789") ? juce::var (step.getIntValue()) : juce::var (step));
        const auto* object = (objectPath.empty() ? savedForm : *leafAt (const_cast<juce::var&> (savedForm), steps)).getDynamicObject();
        ASSERT_NE (object, nullptr) << objectPath;
        for (const auto& key : keys)
            EXPECT_TRUE (object->hasProperty (key)) << objectPath << (objectPath.empty() ? "" : ".") << key
                                                    << " is read from a song file but the fixture's saved form leaves it out: set it in the fixture";
    }
    EXPECT_GT (asked.size(), 10u);

    int fieldsSeen = 0;
    for (auto leaf : leaves)
    {
        if (! leaf.back().isString())
            continue;   // an item of a list of plain values: the list is checked as a field
        const auto field = leaf.back().toString();
        leaf.pop_back();
        auto withoutField = savedForm.clone();
        auto* owner = leafAt (withoutField, leaf)->getDynamicObject();
        ASSERT_NE (owner, nullptr);
        owner->removeProperty (field);
        ++fieldsSeen;
        leaf.push_back (field);
        EXPECT_TRUE (fileTextOf (MusicTrack::fromVar (withoutField)) != text)
            << nameOf (leaf) << " is at the value a loader gives it when it is missing: set it in the fixture";
    }
    EXPECT_GT (fieldsSeen, 60);
}

// Two tracks the song file tells apart are never the same to TrackEquality: a field added to a
// record but not compared would let the undo history lose an edit of it.
TEST (TrackEquality, EveryChangeTheFileSeesIsSeen)
{
    const auto original = MusicTrack::fromVar (everyFieldTrack().toVar());
    const auto savedForm = original.toVar();
    const auto originalText = fileTextOf (original);
    ASSERT_TRUE (TrackEquality::same (original, MusicTrack::fromVar (savedForm))) << "a track equals its own copy";

    std::vector<Path> leaves;
    Path path;
    collectLeaves (savedForm, path, leaves);
    ASSERT_GT (leaves.size(), 60u);

    int changesSeen = 0;
    for (const auto& leaf : leaves)
    {
        auto changedForm = savedForm.clone();
        auto* value = leafAt (changedForm, leaf);
        ASSERT_NE (value, nullptr);
        const auto before = *value;
        for (const auto& other : otherValues (before))
        {
            *value = other;
            const auto changed = MusicTrack::fromVar (changedForm);
            if (fileTextOf (changed) == originalText)
                continue;
            ++changesSeen;
            EXPECT_FALSE (TrackEquality::same (original, changed)) << nameOf (leaf) << " = " << other.toString();
        }
    }
    EXPECT_GT (changesSeen, (int) leaves.size()) << "most leaves took several changes";
}

// Texts compare by what they say, wherever they are kept.
TEST (TrackEquality, EqualTextsKeptApartAreTheSame)
{
    const auto a = everyFieldTrack();
    auto b = a;
    b.name = juce::String ("Le") + "ad";   // the same text in storage of its own
    b.clips[0].notes[0].id = juce::String ("note-") + "a";
    EXPECT_TRUE (TrackEquality::same (a, b));
    b.drumPattern.rows[0].steps[20].active = true;   // a step past numSteps, not saved but held
    EXPECT_FALSE (TrackEquality::same (a, b));
}
