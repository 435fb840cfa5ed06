/*
 * Drives mix actions through apply on small songs and compares the resulting settings with
 * expected text. The first test walks a table: each row gets a fresh one-track song, one action
 * runs on it, and describeMix turns the effect that action names into a string to compare. The
 * second test checks which track an action reaches when it names none, after another track has
 * been selected.
 */
#include "ai/ApplierTestSupport.h"

using namespace ApplierTestSupport;

namespace
{
    // Rounds to two decimals, so the table compares rounded values: a Q of 0.707 and one of 0.71
    // both print as 0.71.
    juce::String n (float value)   { return juce::String (value, 2); }

    // Prints the on/off state, then the low, mid and high bands, each as frequency/gain/Q. The
    // expected strings in the table depend on this exact order and spacing.
    juce::String describeEq (const TrackEQParams& eq)
    {
        // The juce::String wrapper is needed because both literals are char pointers, which cannot
        // be joined with +.
        return juce::String (eq.eqEnabled ? "on" : "off") + " " + n (eq.lowFreq) + "/" + n (eq.lowGainDb) + "/" + n (eq.lowQ)
             + " " + n (eq.midFreq) + "/" + n (eq.midGainDb) + "/" + n (eq.midQ) + " " + n (eq.highFreq) + "/" + n (eq.highGainDb)
             + "/" + n (eq.highQ);
    }

    // Order: state, threshold, ratio, attack, release, makeup gain. Track and master compressors
    // share it, so their rows read alike.
    juce::String describeComp (const TrackCompParams& c)
    {
        return juce::String (c.enabled ? "on" : "off") + " " + n (c.thresholdDb) + " " + n (c.ratio) + " " + n (c.attackMs) + " "
             + n (c.releaseMs) + " " + n (c.makeupGainDb);
    }

    // Shows just the effect the action belongs to, so a change that spills into another effect
    // does not show up in this text.
    juce::String describeMix (const MusicProject& p, const juce::String& action)
    {
        // Bound before the action is looked at, so the project needs at least one track even for
        // master actions.
        const auto& t = p.tracks[0];
        if (action == "SET_TRACK_EQ")           return describeEq (t.eq);
        if (action == "SET_MASTER_EQ")          return describeEq (p.masterEq);
        if (action == "SET_TRACK_COMPRESSOR")   return describeComp (t.comp);
        if (action == "SET_MASTER_COMPRESSOR")  return describeComp (p.masterComp);
        // The brackets keep an empty preset visible as [] at the end of the text.
        if (action == "SET_TRACK_REVERB")
            return juce::String (t.reverb.enabled ? "on" : "off") + " " + n (t.reverb.roomSize) + " " + n (t.reverb.damping) + " "
                 + n (t.reverb.width) + " " + n (t.reverb.mix) + " [" + t.reverb.preset + "]";
        if (action == "SET_TRACK_DELAY")
            return juce::String (t.delay.enabled ? "on" : "off") + " " + n (t.delay.timeMs) + " " + n (t.delay.feedback) + " "
                 + n (t.delay.mix) + " [" + t.delay.preset + "]";
        if (action == "SET_MASTER_LIMITER")
            return juce::String (p.masterLimiter.enabled ? "on" : "off") + " " + n (p.masterLimiter.ceilingDbtp) + " " + n (p.masterLimiter.targetLufs);
        if (action == "SET_MASTER_STEREO")
            return juce::String (p.masterStereo.enabled ? "on" : "off") + " " + n (p.masterStereo.widthPercent) + " " + n (p.masterStereo.monoBelowHz);
        if (action == "SET_MASTER_SATURATION")
            return juce::String (p.masterSaturation.enabled ? "on" : "off") + " " + p.masterSaturation.type + " "
                 + n (p.masterSaturation.drive) + " " + n (p.masterSaturation.mixPercent);
        // Every action name not matched above ends here. A new action added to the table without
        // its own branch would be compared with the master volume.
        return n (p.masterVolume);
    }
}

// Explicit numbers override the preset and are then clamped: "telephone" with highFreq 99999,
// midGainDb -40 and lowFreq 1 ends at 18000, -18 and 20, while its low gain of -12 stays. For EQ a
// known preset outweighs "enabled": "vocal" with false ends on, "flat" with true ends off. The
// limiter differs, as "spotify" with false ends off. Limits also depend on the target: a makeup
// gain of -20 stops at -12 on a track but at -6 on the master.
TEST (SuggestionApplierMixActions, PresetsThenExplicitKeysWithinTheirRanges)
{
    struct Case
    {
        const char* action;
        const char* details;
        // The exact text describeMix must return after the action has run.
        const char* state;
    };

    // Every effect starts at the song's defaults: EQ off 100/0/0.71 1000/0/0.71 8000/0/0.71,
    // compressor off -24 4 10 100 0, reverb off 0.5 0.5 1 0.3, delay off 250 0.35 0.3.
    const Case cases[] = {
        { "SET_TRACK_EQ", R"({"enabled": false, "preset": "vocal"})", "on 120.00/-3.00/0.70 3000.00/2.50/1.00 10000.00/3.00/0.70" },
        { "SET_TRACK_EQ", R"({"preset": "off", "lowGainDb": 4})", "off 100.00/4.00/0.71 1000.00/0.00/0.71 8000.00/0.00/0.71" },
        { "SET_TRACK_EQ", R"({"preset": "Bright"})", "on 100.00/0.00/0.71 2000.00/1.00/0.71 10000.00/5.00/0.71" },
        { "SET_TRACK_EQ", R"({"preset": "telephone", "highFreq": 99999, "midGainDb": -40, "lowFreq": 1})", "on 20.00/-12.00/0.50 1500.00/-18.00/0.50 18000.00/-10.00/0.50" },
        { "SET_TRACK_EQ", R"({"preset": "unknown", "enabled": true})", "on 100.00/0.00/0.71 1000.00/0.00/0.71 8000.00/0.00/0.71" },
        { "SET_TRACK_EQ", "", "off 100.00/0.00/0.71 1000.00/0.00/0.71 8000.00/0.00/0.71" },
        { "SET_MASTER_EQ", R"({"preset": "master_warm"})", "on 150.00/1.50/0.71 2000.00/-0.50/0.71 8000.00/-1.00/0.71" },
        { "SET_MASTER_EQ", R"({"enabled": true, "preset": "flat", "midFreq": 100})", "off 100.00/0.00/0.71 200.00/0.00/0.71 8000.00/0.00/0.71" },
        { "SET_TRACK_COMPRESSOR", R"({"threshold": -10, "thresholdDb": -20, "makeupGainDb": -20})", "off -20.00 4.00 10.00 100.00 -12.00" },
        { "SET_TRACK_COMPRESSOR", R"({"preset": "snare_punch", "ratio": "fast"})", "on -16.00 1.00 10.00 30.00 4.00" },
        { "SET_TRACK_COMPRESSOR", R"({"enabled": true, "preset": "none", "attackMs": 0, "releaseMs": 9000})", "off -24.00 4.00 0.10 2000.00 0.00" },
        { "SET_MASTER_COMPRESSOR", R"({"makeupGainDb": -20, "threshold": -50})", "off -24.00 4.00 10.00 100.00 -6.00" },
        { "SET_MASTER_COMPRESSOR", R"({"preset": "gentle"})", "on -10.00 1.50 30.00 200.00 0.50" },
        { "SET_MASTER_COMPRESSOR", R"({"preset": "vocal"})", "off -24.00 4.00 10.00 100.00 0.00" },
        { "SET_TRACK_REVERB", R"({"preset": "Hall"})", "on 0.70 0.40 1.00 0.30 [hall]" },
        { "SET_TRACK_REVERB", R"({"preset": "plate", "mix": 2, "damping": -1})", "on 0.50 0.00 1.00 1.00 [plate]" },
        { "SET_TRACK_REVERB", R"({"enabled": true, "preset": "off"})", "off 0.50 0.50 1.00 0.30 []" },
        { "SET_TRACK_DELAY", R"({"timeMs": 0})", "off 1.00 0.35 0.30 []" },
        { "SET_TRACK_DELAY", R"({"preset": "pingpong", "feedback": 1})", "on 375.00 0.95 0.30 [pingpong]" },
        { "SET_MASTER_LIMITER", R"({"preset": "spotify", "enabled": false})", "off -1.00 -14.00" },
        { "SET_MASTER_LIMITER", R"({"preset": "cd", "ceilingDbtp": -9, "targetLufs": 0})", "on -3.00 -6.00" },
        { "SET_MASTER_STEREO", R"({"enabled": true, "monoBelowHz": 500, "widthPercent": -5})", "on 0.00 300.00" },
        { "SET_MASTER_SATURATION", R"({"type": "Tape", "drive": 150, "mixPercent": 25})", "off tape 100.00 25.00" },
        { "SET_MASTER_SATURATION", R"({"type": "fuzz", "enabled": true})", "on tape 0.00 50.00" },
        { "SET_MASTER_SATURATION", R"({"type": " Hard_Clip "})", "off hard_clip 0.00 50.00" },
        { "SET_MASTER_VOLUME", R"({"volume": 1.5})", "1.00" },
        { "SET_MASTER_VOLUME", R"({"volume": "nan"})", "0.00" },
    };

    for (const auto& c : cases)
    {
        // Names the action and its details in a failure message, since all rows share the same
        // expectation line.
        SCOPED_TRACE (juce::String (c.action) + " " + c.details);
        // Built anew for each row, so every action starts from the defaults and the order of rows
        // does not matter.
        auto project = song ({ track ("a", "A", "melody") });
        // The track id is passed for master actions too; their rows then read the project's master
        // settings.
        apply (project, { action (c.action, c.details, "a") });
        EXPECT_EQ (describeMix (project, c.action), c.state);
        expectValidSong (project);
    }
}

TEST (SuggestionApplierMixActions, ReverbAndDelayTakeTheCurrentTrackOthersDoNot)
{
    // The note counts must differ: A has one note and B has two, so the fallback to the track with
    // the fewest notes picks A while the selection picks B. Giving A more notes than B would send
    // both effects to the same track.
    auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920, { note (60, 0) }) }), track ("b", "B", "melody", { clip ("d", 0, 1920, { note (60, 0), note (61, 0) }) }) });
    // SELECT_TRACK has to come first, and the two effect actions name no track, which leaves the
    // choice to the applier.
    apply (project, { action ("SELECT_TRACK", "", "b"), action ("SET_TRACK_REVERB", R"({"preset": "room"})"),
                      action ("SET_TRACK_EQ", R"({"preset": "piano"})") });

    EXPECT_TRUE (project.tracks[1].reverb.enabled);    // carried: the selected track
    EXPECT_FALSE (project.tracks[0].reverb.enabled);
    EXPECT_TRUE (project.tracks[0].eq.eqEnabled);      // not carried: the track with the fewest notes
    EXPECT_FALSE (project.tracks[1].eq.eqEnabled);
}
