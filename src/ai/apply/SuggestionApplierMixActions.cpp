/*
 * Applies a suggestion's equaliser, compressor, reverb, delay and master settings to the song.
 * Each handler finds its target, a track through resolveTrack or a master member of the project,
 * and changes nothing when there is no target or the details are not an object. Values are then
 * laid over one another: a named preset, where the handler knows some, writes a group of them, and
 * explicit keys, clamped to a range, overwrite single ones. Absent keys leave what the song holds.
 * A preset overrules "enabled" for equaliser, compressor, reverb and delay, but for the limiter
 * "enabled" overrules the preset.
 */
#include "ai/apply/SuggestionApplier.h"

#include "ai/apply/SuggestionApplierDetail.h"

#include <algorithm>

using namespace SuggestionApplierDetail;

namespace
{
    // Rows are filled by position, so the order of the fields must match the tables. A preset is
    // copied without clamping, so a new row has to keep within the ranges applyEq sets for the
    // explicit keys, such as 20 to 800 for the low frequency.
    struct EqPreset
    {
        const char* name;
        float lowFreq, lowGain, midFreq, midGain, highFreq, highGain;
        // applyEq looks at lowQ alone to decide for all three, so a row gives either three
        // positive values or kKeepQ three times.
        float lowQ, midQ, highQ;   // negative: the Q values stay
    };

    constexpr float kKeepQ = -1.0f;

    const EqPreset kTrackEqPresets[] = {
        { "vocal", 120, -3, 3000, 2.5f, 10000, 3, 0.7f, 1, 0.7f },
        { "vocal_warm", 200, 1.5f, 3500, -1.5f, 12000, 1, 0.7f, 1.2f, 0.7f },
        { "vocal_bright", 250, -4, 4000, 3, 12000, 4, 0.7f, 1, 0.7f },
        { "bass", 80, 4, 350, -3, 2500, 1.5f, 0.7f, 1, 0.8f },
        { "bass_sub", 60, 6, 400, -4, 5000, -6, 0.7f, 0.8f, 0.7f },
        { "drums", 80, 3, 400, -3, 8000, 2.5f, 0.7f, 0.8f, 0.7f },
        { "kick", 60, 5, 300, -4, 4000, 3, 0.8f, 1.2f, 1 },
        { "snare", 200, 2, 800, -2, 5000, 3, 0.7f, 1.5f, 0.8f },
        { "hihat", 300, -8, 5000, -2, 10000, 2, 0.7f, 1, 0.7f },
        { "guitar_acoustic", 100, -3, 2500, 1.5f, 7000, 2.5f, 0.7f, 1, 0.7f },
        { "guitar_electric", 150, -2, 2000, 2, 6000, -1, 0.7f, 0.8f, 0.7f },
        { "piano", 200, -2, 1000, -1.5f, 5000, 1.5f, 0.7f, 1, 0.7f },
        { "synth", 150, 1, 3000, -2, 10000, 2, 0.7f, 1, 0.7f },
        { "bright", 100, 0, 2000, 1, 10000, 5, kKeepQ, kKeepQ, kKeepQ },
        { "warm", 150, 3, 2000, -1, 8000, -2, kKeepQ, kKeepQ, kKeepQ },
        { "telephone", 300, -12, 1500, 6, 4000, -10, 0.5f, 0.5f, 0.5f },
    };

    // The master has its own names: "vocal" finds nothing here, and "master_warm" finds nothing
    // for a track.
    const EqPreset kMasterEqPresets[] = {
        { "master_bright", 100, 0, 3000, 0.5f, 10000, 2, kKeepQ, kKeepQ, kKeepQ },
        { "master_warm", 150, 1.5f, 2000, -0.5f, 8000, -1, kKeepQ, kKeepQ, kKeepQ },
        { "master_loudness", 80, 3, 1500, -1, 10000, 2, kKeepQ, kKeepQ, kKeepQ },
        { "master_mid_scoop", 100, 1, 1000, -2, 8000, 1, kKeepQ, kKeepQ, kKeepQ },
    };

    // Threshold and make-up gain are in dB, attack and release in milliseconds, like the fields
    // that applyCompressor copies them to.
    struct CompPreset
    {
        const char* name;
        float threshold, ratio, attack, release, makeup;
    };

    const CompPreset kTrackCompPresets[] = {
        { "vocal", -24, 3, 10, 120, 2 },
        { "vocal_gentle", -20, 2, 15, 150, 1.5f },
        { "vocal_aggressive", -30, 6, 1, 80, 5 },
        { "vocal_broadcast", -18, 4, 5, 100, 3 },
        { "drums", -18, 4, 10, 80, 3 },
        { "drum_bus", -18, 4, 10, 80, 3 },
        { "kick", -20, 4, 3, 50, 3 },
        { "snare", -18, 5, 1, 40, 4 },
        { "snare_punch", -16, 6, 10, 30, 4 },
        { "hihat", -15, 3, 15, 100, 2 },
        { "overhead", -15, 3, 15, 100, 2 },
        { "bass", -20, 4, 5, 60, 3 },
        { "bass_smooth", -24, 3, 10, 120, 2 },
        { "bass_punchy", -18, 6, 1, 40, 4 },
        { "guitar_acoustic", -22, 3, 12, 150, 2 },
        { "guitar_electric", -18, 4, 5, 80, 3 },
        { "guitar_clean", -20, 2.5f, 15, 120, 2 },
        { "piano", -22, 2.5f, 15, 150, 2 },
        { "synth", -16, 3.5f, 5, 60, 2.5f },
        { "synth_pad", -20, 2, 20, 200, 1.5f },
        { "master", -6, 2, 30, 200, 0 },
        { "bus_glue", -12, 2, 20, 150, 1 },
        { "parallel", -30, 10, 1, 30, 6 },
        { "limiter", -3, 20, 0.5f, 50, 0 },
    };

    // "master" and "bus_glue" also stand in the track table with the same numbers; changing a row
    // here does not change the one there.
    const CompPreset kMasterCompPresets[] = {
        { "master", -6, 2, 30, 200, 0 },
        { "bus_glue", -12, 2, 20, 150, 1 },
        { "gentle", -10, 1.5f, 30, 200, 0.5f },
        { "moderate", -14, 2.5f, 15, 120, 2 },
        { "aggressive", -20, 4, 5, 80, 4 },
    };

    // Taking the array by reference lets the compiler deduce its size, so one function serves
    // tables of different row types. The result points into the table, or is null for an unknown
    // name; the empty name of details without a "preset" matches no row.
    template <typename Preset, size_t size>
    const Preset* findPreset (const Preset (&presets)[size], const juce::String& name)
    {
        for (const auto& preset : presets)
            if (name == preset.name)
                return &preset;
        return nullptr;
    }

    // Lower case is what the tables are written in, and they are compared exactly: "Vocal" finds
    // "vocal", but a row spelled with a capital would never be found.
    juce::String presetName (const juce::var& details)
    {
        return getStringProp (details, "preset").toLowerCase();
    }

    // Sets a value from a key when the key is there, clamped into the song's range for it.
    void setFromKey (float& value, const juce::var& details, const char* key, float low, float high)
    {
        // A key that is there counts even when its value is not a number: it reads as 0 and is
        // then clamped. With the range 1 to 20, "ratio": "high" gives 1 and "ratio": 50 gives 20.
        if (has (details, key))
            value = juce::jlimit (low, high, getFloat (details, key));
    }

    // Works in three layers: "enabled", then the preset, then single keys. For a track, {
    // "preset": "vocal", "lowGainDb": -30 } first takes the whole vocal row with its low gain of
    // -3, then lowers that gain to the limit of -18, and leaves the equaliser switched on.
    void applyEq (TrackEQParams& eq, const juce::var& details, const EqPreset* presets, size_t numPresets,
                  std::initializer_list<const char*> switchOffNames)
    {
        if (has (details, "enabled"))
            eq.eqEnabled = getBool (details, "enabled");

        const auto name = presetName (details);
        if (std::any_of (switchOffNames.begin(), switchOffNames.end(), [&name] (const char* off) { return name == off; }))
        {
            // Frequencies and Q values stay; only the gains go to zero. Gain keys in the same
            // details are still stored below, so "flat" with "lowGainDb": 3 ends with 3 dB in the
            // low band of an equaliser that is switched off.
            eq.lowGainDb = eq.midGainDb = eq.highGainDb = 0.0f;
            eq.eqEnabled = false;
        }
        else
        {
            for (size_t i = 0; i < numPresets; ++i)
            {
                const auto& preset = presets[i];
                if (name != preset.name)
                    continue;

                // A known preset switches the equaliser on, even when the same details said
                // "enabled": false. An unknown name never gets here and leaves the switch alone.
                eq.eqEnabled = true;
                eq.lowFreq = preset.lowFreq;
                eq.lowGainDb = preset.lowGain;
                eq.midFreq = preset.midFreq;
                eq.midGainDb = preset.midGain;
                eq.highFreq = preset.highFreq;
                eq.highGainDb = preset.highGain;
                if (preset.lowQ > 0.0f)
                {
                    eq.lowQ = preset.lowQ;
                    eq.midQ = preset.midQ;
                    eq.highQ = preset.highQ;
                }
            }
        }

        setFromKey (eq.lowGainDb, details, "lowGainDb", -18.0f, 18.0f);
        setFromKey (eq.midGainDb, details, "midGainDb", -18.0f, 18.0f);
        setFromKey (eq.highGainDb, details, "highGainDb", -18.0f, 18.0f);
        setFromKey (eq.lowFreq, details, "lowFreq", 20.0f, 800.0f);
        setFromKey (eq.midFreq, details, "midFreq", 200.0f, 5000.0f);
        setFromKey (eq.highFreq, details, "highFreq", 2000.0f, 18000.0f);
    }

    // A null preset means that no row was found, and then only the explicit keys change anything.
    // thresholdKeys and makeupFloor carry the differences between a track and the master, so that
    // both share the same steps.
    void applyCompressor (TrackCompParams& comp, const juce::var& details, const CompPreset* preset, bool switchOff,
                          std::initializer_list<const char*> thresholdKeys, float makeupFloor)
    {
        if (has (details, "enabled"))
            comp.enabled = getBool (details, "enabled");

        if (switchOff)
        {
            // Threshold, ratio, times and make-up gain are kept, so that switching the compressor
            // on again later finds them as they were.
            comp.enabled = false;
        }
        else if (preset != nullptr)
        {
            comp.enabled = true;
            comp.thresholdDb = preset->threshold;
            comp.ratio = preset->ratio;
            comp.attackMs = preset->attack;
            comp.releaseMs = preset->release;
            comp.makeupGainDb = preset->makeup;
        }

        // The keys are read in the order given, so the last one present wins: on a track,
        // "threshold": -30 with "thresholdDb": -20 gives -20.
        for (auto* key : thresholdKeys)
            setFromKey (comp.thresholdDb, details, key, -60.0f, 0.0f);
        setFromKey (comp.ratio, details, "ratio", 1.0f, 20.0f);
        setFromKey (comp.attackMs, details, "attackMs", 0.1f, 200.0f);
        setFromKey (comp.releaseMs, details, "releaseMs", 10.0f, 2000.0f);
        setFromKey (comp.makeupGainDb, details, "makeupGainDb", makeupFloor, 24.0f);
    }
}

void SuggestionApplier::applySetTrackEQ (MusicProject& project, const AISuggestion& suggestion)
{
    // Even when the suggestion names no track that exists, resolveTrack falls back to the track of
    // notes with the fewest notes. Null is left for a song that has no such track.
    auto* track = resolveTrack (project, suggestion, false);
    if (track != nullptr && suggestion.details.isObject())
        applyEq (track->eq, suggestion.details, kTrackEqPresets, std::size (kTrackEqPresets), { "flat", "reset", "off" });
}

void SuggestionApplier::applySetMasterEQ (MusicProject& project, const AISuggestion& suggestion)
{
    // The names that switch off differ from a track's: "off" and "reset" are neither listed here
    // nor in the master table, so they change nothing.
    if (suggestion.details.isObject())
        applyEq (project.masterEq, suggestion.details, kMasterEqPresets, std::size (kMasterEqPresets), { "master_flat", "flat" });
}

void SuggestionApplier::applySetTrackCompressor (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    const auto& details = suggestion.details;
    if (track == nullptr || ! details.isObject())
        return;

    // One name serves both the table look-up and the test for switching off. "off" and "none" are
    // not rows of the table, so a name never asks for both.
    const auto name = presetName (details);
    applyCompressor (track->comp, details, findPreset (kTrackCompPresets, name), name == "off" || name == "none",
                     { "threshold", "thresholdDb" }, -12.0f);
}

void SuggestionApplier::applySetMasterCompressor (MusicProject& project, const AISuggestion& suggestion)
{
    const auto& details = suggestion.details;
    if (! details.isObject())
        return;

    // The master reads only "thresholdDb", and its make-up gain goes down to -6 dB only.
    const auto name = presetName (details);
    applyCompressor (project.masterComp, details, findPreset (kMasterCompPresets, name), name == "off",
                     { "thresholdDb" }, -6.0f);
}

// Follows the same layers as applyEq. { "preset": "hall", "mix": 0.5 } gives room size 0.7,
// damping 0.4, width 1 and mix 0.5, with the reverb switched on.
void SuggestionApplier::applySetTrackReverb (MusicProject& project, const AISuggestion& suggestion)
{
    struct ReverbPreset
    {
        const char* name;
        float roomSize, damping, width, mix;
    };
    static const ReverbPreset kPresets[] = {
        { "room", 0.3f, 0.5f, 0.8f, 0.25f },
        { "hall", 0.7f, 0.4f, 1.0f, 0.3f },
        { "plate", 0.5f, 0.7f, 1.0f, 0.25f },
        { "chamber", 0.4f, 0.6f, 0.9f, 0.2f },
        { "cathedral", 0.9f, 0.3f, 1.0f, 0.35f },
        { "ambient", 0.8f, 0.2f, 1.0f, 0.4f },
    };

    auto* track = resolveTrack (project, suggestion, false);
    const auto& details = suggestion.details;
    if (track == nullptr || ! details.isObject())
        return;

    auto& reverb = track->reverb;
    if (has (details, "enabled"))
        reverb.enabled = getBool (details, "enabled");

    const auto name = presetName (details);
    if (name == "off")
    {
        reverb.enabled = false;
        // Only the name and the switch are reset. Room size, damping, width and mix stay, so a
        // later "enabled": true switches the same values on again.
        reverb.preset.clear();
    }
    else if (const auto* preset = findPreset (kPresets, name))
    {
        reverb.enabled = true;
        reverb.roomSize = preset->roomSize;
        reverb.damping = preset->damping;
        reverb.width = preset->width;
        reverb.mix = preset->mix;
        // The name is kept in lower case, as presetName returns it, and it stays even when the
        // keys below then change single values.
        reverb.preset = name;
    }

    // std::pair deduces const char* from each key whatever its length, so all four pairs have one
    // type and can form the list the loop needs. The pointers let the loop write straight into the
    // track's reverb.
    for (auto [key, value] : { std::pair { "roomSize", &reverb.roomSize }, std::pair { "damping", &reverb.damping },
                               std::pair { "width", &reverb.width }, std::pair { "mix", &reverb.mix } })
        setFromKey (*value, details, key, 0.0f, 1.0f);
}

void SuggestionApplier::applySetTrackDelay (MusicProject& project, const AISuggestion& suggestion)
{
    struct DelayPreset
    {
        const char* name;
        float timeMs, feedback, mix;
    };
    static const DelayPreset kPresets[] = {
        { "short", 100, 0.2f, 0.25f },
        { "medium", 250, 0.35f, 0.3f },
        { "long", 500, 0.45f, 0.25f },
        { "pingpong", 375, 0.4f, 0.3f },
        { "slapback", 80, 0.1f, 0.35f },
    };

    auto* track = resolveTrack (project, suggestion, false);
    const auto& details = suggestion.details;
    if (track == nullptr || ! details.isObject())
        return;

    auto& delay = track->delay;
    if (has (details, "enabled"))
        delay.enabled = getBool (details, "enabled");

    const auto name = presetName (details);
    if (name == "off")
    {
        delay.enabled = false;
        delay.preset.clear();
    }
    else if (const auto* preset = findPreset (kPresets, name))
    {
        delay.enabled = true;
        delay.timeMs = preset->timeMs;
        delay.feedback = preset->feedback;
        delay.mix = preset->mix;
        delay.preset = name;
    }

    setFromKey (delay.timeMs, details, "timeMs", 1.0f, 2000.0f);
    // The limit lies below 1 so that each repeat is quieter than the one before; at 1 or more the
    // echoes would not die away.
    setFromKey (delay.feedback, details, "feedback", 0.0f, 0.95f);
    setFromKey (delay.mix, details, "mix", 0.0f, 1.0f);
}

void SuggestionApplier::applySetMasterLimiter (MusicProject& project, const AISuggestion& suggestion)
{
    struct LimiterPreset
    {
        const char* name;
        float ceiling, target;
    };
    // These rows are not clamped either, but they fit the ranges used below: the -24 of
    // "broadcast" is exactly the lowest target allowed.
    static const LimiterPreset kPresets[] = {
        { "spotify", -1, -14 }, { "youtube", -1, -14 }, { "apple_music", -1, -16 }, { "apple", -1, -16 },
        { "cd", -0.3f, -9 }, { "broadcast", -1, -24 },
    };

    const auto& details = suggestion.details;
    if (! details.isObject())
        return;

    // Here the preset comes first, so an explicit "enabled" wins over it.
    auto& limiter = project.masterLimiter;
    const auto name = presetName (details);
    if (name == "off")
    {
        limiter.enabled = false;
    }
    else if (const auto* preset = findPreset (kPresets, name))
    {
        limiter.enabled = true;
        limiter.ceilingDbtp = preset->ceiling;
        limiter.targetLufs = preset->target;
    }

    // { "preset": "cd", "enabled": false } stores the ceiling -0.3 and the target -9 but leaves
    // the limiter off; the same order of wishes for a reverb would end with it on.
    if (has (details, "enabled"))
        limiter.enabled = getBool (details, "enabled");
    setFromKey (limiter.ceilingDbtp, details, "ceilingDbtp", -3.0f, 0.0f);
    setFromKey (limiter.targetLufs, details, "targetLufs", -24.0f, -6.0f);
}

void SuggestionApplier::applySetMasterStereo (MusicProject& project, const AISuggestion& suggestion)
{
    const auto& details = suggestion.details;
    if (! details.isObject())
        return;

    auto& stereo = project.masterStereo;
    if (has (details, "enabled"))
        stereo.enabled = getBool (details, "enabled");
    // There are no presets here, and a width or frequency alone does not switch the stage on: that
    // takes "enabled".
    setFromKey (stereo.widthPercent, details, "widthPercent", 0.0f, 200.0f);
    setFromKey (stereo.monoBelowHz, details, "monoBelowHz", 0.0f, 300.0f);
}

void SuggestionApplier::applySetMasterSaturation (MusicProject& project, const AISuggestion& suggestion)
{
    const auto& details = suggestion.details;
    if (! details.isObject())
        return;

    auto& saturation = project.masterSaturation;
    if (has (details, "enabled"))
        saturation.enabled = getBool (details, "enabled");
    setFromKey (saturation.drive, details, "drive", 0.0f, 100.0f);
    setFromKey (saturation.mixPercent, details, "mixPercent", 0.0f, 100.0f);

    // The type is stored as text, so only the three known words get through; with any other word,
    // or none, the song keeps its present type.
    const auto type = getStringProp (details, "type").toLowerCase();
    if (type == "tape" || type == "tube" || type == "hard_clip")
        saturation.type = type;
}

void SuggestionApplier::applySetMasterVolume (MusicProject& project, const AISuggestion& suggestion)
{
    // The scale ends at 1, so a volume meant as a percentage, such as 80, becomes 1.
    if (suggestion.details.isObject())
        setFromKey (project.masterVolume, suggestion.details, "volume", 0.0f, 1.0f);
}
