/*
 * Applies the suggestions that set tempo, metre and key, and those that add, delete, clear,
 * change, mute or rename tracks. Handlers work directly on project.tracks through pointers into
 * that vector, which hold only until a track is added or removed. Deleting and clearing resolve
 * their track strictly, while the milder edits accept resolveTrack's fallback. For a new or
 * updated track the sound is built in layers, from library or template through kind and preset to
 * plug-in fields; the role's defaults come after them, and a name that depends on the result comes
 * last.
 */
#include "ai/apply/SuggestionApplier.h"

#include "ai/apply/EditTargets.h"
#include "app/foundation/BoundedText.h"
#include "ai/parsing/ReplyParsing.h"
#include "ai/apply/SuggestionApplierDetail.h"
#include "model/TrackKind.h"
#include "model/TrackSolo.h"

#include <set>
#include <unordered_set>

using namespace SuggestionApplierDetail;

namespace
{
    // The instrument kind a details object asks for, or empty: "instrumentKind", else "kind", with
    // the aliases models use; only kinds the song knows are accepted.
    juce::String requestedKind (const juce::var& details)
    {
        // "kind" is read only when "instrumentKind" is empty, not when it is unknown:
        // "instrumentKind": "sampler" with "kind": "vst3" gives an empty result. An empty result
        // tells the callers to keep the kind they have.
        auto kind = getStringProp (details, "instrumentKind").toLowerCase();
        if (kind.isEmpty())
            kind = getStringProp (details, "kind").toLowerCase();

        if (kind == "builtin" || kind == "builtin-synth" || kind == "synth")
            kind = "builtin_synth";
        else if (kind == "vst2")
            kind = "vst";

        return (kind == "builtin_synth" || kind == "vst3" || kind == "vst") ? kind : juce::String();
    }

    // "pluginId" (which makes a built-in track a plug-in track), "pluginProgramName" or
    // "programName", and "pluginProgramIndex" or "programIndex" (-1 for none, at most 16383).
    void readPluginFields (const juce::var& details, MusicInstrument& instrument)
    {
        // Callers set the kind first, because the plug-in has the last word on it: "kind": "synth"
        // together with a plug-in id ends as "vst3", while a kind of "vst" stays.
        if (const auto pluginId = getStringProp (details, "pluginId"); pluginId.isNotEmpty())
        {
            instrument.pluginId = BoundedText::path (pluginId);
            if (instrument.kind == "builtin_synth")
                instrument.kind = "vst3";
        }

        auto programName = getStringProp (details, "pluginProgramName");
        if (programName.isEmpty())
            programName = getStringProp (details, "programName");
        if (programName.isNotEmpty())
            instrument.pluginProgramName = BoundedText::name (programName);

        // The first key present settles the matter, whatever its value. Text that is not a number
        // reads as 0, so it selects program 0 and not "none".
        for (auto* key : { "pluginProgramIndex", "programIndex" })
        {
            if (has (details, key))
            {
                const auto index = getInt (details, key);
                instrument.pluginProgramIndex = MusicInstrument::kPluginProgramIndexRange.clamp (index);
                return;
            }
        }
    }

    // Volume, pan, "mute" then "muted" (the later wins), and solo, each when given.
    void readMixState (const juce::var& details, MusicTrack& track)
    {
        // A volume that is not a number reads as 0 and so silences the track; only a missing key
        // leaves the volume alone.
        if (has (details, "volume"))
            track.volume = juce::jlimit (0.0f, 1.0f, getFloat (details, "volume"));
        if (has (details, "pan"))
            track.pan = MusicTrack::kPanRange.clamp (getFloat (details, "pan"));
        for (auto* key : { "mute", "muted" })
            if (has (details, key))
                track.muted = getBool (details, key);
        if (has (details, "solo"))
            track.solo = getBool (details, "solo");
    }

    // An existing preset name stays. The saved plug-in state is not touched here: applyUpdateTrack
    // drops it afterwards, when it sees that the plug-in id has changed.
    void useBuiltinSynth (MusicInstrument& instrument)
    {
        instrument.kind = "builtin_synth";
        instrument.pluginId.clear();
        instrument.pluginProgramName.clear();
        instrument.pluginProgramIndex = -1;
        if (instrument.preset.isEmpty())
            instrument.preset = "Built-in Synth";
    }

    // A template's sound: kind, preset, plug-in and program, and the General MIDI program of a
    // built-in one. Channel, banks and state stay.
    void takeTemplateSound (const InstrumentTemplate& sound, MusicInstrument& instrument)
    {
        const auto fromTemplate = sound.toMusicInstrument();
        // The song needs a kind, so a template without one counts as built-in. The preset, in
        // contrast, is taken even when it is empty.
        instrument.kind = fromTemplate.kind.isNotEmpty() ? fromTemplate.kind : juce::String ("builtin_synth");
        instrument.preset = fromTemplate.preset;
        instrument.pluginId = fromTemplate.pluginId;
        instrument.pluginProgramName = fromTemplate.pluginProgramName;
        instrument.pluginProgramIndex = MusicInstrument::kPluginProgramIndexRange.clamp (fromTemplate.pluginProgramIndex);
        // A negative program means that the template has none, and the track then keeps its own.
        if (fromTemplate.gmProgram >= 0)
            instrument.gmProgram = fromTemplate.gmProgram;
    }

    // The wanted name, or "<name> 2", "<name> 3", ...: the first that no track has, names compared
    // whole and ignoring case. The names in use go into a set once, so that adding many tracks of
    // one name costs one pass over the tracks and one look-up per candidate. Only names that begin
    // with the wanted name can equal a candidate.
    juce::String uniqueTrackName (const MusicProject& project, const juce::String& wanted)
    {
        // With tracks "Bass" and "bass 2", the wanted name "Bass" finds "bass" and "bass 2" taken
        // and becomes "Bass 3". The result keeps the wanted spelling; lower case serves only the
        // comparison.
        std::unordered_set<juce::String> taken;
        for (const auto& track : project.tracks)
            if (track.name.startsWithIgnoreCase (wanted))
                taken.insert (track.name.toLowerCase());

        const auto lowerWanted = wanted.toLowerCase();
        if (taken.count (lowerWanted) == 0)
            return wanted;

        // The loop needs no upper limit: the set is finite, so after at most one more candidate
        // than it has names, a free one turns up.
        for (int number = 2;; ++number)
            if (taken.count (lowerWanted + " " + juce::String (number)) == 0)
                return wanted + " " + juce::String (number);
    }
}

void SuggestionApplier::applySetTempo (MusicProject& project, const AISuggestion& suggestion)
{
    // The first key present decides alone. Even when its value is refused, the keys after it are
    // not tried.
    for (auto* key : { "bpm", "tempo", "tempoBpm", "value" })
    {
        if (! has (suggestion.details, key))
            continue;

        // A tempo below the song's range is refused rather than raised; one above it is capped.
        const auto bpm = getFloat (suggestion.details, key);
        if (bpm >= MusicProject::kTempoBpmRange.min)
            project.tempoBpm = MusicProject::kTempoBpmRange.clamp (bpm);
        return;
    }
}

void SuggestionApplier::applySetTimeSignature (MusicProject& project, const AISuggestion& suggestion)
{
    // The two halves are checked separately, so one can change without the other: in a 4/4 song, 3
    // over 5 gives 3/4, because 5 is no accepted denominator.
    const auto& details = suggestion.details;
    if (has (details, "numerator"))
        if (const auto numerator = getInt (details, "numerator"); numerator >= 1 && numerator <= 16)
            project.timeSigNumerator = numerator;

    if (has (details, "denominator"))
        if (const auto denominator = getInt (details, "denominator"); denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16)
            project.timeSigDenominator = denominator;
}

void SuggestionApplier::applySetKeyScale (MusicProject& project, const AISuggestion& suggestion)
{
    static const juce::StringArray kValidScales { "major", "minor", "dorian", "phrygian", "lydian", "mixolydian",
                                                  "aeolian", "locrian", "harmonic_minor", "melodic_minor", "pentatonic_major",
                                                  "pentatonic_minor", "blues", "chromatic", "whole_tone" };
    const auto& details = suggestion.details;

    // A number takes precedence over a key name and is clamped into range. "key" is looked at only
    // when "keyRootNote" is absent, and a name that yields a negative root leaves the song's key
    // as it is.
    if (has (details, "keyRootNote"))
        project.keyRootNote = MusicProject::kKeyRootNoteRange.clamp (getInt (details, "keyRootNote"));
    else if (has (details, "key"))
        if (const auto root = ReplyParsing::keyNameToRootNote (getStringProp (details, "key")); root >= 0)
            project.keyRootNote = root;

    // The scale must match the list letter for letter once in lower case: "Harmonic_Minor" is
    // accepted, but "harmonic minor" with a space is not, and the old scale stays.
    if (has (details, "scale"))
        if (const auto scale = getStringProp (details, "scale").toLowerCase(); kValidScales.contains (scale))
            project.scale = scale;
}

// Builds the track apart from the song and appends it as the last step. The defaults set first
// make a usable melody track even when the details are not an object or hold no known key.
void SuggestionApplier::applyAddTrack (MusicProject& project, const AISuggestion& suggestion)
{
    const auto& details = suggestion.details;

    MusicTrack track;
    track.id = newId();
    track.name = "Track " + juce::String (project.tracks.size() + 1);
    track.role = "melody";
    track.instrument.kind = "builtin_synth";
    track.instrument.preset = "Built-in Synth";
    track.instrument.midiChannel = 1;

    if (details.isObject())
    {
        if (const auto name = getStringProp (details, "name"); name.isNotEmpty())
            track.name = BoundedText::name (name);
        if (const auto role = getStringProp (details, "role").toLowerCase(); role.isNotEmpty())
            track.role = BoundedText::name (role);

        auto& instrument = track.instrument;
        // A library hit replaces the instrument, and "instrumentPreset" and the kind keys are then
        // not read, since they would overwrite parts of the saved sound. Plug-in fields, channel
        // and program given explicitly still apply on top.
        if (! takeInstrumentFromLibraries (details, instrument))
        {
            if (const auto preset = getStringProp (details, "instrumentPreset"); preset.isNotEmpty())
                instrument.preset = BoundedText::name (preset);
            if (const auto kind = requestedKind (details); kind.isNotEmpty())
                instrument.kind = kind;
        }

        readPluginFields (details, instrument);

        if (has (details, "volume"))
            track.volume = juce::jlimit (0.0f, 1.0f, getFloat (details, "volume"));
        if (has (details, "pan"))
            track.pan = MusicTrack::kPanRange.clamp (getFloat (details, "pan"));

        // A channel or program out of range is ignored here, so the default or the library's value
        // stays; applyUpdateTrack clamps the channel instead.
        if (const auto channel = getInt (details, "midiChannel"); has (details, "midiChannel") && MusicInstrument::kMidiChannelRange.contains (channel))
            instrument.midiChannel = channel;
        if (const auto program = getInt (details, "gmProgram"); has (details, "gmProgram") && program >= 0 && program <= MusicInstrument::kGmValueRange.highest)
            instrument.gmProgram = program;
    }

    // Runs after the explicit channel and program because it has to correct them: a melody track
    // asked onto channel 10 must leave it, and a drum track must get it.
    enforceRoleInstrumentDefaults (track);
    // The name is checked before the track joins the song; afterwards the track would find its own
    // name taken. The push_back may move the whole vector, so no pointer to a track may be kept
    // across it.
    track.name = uniqueTrackName (project, track.name);
    project.tracks.push_back (std::move (track));
}

// Tries the user's collections, then the templates, then recent plug-ins, and stops at the first
// hit. A reference that finds nothing falls through to the next source. False means that the
// instrument is unchanged and the caller has to read preset and kind itself.
bool SuggestionApplier::takeInstrumentFromLibraries (const juce::var& details, MusicInstrument& instrument) const
{
    // A collection entry, by id or by its label: the whole saved instrument, plug-in state included.
    if (const auto entryRef = getStringProp (details, "collectionEntryId"); entryRef.isNotEmpty() && libraries.trackPresetManager != nullptr)
    {
        for (const auto& collection : libraries.trackPresetManager->collections)
        {
            for (const auto& entry : collection.entries)
            {
                // Entries are tried in order, and an id must match exactly while a label may
                // differ in case. The whole instrument is copied, so the entry's MIDI channel
                // replaces the track's.
                if (entry.id == entryRef || entry.label.trim().equalsIgnoreCase (entryRef))
                {
                    instrument = entry.instrument;
                    return true;
                }
            }
        }
    }

    // A template: its sound; the track keeps its channel, programs and state.
    if (const auto name = getStringProp (details, "templateName"); name.isNotEmpty() && libraries.templateManager != nullptr)
    {
        if (const auto* found = libraries.templateManager->findByName (name))
        {
            takeTemplateSound (*found, instrument);
            return true;
        }
    }

    // A plug-in the user used recently under that preset name.
    if (const auto preset = getStringProp (details, "instrumentPreset"); preset.isNotEmpty())
    {
        for (const auto& recent : libraries.recentInstruments)
        {
            // Entries without a plug-in id are passed over, so a built-in sound of the same preset
            // name is not taken from here.
            if (recent.instrument.pluginId.isNotEmpty() && recent.instrument.preset.trim().equalsIgnoreCase (preset))
            {
                // The channel is set aside because the next assignment overwrites the whole
                // instrument; the channel belongs to this track and not to the recent sound.
                const auto channel = instrument.midiChannel;
                instrument = recent.instrument;
                instrument.midiChannel = channel;
                return true;
            }
        }
    }
    return false;
}

void SuggestionApplier::applyDeleteTrack (MusicProject& project, const AISuggestion& suggestion)
{
    // Strict resolution matters here: resolveTrack would fall back to some other track when the
    // name is unknown, and that one would be deleted. The index comes from the pointer's distance
    // to the start of the vector, and the pointer is no longer valid after the removal.
    if (const auto* track = resolveTrackStrict (project, suggestion))
        project.removeTrackAt ((int) (track - project.tracks.data()));
}

void SuggestionApplier::applyClearTrack (MusicProject& project, const AISuggestion& suggestion)
{
    // Strict for the same reason as deleting. The clips themselves stay, with their place and
    // length; only their notes go.
    if (auto* track = resolveTrackStrict (project, suggestion))
        for (auto& clip : track->clips)
            clip.notes.clear();
}

void SuggestionApplier::applyUpdateTrack (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    if (track == nullptr)
        return;

    auto& instrument = track->instrument;
    // Taken before anything changes, together with copies of the old preset, kind and plug-in id,
    // because the steps below overwrite the values that the later comparisons need.
    const auto recorded = TrackKind::isAudio (*track);
    const auto oldPreset = instrument.preset;
    const auto oldKind = instrument.kind;
    const auto oldPluginId = instrument.pluginId;
    const auto& details = suggestion.details;

    if (details.isObject())
    {
        if (const auto name = getStringProp (details, "name"); name.isNotEmpty())
            track->name = name;
        if (const auto role = getStringProp (details, "role").toLowerCase(); role.isNotEmpty())
            track->role = role;

        readMixState (details, *track);

        // Comes after readMixState, so that a "solo" key in the same details cannot undo it.
        if (getBool (details, "soloExclusive"))
            TrackSolo::soloExclusively (project.tracks, (int) (track - project.tracks.data()), true);

        // Comes before the template, kind and plug-in keys, which may build on it, whereas
        // "clearPlugin" comes after them and wins. With a "pluginId" in the same details,
        // "useBuiltinSynth" ends with that plug-in and "clearPlugin" ends without one.
        if (getBool (details, "useBuiltinSynth"))
            useBuiltinSynth (instrument);

        if (const auto name = getStringProp (details, "templateName"); name.isNotEmpty() && libraries.templateManager != nullptr)
        {
            if (const auto* found = libraries.templateManager->findByName (name))
                takeTemplateSound (*found, instrument);
        }

        if (const auto kind = requestedKind (details); kind.isNotEmpty())
            instrument.kind = kind;

        // "preset" is only the second choice, read when "instrumentPreset" is empty. Either one
        // replaces the name a template has just set, while the template's plug-in and program
        // stay.
        auto preset = getStringProp (details, "instrumentPreset");
        if (preset.isEmpty())
            preset = getStringProp (details, "preset");
        if (preset.isNotEmpty())
            instrument.preset = BoundedText::name (preset);

        readPluginFields (details, instrument);

        if (has (details, "midiChannel"))
            instrument.midiChannel = MusicInstrument::kMidiChannelRange.clamp (getInt (details, "midiChannel"));

        if (getBool (details, "clearPlugin"))
            useBuiltinSynth (instrument);
    }

    // A saved state belongs to the plug-in that wrote it: another plug-in must never be handed it.
    if (! instrument.pluginId.trim().equalsIgnoreCase (oldPluginId.trim()))
        instrument.state.reset();

    // A track of recorded sound keeps its role and sound: the defaults are for tracks of notes.
    if (! recorded)
        enforceRoleInstrumentDefaults (*track);

    // A track still carrying a placeholder name is named after its new sound.
    const auto soundChanged = ! instrument.preset.equalsIgnoreCase (oldPreset) || ! instrument.kind.equalsIgnoreCase (oldKind)
                           || ! instrument.pluginId.equalsIgnoreCase (oldPluginId);
    // The comparison follows the role defaults, so a sound that changed only because of a new role
    // counts too. A different channel or program alone does not.
    if (! soundChanged)
        return;

    const auto name = track->name.trim();
    const auto lowerName = name.toLowerCase();
    const auto oldPresetName = oldPreset.trim();
    // The space in "track " matters: "Track 4" is a placeholder, "Tracking" is not. A track called
    // after its old preset counts as well, so one named "Piano" with the preset "Piano" becomes
    // "Strings" when it gets that preset.
    const auto placeholder = name.isEmpty() || lowerName.startsWith ("track ") || lowerName.startsWith ("midi track")
                          || lowerName == "new track" || lowerName == "instrument"
                          || (oldPresetName.isNotEmpty() && name.equalsIgnoreCase (oldPresetName));
    if (! placeholder)
        return;

    // The preset says most about the sound, so it comes first; the kind names the track only when
    // there is no preset.
    if (const auto preset = instrument.preset.trim(); preset.isNotEmpty())
        track->name = preset;
    else if (instrument.kind == MusicInstrument::kBuiltInKind)
        track->name = "Built-in Synth";
    else if (instrument.kind == "vst3")
        track->name = "VST3 Instrument";
    else if (instrument.kind == "vst")
        track->name = "VST Instrument";
    else
        track->name = "Instrument";
}

// Collects the tracks meant to be heard, then sets mute and solo over the whole song. In a song
// with Drums, Bass and Keys, { "tracks": "Drums, Bass" } unmutes the first two and mutes Keys, and
// no solo changes. The set holds pointers into project.tracks, which is safe to do only because no
// track is added or removed here.
void SuggestionApplier::applySetActiveTracks (MusicProject& project, const AISuggestion& suggestion)
{
    if (project.tracks.empty())
        return;

    const auto& details = suggestion.details;
    std::set<const MusicTrack*> active;

    if (details.isObject())
    {
        for (auto* key : { "activeTrackIds", "trackIds", "tracks" })
        {
            const auto refs = parseTrackRefs (details.getProperty (key, {}));
            for (const auto& ref : refs)
                if (const auto* track = EditTargets::findTrackByIdOrNameOrIndex (project, ref))
                    active.insert (track);
            // The first key that holds any reference ends the search, even when none of its
            // references finds a track; the other keys are spellings of the same list, not
            // additions to it.
            if (! refs.isEmpty())
                break;
        }

        // Roles add to the tracks found by reference instead of replacing them, and one role may
        // bring in several tracks.
        for (const auto& role : parseTrackRefs (details.getProperty ("activeRoles", {})))
            for (const auto& track : project.tracks)
                if (track.role.equalsIgnoreCase (role))
                    active.insert (&track);
    }

    // The action's own track is the last resort, used when neither references nor roles found one.
    if (active.empty())
        if (const auto* track = EditTargets::findTrackByIdOrNameOrIndex (project, suggestion.trackId))
            active.insert (track);
    // Without this return, an empty set would make every track one of the others, and the default
    // of "muteOthers" would silence the whole song.
    if (active.empty())
        return;

    const auto muteOthers = has (details, "muteOthers") ? getBool (details, "muteOthers") : true;
    const auto unmuteActive = has (details, "unmuteActive") ? getBool (details, "unmuteActive") : true;
    const auto soloActive = getBool (details, "soloActive");
    // "soloActive" already sets the solo of every track, on or off, so "clearSolo" gives way to
    // it; otherwise the loop would switch off the solos it had just set.
    const auto clearSolo = getBool (details, "clearSolo") && ! soloActive;

    for (auto& track : project.tracks)
    {
        // Each switch acts alone: with "muteOthers" false the other tracks keep their mute, and
        // with "unmuteActive" false an active track that is muted stays so.
        const auto isActive = active.count (&track) != 0;
        if (isActive && unmuteActive)
            track.muted = false;
        if (! isActive && muteOthers)
            track.muted = true;
        if (soloActive)
            track.solo = isActive;
        if (clearSolo)
            track.solo = false;
    }
}

void SuggestionApplier::applySetTrackVolume (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    if (track == nullptr)
        return;

    // Despite its name the action also takes pan, mute and solo, since readMixState reads
    // whichever of them the details hold.
    readMixState (suggestion.details, *track);
}

void SuggestionApplier::applyRenameTrack (MusicProject& project, const AISuggestion& suggestion)
{
    if (auto* track = resolveTrack (project, suggestion, false))
        if (const auto name = getStringProp (suggestion.details, "name"); name.isNotEmpty())
            track->name = BoundedText::name (name);
}
