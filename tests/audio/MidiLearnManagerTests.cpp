/*
 * Exercises the binding of MIDI controllers to parameters: beginLearn names a parameter and its
 * setter, the next valid controller message binds it, and later matching messages call the setter
 * with a value from 0 to 1. Recorders stand in for parameters and keep what they receive. The
 * persistence tests write bindings or raw keys to a settings file, close it, and load it through a
 * second object. Loaded bindings have no setter, so those tests compare parameter, channel and
 * controller.
 */
#include "audio/MidiLearnManager.h"
#include "app/foundation/SettingsFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** A setter that records the values it receives. */
    struct Recorder
    {
        std::vector<double> values;
        // The setter keeps a pointer to this recorder, so the recorder must stay where it is for
        // as long as the manager may call it.
        MidiLearnManager::Setter setter() { return [this] (double v) { values.push_back (v); }; }
    };

    juce::File settingsPath()
    {
        // A test that saves and loads again keeps the returned path in a variable, because a
        // further call is used to get a file with no bindings in it.
        return TestSupport::freshFolder ("learn").getChildFile ("Brindlestave.settings");
    }
}

TEST (MidiLearnManager, LearnedControllerDrivesItsParameterOnItsChannel)
{
    MidiLearnManager learn;
    Recorder volume;

    learn.beginLearn ("track.0.volume", volume.setter());
    EXPECT_TRUE (learn.isLearning());
    learn.handleCC (3, 7, 127);

    EXPECT_FALSE (learn.isLearning());
    ASSERT_EQ (learn.getMappings().size(), 1u);
    EXPECT_EQ (learn.getMappings()[0].channel, 3);
    EXPECT_EQ (learn.getMappings()[0].cc, 7);
    EXPECT_EQ (learn.getMappings()[0].paramId, "track.0.volume");
    EXPECT_EQ (volume.values, (std::vector<double> { 1.0 })) << "the learning message applies at once";

    learn.handleCC (4, 7, 64);    // another channel
    learn.handleCC (3, 8, 64);    // another controller
    learn.handleCC (3, 7, 64);
    learn.handleCC (3, 7, 0);
    // One value from learning and two from the matching messages. The messages on channel 4 and
    // controller 8 must add none.
    ASSERT_EQ (volume.values.size(), 3u);
    EXPECT_NEAR (volume.values[1], 64.0 / 127.0, 1e-12);   // 0.50393...
    EXPECT_EQ (volume.values[2], 0.0);

    // Learning the same parameter again moves it instead of binding it twice.
    learn.beginLearn ("track.0.volume", volume.setter());
    learn.handleCC (3, 11, 0);
    ASSERT_EQ (learn.getMappings().size(), 1u);
    // The parameter is the key: the binding to controller 7 is replaced, so the list still has one
    // entry.
    EXPECT_EQ (learn.getMappings()[0].cc, 11);

    learn.unmap ("track.0.volume");
    EXPECT_FALSE (learn.isMapped ("track.0.volume"));
}

TEST (MidiLearnManager, ValuesAndChannelsOutsideTheirRangeAreHeldOrIgnored)
{
    struct Case
    {
        const char* name;
        int channel, controller, value;
        bool bound;
        int boundChannel;
        double received;
    };

    // Channels outside 1..16 become 0, which stands for any channel, and values are held to 0..127
    // before scaling, so 300 gives 1.0. A controller outside 0..127 cannot be bound. In those rows
    // the last two columns are not read.
    const Case cases[] = {
        { "value above 127 reads as 1", 1, 20, 300, true, 1, 1.0 },
        { "negative value reads as 0", 1, 20, -5, true, 1, 0.0 },
        { "channel 0 binds to any channel", 0, 20, 127, true, 0, 1.0 },
        { "channel 17 binds to any channel", 17, 20, 127, true, 0, 1.0 },
        { "controller 128 is ignored, learning goes on", 1, 128, 127, false, 0, 0.0 },
        { "controller -1 is ignored, learning goes on", 1, -1, 127, false, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiLearnManager learn;
        Recorder param;
        learn.beginLearn ("p", param.setter());
        learn.handleCC (c.channel, c.controller, c.value);

        EXPECT_EQ (learn.isMapped ("p"), c.bound);
        // Learning ends exactly when a binding is made, so an ignored message leaves it waiting
        // for a usable one.
        EXPECT_EQ (learn.isLearning(), ! c.bound);
        if (c.bound)
        {
            EXPECT_EQ (learn.getMappings()[0].channel, c.boundChannel);
            EXPECT_EQ (param.values, (std::vector<double> { c.received }));
        }
        else
        {
            EXPECT_TRUE (param.values.empty());
        }
    }
}

TEST (MidiLearnManager, AnyChannelBindingFiresForEveryChannelAndSharedControllersFireTogether)
{
    MidiLearnManager learn;
    Recorder pan, send;
    learn.beginLearn ("pan", pan.setter());
    learn.handleCC (0, 10, 0);
    learn.beginLearn ("send", send.setter());
    // This message teaches "send" and goes to it alone, even though "pan" already listens to
    // controller 10 on any channel.
    learn.handleCC (5, 10, 0);

    learn.handleCC (9, 10, 127);
    learn.handleCC (5, 10, 127);
    // "pan" has its learning message plus those on channels 9 and 5, which makes three. "send" has
    // its learning message plus the one on channel 5.
    EXPECT_EQ (pan.values.size(), 3u);
    EXPECT_EQ (send.values.size(), 2u);

    // Cancelled learning binds nothing.
    Recorder other;
    learn.beginLearn ("other", other.setter());
    learn.cancelLearn();
    learn.handleCC (1, 1, 1);
    EXPECT_FALSE (learn.isMapped ("other"));
    EXPECT_TRUE (other.values.empty());
}

TEST (MidiLearnManager, TheFiveHundredThirteenthBindingEvictsTheOldest)
{
    MidiLearnManager learn;
    // The bound is inclusive, so this makes one binding more than the limit.
    for (int i = 0; i <= MidiLearnManager::maxMappings; ++i)
    {
        learn.beginLearn ("param." + juce::String (i), nullptr);
        // Controller numbers repeat after 128, so param.0 and param.128 share one. That displaces
        // nothing, as bindings are told apart by parameter. The null setter is allowed and simply
        // has nothing to call.
        learn.handleCC (1, i % 128, 0);
    }

    EXPECT_EQ ((int) learn.getMappings().size(), MidiLearnManager::maxMappings);
    EXPECT_FALSE (learn.isMapped ("param.0"));
    EXPECT_TRUE (learn.isMapped ("param.1"));
    EXPECT_TRUE (learn.isMapped ("param.512"));
    EXPECT_EQ (learn.getMappings().back().paramId, "param.512");
}

TEST (MidiLearnManager, BindingsSurviveASaveAndLoadAndShorterListsRemoveStaleKeys)
{
    const auto path = settingsPath();
    {
        // The inner scope closes this settings object before another one opens the same file, so
        // the later one reads what was saved.
        SettingsFile settings (path, 200);
        MidiLearnManager five;
        for (int i = 0; i < 5; ++i)
        {
            five.beginLearn ("p" + juce::String (i), nullptr);
            five.handleCC (i, 20 + i, 0);
        }
        five.saveToProperties (settings);
    }

    MidiLearnManager three;
    for (int i = 0; i < 3; ++i)
    {
        three.beginLearn ("q" + juce::String (i), nullptr);
        // Channels 16, 15, 14 and controllers 100 to 102 differ from all those in the first list,
        // so values left over from it would be noticed.
        three.handleCC (16 - i, 100 + i, 0);
    }
    {
        SettingsFile settings (path, 200);
        three.saveToProperties (settings);
    }

    SettingsFile settings (path, 200);
    EXPECT_EQ (settings.getIntValue ("midilearn.count"), 3);
    EXPECT_EQ (settings.getValue ("midilearn.2.paramId"), "q2");
    EXPECT_EQ (settings.getIntValue ("midilearn.0.cc"), 100);
    EXPECT_EQ (settings.getIntValue ("midilearn.0.channel"), 16);
    // Entries 3 and 4 were written by the list of five. Saving three has to delete their keys, not
    // just lower the count.
    for (const auto* stale : { "midilearn.3.paramId", "midilearn.3.channel", "midilearn.3.cc",
                               "midilearn.4.paramId", "midilearn.4.channel", "midilearn.4.cc" })
        EXPECT_FALSE (settings.containsKey (stale)) << stale;

    MidiLearnManager loaded;
    loaded.loadFromProperties (settings);
    ASSERT_EQ (loaded.getMappings().size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (loaded.getMappings()[i].paramId, three.getMappings()[i].paramId);
        EXPECT_EQ (loaded.getMappings()[i].channel, three.getMappings()[i].channel);
        EXPECT_EQ (loaded.getMappings()[i].cc, three.getMappings()[i].cc);
        EXPECT_FALSE (loaded.getMappings()[i].callback) << "stored bindings carry no setter";
    }
}

TEST (MidiLearnManager, LoadingSkipsEntriesThatCouldNeverFire)
{
    const auto path = settingsPath();
    {
        SettingsFile settings (path, 200);
        // Values are stored as text, so the loader has to convert them as well as check them.
        const struct { const char* paramId; const char* channel; const char* cc; } entries[] = {
            { "  volume  ", "2", "7" },     // 0: trimmed
            { "", "1", "10" },              // 1: no parameter
            { "pan", "1", "128" },          // 2: controller too high
            { "pan", "1", "-3" },           // 3: controller negative
            { "pan", "1", nullptr },        // 4: no controller at all
            { "pan", "17", "10" },          // 5: channel 17: any channel
            { "send", "-4", "12" },         // 6: negative channel: any channel
            { "volume", "3", "11" },        // 7: a later entry of a parameter wins
        };
        settings.setValue ("midilearn.count", (int) std::size (entries));
        for (int i = 0; i < (int) std::size (entries); ++i)
        {
            const auto prefix = "midilearn." + juce::String (i) + ".";
            settings.setValue (prefix + "paramId", juce::String (entries[i].paramId));
            settings.setValue (prefix + "channel", juce::String (entries[i].channel));
            // A null controller writes no key at all, so the loader meets a missing key and not an
            // empty value.
            if (entries[i].cc != nullptr)
                settings.setValue (prefix + "cc", juce::String (entries[i].cc));
        }
    }

    SettingsFile settings (path, 200);
    MidiLearnManager learn;
    learn.beginLearn ("stays pending", nullptr);
    learn.loadFromProperties (settings);

    struct Binding { const char* paramId; int channel; int cc; };
    // "volume" comes last because its later entry removes the first one and is added at the end.
    // Both out-of-range channels have become 0.
    const Binding expected[] = { { "pan", 0, 10 }, { "send", 0, 12 }, { "volume", 3, 11 } };
    ASSERT_EQ (learn.getMappings().size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (learn.getMappings()[i].paramId, expected[i].paramId);
        EXPECT_EQ (learn.getMappings()[i].channel, expected[i].channel);
        EXPECT_EQ (learn.getMappings()[i].cc, expected[i].cc);
    }
    // Loading replaces the bindings but leaves a learn in progress waiting for its controller.
    EXPECT_TRUE (learn.isLearning());
}

TEST (MidiLearnManager, LoadingReadsAtMostTheLimitAndReplacesWhatWasBound)
{
    const auto path = settingsPath();
    {
        SettingsFile settings (path, 200);
        // The stored count is far above the 517 entries that follow, so the loader cannot rely on
        // it as the number to read.
        settings.setValue ("midilearn.count", 100000);
        for (int i = 0; i < MidiLearnManager::maxMappings + 5; ++i)
        {
            const auto prefix = "midilearn." + juce::String (i) + ".";
            settings.setValue (prefix + "paramId", "p" + juce::String (i));
            settings.setValue (prefix + "channel", 0);
            settings.setValue (prefix + "cc", i % 128);
        }
    }

    MidiLearnManager learn;
    learn.beginLearn ("earlier", nullptr);
    learn.handleCC (1, 1, 1);

    SettingsFile settings (path, 200);
    learn.loadFromProperties (settings);
    EXPECT_EQ ((int) learn.getMappings().size(), MidiLearnManager::maxMappings);
    EXPECT_FALSE (learn.isMapped ("earlier"));
    // Reading stops at the limit, which keeps p0 to p511. Had it gone on and evicted the oldest,
    // p512 would be bound.
    EXPECT_FALSE (learn.isMapped ("p512"));

    // An empty or missing list loads as no bindings.
    SettingsFile empty (settingsPath(), 200);
    // The manager still holds 512 bindings here, so an empty result shows that loading clears them
    // even when there is nothing to put in their place.
    learn.loadFromProperties (empty);
    EXPECT_TRUE (learn.getMappings().empty());
}
