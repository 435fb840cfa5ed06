/*
 * Checks, counts and describes the list of actions an AI reply proposes for a song, and compares
 * song states around applying them. validate() decides whether a list is usable, while the
 * counting functions and activityProfile() read the same action details to feed titles, summaries
 * and a small density curve. Changes of tempo, key and metre are predicted by running just those
 * actions on a trackless copy, so the caller's song stays untouched. Nothing is kept between
 * calls; the wording follows the current interface language where a text has two versions.
 */
#include "assistant/ComposeResultRules.h"

#include "ai/AISuggestionEngine.h"
#include "app/foundation/L10n.h"
#include "model/VarHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace ComposeResultRules
{
    namespace
    {
        /** The details' "notes" array of ADD_NOTES and REPLACE_NOTES, or null. */
        const juce::Array<juce::var>* noteList (const AISuggestion& action)
        {
            // The returned pointer refers into the action's own details, so it is good only while
            // that action lives unchanged. Drum patterns are not covered here; drumEvents() counts
            // those.
            if (action.action != "ADD_NOTES" && action.action != "REPLACE_NOTES")
                return nullptr;
            auto* details = action.details.getDynamicObject();
            if (details == nullptr)
                return nullptr;
            const auto* notes = details->getProperties().getVarPointer ("notes");
            return notes != nullptr ? notes->getArray() : nullptr;
        }

        bool has (const juce::var& object, const char* key)
        {
            // Tells a missing key from a present one, which lets validate() accept an omitted
            // velocity or clip length and still reject a bad one.
            auto* dynamic = object.getDynamicObject();
            return dynamic != nullptr && dynamic->hasProperty (key);
        }

        juce::int64 number (const juce::var& object, const char* key)
        {
            return VarHelper::toInt64 (object.getProperty (key, {}));
        }

        /** The steps that sound in a SET_DRUM_PATTERN's rows. */
        int drumEvents (const AISuggestion& action)
        {
            // Each row is read in one of two forms, and a "steps" array wins over a "pattern" text
            // when both are present. Steps [true, 0, 1] count 2, and the pattern "x..X1" counts 3.
            // A row that is not an object is passed over without failing the whole action.
            const auto* rows = action.details.getProperty ("rows", {}).getArray();
            if (rows == nullptr)
                return 0;

            int events = 0;
            for (const auto& row : *rows)
            {
                if (! row.isObject())
                    continue;
                if (const auto* steps = row.getProperty ("steps", {}).getArray())
                {
                    for (const auto& step : *steps)
                        if (static_cast<bool> (step) || VarHelper::toInt (step) > 0)
                            ++events;
                }
                else if (has (row, "pattern"))
                {
                    for (auto c : row.getProperty ("pattern", {}).toString())
                        if (c == 'x' || c == 'X' || c == '1')
                            ++events;
                }
            }
            return events;
        }

        /** The problem of one note entry, or an empty text. */
        juce::String noteProblem (const juce::var& note)
        {
            // The checks stop at the first problem, so a note with several faults reports just
            // one. The object test has to come first because the later reads look up properties by
            // name.
            if (! note.isObject())
                return L10n::text ("Compose result was rejected because a note entry was malformed.",
                                   "不正なノート形式のためCompose結果を拒否しました。");
            const auto pitch = number (note, "pitch");
            if (pitch < 0 || pitch > 127)
                return L10n::text ("Compose result was rejected because a note pitch was outside MIDI range 0-127.",
                                   "ノートのピッチがMIDI範囲0-127外のためCompose結果を拒否しました。");
            // Velocity is optional: only a value that is present has to lie in 1-127.
            if (has (note, "velocity"))
                if (const auto velocity = number (note, "velocity"); velocity < 1 || velocity > 127)
                    return L10n::text ("Compose result was rejected because a note velocity was outside MIDI range 1-127.",
                                       "ノートのベロシティがMIDI範囲1-127外のためCompose結果を拒否しました。");
            // The note's end must fit in an int. With a duration of 480 the last allowed start is
            // 2147483167. The duration is known to be at least 1 before it is subtracted, so the
            // subtraction can't overflow either.
            const auto start = number (note, "startTick");
            const auto duration = number (note, "durationTick");
            // Both are at most 2^63-1 after the saturating read; their sum is checked without overflow.
            if (start < 0 || duration < 1 || start > (juce::int64) std::numeric_limits<int>::max() - duration)
                return L10n::text ("Compose result was rejected because a note had an invalid start or duration.",
                                   "ノートの開始位置または長さが無効なためCompose結果を拒否しました。");
            return {};
        }

        int notesIn (const MusicTrack& track)
        {
            int notes = 0;
            for (const auto& clip : track.clips)
                notes += (int) clip.notes.size();
            return notes;
        }

        const char* const kKeyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

        struct ScaleName
        {
            const char* scale;
            const char* english;
            const char* japanese;
        };

        // The scales SET_KEY_SCALE takes, as a musician reads them.
        const ScaleName kScaleNames[] = {
            { "major", "major", "メジャー" }, { "minor", "minor", "マイナー" }, { "dorian", "dorian", "ドリアン" },
            { "phrygian", "phrygian", "フリジアン" }, { "lydian", "lydian", "リディアン" },
            { "mixolydian", "mixolydian", "ミクソリディアン" }, { "aeolian", "aeolian", "エオリアン" },
            { "locrian", "locrian", "ロクリアン" }, { "harmonic_minor", "harmonic minor", "ハーモニックマイナー" },
            { "melodic_minor", "melodic minor", "メロディックマイナー" },
            { "pentatonic_major", "major pentatonic", "メジャーペンタトニック" },
            { "pentatonic_minor", "minor pentatonic", "マイナーペンタトニック" }, { "blues", "blues", "ブルース" },
            { "chromatic", "chromatic", "クロマチック" }, { "whole_tone", "whole tone", "ホールトーン" },
        };

        juce::String tempoText (float bpm) { return juce::String ((double) bpm); }

        /** "120 → 90 BPM, C major → D minor, 4/4 → 3/4": what differs of tempo, key and metre
            between two states of a song; empty when nothing does. */
        juce::String settingChanges (const MusicProjectSongFields& from, const MusicProjectSongFields& to)
        {
            // Each part appears only if its value differs, and an empty result tells songChanges()
            // and appliedSongChanges() to show no line at all.
            const juce::String arrow (juce::String::fromUTF8 (" \xe2\x86\x92 "));
            juce::StringArray parts;
            if (to.tempoBpm != from.tempoBpm)
                parts.add (tempoText (from.tempoBpm) + arrow + tempoText (to.tempoBpm) + " BPM");
            // Root and scale are compared together, so a change of scale alone still prints both
            // full key names.
            if (to.keyRootNote != from.keyRootNote || to.scale != from.scale)
                parts.add (keyName (from.keyRootNote, from.scale) + arrow + keyName (to.keyRootNote, to.scale));
            if (to.timeSigNumerator != from.timeSigNumerator || to.timeSigDenominator != from.timeSigDenominator)
                parts.add (juce::String (from.timeSigNumerator) + "/" + juce::String (from.timeSigDenominator) + arrow
                           + juce::String (to.timeSigNumerator) + "/" + juce::String (to.timeSigDenominator));
            return parts.joinIntoString (L10n::isJapanese() ? juce::String::fromUTF8 ("、") : juce::String (", "));
        }

        /** The summary line from the song's settings, its end and the candidate's counts. */
        juce::String summaryOf (const MusicProjectSongFields& song, juce::int64 songEndTick, int tracks, int notes)
        {
            // Resolution and tempo are raised to at least 1 to keep the division below valid. The
            // length is at least four quarter notes: an empty song at 480 ticks per quarter and
            // 120 BPM takes 1920 ticks, thus 1920 * 60 / (480 * 120) = 2 seconds, shown as "0:02".
            const auto ppq = std::max (1, song.ppq);
            const auto ticks = std::max<juce::int64> (songEndTick, 4 * (juce::int64) ppq);
            const auto seconds = (juce::int64) std::llround ((double) ticks * 60.0 / ((double) ppq * std::max (1.0, (double) song.tempoBpm)));

            juce::String line;
            line << tempoText (song.tempoBpm) << " BPM | " << keyName (song.keyRootNote, song.scale) << " | " << juce::String (seconds / 60) << ":"
                 << juce::String (seconds % 60).paddedLeft ('0', 2)
                 << " | " << tracks << L10n::text (" tracks / ", " トラック / ") << notes << L10n::text (" notes", " ノート");
            return line;
        }

        /** The song's settings, without its tracks, as the actions that set tempo, key and metre leave them. */
        MusicProject settingsAfter (const MusicProject& song, const std::vector<AISuggestion>& actions)
        {
            // Only the song fields are copied, which avoids duplicating the tracks and their clips
            // just to learn three settings.
            MusicProject changed;
            static_cast<MusicProjectSongFields&> (changed) = song;
            changed.tracks.clear();
            std::vector<AISuggestion> settings;
            // The filter keeps the order of the list, so when two actions set the same thing they
            // are applied in the order they were given. Actions that need tracks must stay out,
            // since this copy has none.
            for (const auto& action : actions)
                if (action.action == "SET_TEMPO" || action.action == "SET_KEY_SCALE" || action.action == "SET_TIME_SIGNATURE")
                    settings.push_back (action);
            if (! settings.empty())
                SuggestionApplier().apply (changed, settings);
            return changed;
        }
    }

    Counts countActions (const std::vector<AISuggestion>& actions)
    {
        Counts counts;
        for (const auto& action : actions)
        {
            if (action.action == "ADD_TRACK")
                ++counts.addedTracks;
            else if (action.action == "ADD_CLIP")
                ++counts.addedClips;
            else if (action.action == "DELETE_TRACK" || action.action == "CLEAR_TRACK")
                ++counts.destructive;
            // Notes of ADD_NOTES and REPLACE_NOTES both count as added. This is the number of
            // entries in the lists, whether or not they are well formed or later applied.
            if (const auto* notes = noteList (action))
                counts.addedNotes += notes->size();
        }
        return counts;
    }

    int tracksWithMusic (const std::vector<AISuggestion>& actions)
    {
        // The set makes several actions on one track count once. ADD_TRACK with id "bass",
        // ADD_NOTES without an id and ADD_NOTES for "bass" give 1, because the action without an
        // id falls to the track added last.
        std::set<juce::String> filled;
        juce::String current;   // the track an action without a track reference writes to
        int anonymous = 0;
        for (const auto& action : actions)
        {
            if (action.action == "ADD_TRACK")
            {
                // Added tracks without an id get made-up names "#new1", "#new2" and so on, so that
                // two of them are not merged into one. Adding a track does not count by itself; it
                // needs notes or sounding drum steps.
                current = action.trackId.isNotEmpty() ? action.trackId : "#new" + juce::String (++anonymous);
                continue;
            }
            const auto* notes = noteList (action);
            // Notes that name no track and come before any ADD_TRACK are filed under an empty
            // name, so together they count as one track.
            if ((notes != nullptr && ! notes->isEmpty()) || (action.action == "SET_DRUM_PATTERN" && drumEvents (action) > 0))
                filled.insert (action.trackId.isNotEmpty() ? action.trackId : current);
        }
        return (int) filled.size();
    }

    bool validate (const std::vector<AISuggestion>& actions, juce::String& reason)
    {
        if (actions.empty())
        {
            reason = L10n::text ("Compose result contained no editable music data.", "Compose結果に編集可能な音楽データが含まれていません。");
            return false;
        }

        // These totals are gathered over the whole list, because the last two rules depend on the
        // mix of actions and not on any single one.
        int addedTracks = 0, addedClips = 0, replaces = 0, drums = 0, notes = 0;
        for (const auto& action : actions)
        {
            if (action.action == "ADD_TRACK")
                ++addedTracks;
            else if (action.action == "ADD_CLIP")
                ++addedClips;
            else if (action.action == "REPLACE_NOTES")
                ++replaces;
            else if (action.action == "SET_DRUM_PATTERN")
                drums += drumEvents (action);

            if (const auto* list = noteList (action))
            {
                notes += list->size();
                // The problem text goes straight into `reason`. A good note leaves it empty and
                // the first bad one ends the check with its message in place.
                for (const auto& note : *list)
                    if (reason = noteProblem (note); reason.isNotEmpty())
                        return false;
            }

            // A clip length that is left out passes; only a stated length below 1 is refused.
            if ((action.action == "ADD_CLIP" || action.action == "RESIZE_CLIP") && has (action.details, "lengthTick")
                && number (action.details, "lengthTick") < 1)
            {
                reason = L10n::text ("Compose result was rejected because a clip had a non-positive length.",
                                     "クリップ長が0以下のためCompose結果を拒否しました。");
                return false;
            }
        }

        // Drum patterns count by their sounding steps, so a list whose only music is a pattern of
        // silent steps is refused here.
        if (drums == 0 && notes == 0)
        {
            reason = L10n::text ("Compose result was rejected because it did not include any playable notes or drum events.",
                                 "再生可能なノートまたはドラムイベントが含まれていないためCompose結果を拒否しました。");
            return false;
        }
        // New tracks need a clip, replaced notes or drum steps to go with them. ADD_TRACK with
        // ADD_NOTES alone fails here, while the same list with an ADD_CLIP passes.
        if (addedTracks > 0 && addedClips == 0 && replaces == 0 && drums == 0)
        {
            reason = L10n::text ("Compose result was rejected because it created tracks without usable clip content.",
                                 "使用可能なクリップ内容のないトラックを作成したためCompose結果を拒否しました。");
            return false;
        }
        // A list with only drum patterns never writes `reason`, so text left by an earlier call
        // has to be cleared on success.
        reason.clear();
        return true;
    }

    juce::var makeFailureSummary (const juce::String& reason)
    {
        // The var takes shared ownership of the new object through its reference count, so nothing
        // here deletes it. The "reason" key is absent, not empty, when there is no reason.
        auto* object = new juce::DynamicObject();
        object->setProperty ("success", false);
        if (reason.isNotEmpty())
            object->setProperty ("reason", reason);
        return juce::var (object);
    }

    std::vector<AISuggestion> withoutDestructiveActions (const std::vector<AISuggestion>& actions)
    {
        // The two names must match the ones countActions() counts as destructive, or its count
        // would no longer tell how many actions are dropped here. The others keep their order,
        // which matters to actions that rely on an earlier ADD_TRACK.
        std::vector<AISuggestion> kept;
        for (const auto& action : actions)
            if (action.action != "DELETE_TRACK" && action.action != "CLEAR_TRACK")
                kept.push_back (action);
        return kept;
    }

    juce::String detailString (const AISuggestion& action, const juce::Identifier& key)
    {
        // A missing key and a blank value both give an empty text, so trackRef() can move on to
        // its next key in either case.
        auto* details = action.details.getDynamicObject();
        if (details == nullptr || ! details->hasProperty (key))
            return {};
        return details->getProperty (key).toString().trim();
    }

    juce::String trackRef (const AISuggestion& action)
    {
        // The action's own id wins over its details. The result may be a track name instead of an
        // id, so a caller has to be ready to resolve both.
        if (const auto id = action.trackId.trim(); id.isNotEmpty())
            return id;
        for (const char* key : { "trackId", "trackName", "track" })
            if (const auto text = detailString (action, key); text.isNotEmpty())
                return text;
        return {};
    }

    bool namesRecordTarget (const AISuggestion& action)
    {
        // The name is trimmed and upper-cased, so " select_track " matches here, whereas
        // validate() and the counting functions compare names exactly.
        const auto name = action.action.trim().toUpperCase();
        if (name == "SET_RECORD_TARGET" || name == "SELECT_TRACK")
            return true;
        if (name != "UPDATE_TRACK" && name != "SET_TRACK_VOLUME" && name != "SET_TRACK_STATE")
            return false;
        auto* details = action.details.getDynamicObject();
        if (details == nullptr)
            return false;
        // For the general track actions the name is not enough: at least one of these flags must
        // be true. A missing flag reads as false.
        for (const char* key : { "recordTarget", "selected", "armed" })
            if (static_cast<bool> (details->getProperty (key)))
                return true;
        return false;
    }

    int countMidiNotes (const MusicProject& song)
    {
        int notes = 0;
        for (const auto& track : song.tracks)
            notes += notesIn (track);
        return notes;
    }

    void removeMidiClips (MusicProject& song)
    {
        // Only the note clips go; audio clips, video clips and drum patterns stay on their tracks.
        for (auto& track : song.tracks)
            track.clips.clear();
    }

    juce::StringArray tracksGivenInstruments (const MusicProject& before, const MusicProject& after)
    {
        juce::StringArray ids;
        for (const auto& track : after.tracks)
        {
            // Tracks are matched by id, not by position, so reordering them reports nothing.
            // Tracks that exist only in `before` are not reported.
            const auto old = std::find_if (before.tracks.begin(), before.tracks.end(),
                                           [&track] (const MusicTrack& t) { return t.id == track.id; });
            // The end test must come first, since `old` can't be read for a new track. Instruments
            // are compared through their JSON text, so any setting that toVar() writes out counts
            // as a change.
            if (old == before.tracks.end()
                || juce::JSON::toString (old->instrument.toVar(), true) != juce::JSON::toString (track.instrument.toVar(), true))
                ids.add (track.id);
        }
        return ids;
    }

    bool hasPlayableContent (const MusicTrack& track)
    {
        // The drum pattern flag is enough on its own: steps are not examined here, unlike in
        // validate().
        return notesIn (track) > 0 || ! track.audioClips.empty() || ! track.videoClips.empty() || track.hasDrumPattern;
    }

    juce::String applySummaryText (const Counts& counts, const SuggestionApplier::ApplyResult& result, int actionCount,
                                   const MusicProject& song, const MusicProject& scoped)
    {
        // The figures come from different sources. `counts` tells what the reply contained,
        // `result` what was applied, `song` gives the totals and `scoped` the tracks listed one by
        // one. The parsed notes can therefore exceed what the song gained when actions were
        // skipped. The English first line reads, for example, "2 tracks, 2 clips, 64 notes parsed
        // from AI (applied 5/6, skipped 1)".
        juce::String text;
        if (L10n::isJapanese())
        {
            text << juce::String::fromUTF8 ("AIの結果: ");
            if (counts.addedTracks > 0)
                text << counts.addedTracks << juce::String::fromUTF8 ("トラック、");
            if (counts.addedClips > 0)
                text << counts.addedClips << juce::String::fromUTF8 ("クリップ、");
            text << counts.addedNotes << juce::String::fromUTF8 ("ノート（適用 ") << result.applied << "/" << actionCount;
            if (result.skipped > 0)
                text << juce::String::fromUTF8 ("、スキップ ") << result.skipped;
            text << juce::String::fromUTF8 ("）\n曲全体: ") << (int) song.tracks.size() << juce::String::fromUTF8 ("トラック、")
                 << countMidiNotes (song) << juce::String::fromUTF8 ("ノート\nこのタブ: ")
                 << (int) song.getActiveTabTrackIndices().size() << juce::String::fromUTF8 ("トラック");
            for (const auto& track : scoped.tracks)
                text << "\n  " << track.name << ": " << (int) track.clips.size() << juce::String::fromUTF8 ("クリップ、") << notesIn (track)
                     << juce::String::fromUTF8 ("ノート");
            return text;
        }

        if (counts.addedTracks > 0)
            text << counts.addedTracks << " tracks, ";
        if (counts.addedClips > 0)
            text << counts.addedClips << " clips, ";
        text << counts.addedNotes << " notes parsed from AI (applied " << result.applied << "/" << actionCount;
        if (result.skipped > 0)
            text << ", skipped " << result.skipped;
        text << ")";
        text << "\nProject: " << (int) song.tracks.size() << " tracks, " << countMidiNotes (song) << " notes total";
        text << "\nActive tab: " << (int) song.getActiveTabTrackIndices().size() << " tracks";
        for (const auto& track : scoped.tracks)
            text << "\n  " << track.name << ": " << (int) track.clips.size() << " clips, " << notesIn (track) << " notes";
        return text;
    }

    juce::var makeAppliedSummary (const Counts& counts, const SuggestionApplier::ApplyResult& result,
                                  bool replaceExistingTracks, const MusicProject& song)
    {
        // The keys stay the same in both languages because they are data and not display text.
        // "addedNotes" is the parsed count, while "totalNotes" is counted in the song itself, so
        // the two need not agree.
        auto* object = new juce::DynamicObject();
        object->setProperty ("applied", result.applied);
        object->setProperty ("skipped", result.skipped);
        object->setProperty ("addedTracks", counts.addedTracks);
        object->setProperty ("addedClips", counts.addedClips);
        object->setProperty ("addedNotes", counts.addedNotes);
        object->setProperty ("replaceExistingTracks", replaceExistingTracks);
        object->setProperty ("totalTracks", (int) song.tracks.size());
        object->setProperty ("totalNotes", countMidiNotes (song));
        return juce::var (object);
    }

    std::vector<float> activityProfile (const std::vector<AISuggestion>& actions)
    {
        struct Span { juce::int64 start, end; float weight; };
        std::vector<Span> spans;
        // Starting at 1 keeps the divisions by `end` valid even when there are no notes.
        juce::int64 end = 1;
        for (const auto& action : actions)
            if (const auto* notes = noteList (action))
                for (const auto& note : *notes)
                {
                    if (! note.isObject())
                        continue;
                    // Saturating reads keep these sums far from the 64-bit limits.
                    const auto start = juce::jlimit<juce::int64> (0, std::numeric_limits<int>::max(), number (note, "startTick"));
                    const auto duration = juce::jlimit<juce::int64> (1, std::numeric_limits<int>::max(), number (note, "durationTick"));
                    // A note without a velocity weighs as much as one with velocity 96, about
                    // 0.76.
                    const auto weight = has (note, "velocity") ? (float) juce::jlimit<juce::int64> (1, 127, number (note, "velocity")) / 127.0f
                                                               : 96.0f / 127.0f;
                    spans.push_back ({ start, start + duration, weight });
                    end = std::max (end, start + duration);
                }

        std::vector<float> bins ((size_t) kProfileBins, 0.0f);
        for (const auto& span : spans)
        {
            // Positions are scaled so that the latest note end matches the end of the profile.
            // With an end of 1920, a note from 0 to 480 fills the first quarter of the bins and
            // the bin in which it stops. The last note's end would land one past the final bin,
            // which is why both indices are clamped.
            const auto first = (int) juce::jlimit<juce::int64> (0, kProfileBins - 1, span.start * kProfileBins / end);
            const auto last = (int) juce::jlimit<juce::int64> (0, kProfileBins - 1, span.end * kProfileBins / end);
            for (int bin = first; bin <= last; ++bin)
                bins[(size_t) bin] += span.weight;
        }

        // The small floor avoids a division by zero when every bin is empty; the profile is then
        // all zeros.
        auto peak = 0.001f;
        for (auto value : bins)
            peak = std::max (peak, value);
        // The root lifts quiet passages: a bin at a quarter of the peak becomes 0.5, while the
        // peak itself stays 1.
        for (auto& value : bins)
            value = std::sqrt (value / peak);
        return bins;
    }

    juce::String summaryLine (const MusicProject& song, int tracks, int notes)
    {
        return summaryOf (song, song.getSongEndTick(), tracks, notes);
    }

    juce::String candidateSummary (const MusicProject& song, const std::vector<AISuggestion>& actions)
    {
        // Tempo and key are those the actions would set, but the end tick is read from `song` as
        // passed. A SET_TEMPO that halves the tempo therefore doubles the time shown.
        return summaryOf (settingsAfter (song, actions), song.getSongEndTick(), tracksWithMusic (actions), countActions (actions).addedNotes);
    }

    juce::String keyName (int root, const juce::String& scale)
    {
        // A root outside 0-11 is clamped, not wrapped, so 14 reads as "B". Root 9 with
        // "pentatonic_minor" gives "A minor pentatonic" in English; a scale not in the table is
        // shown by its raw name.
        const juce::String letter (kKeyNames[juce::jlimit (0, 11, root)]);
        for (const auto& name : kScaleNames)
            if (scale == name.scale)
                return L10n::isJapanese() ? letter + juce::String::fromUTF8 (name.japanese) : letter + " " + name.english;
        return letter + " " + scale;
    }

    juce::String songChanges (const MusicProject& song, const std::vector<AISuggestion>& actions)
    {
        // This is a forecast made before applying; appliedSongChanges() words the same comparison
        // for two states that already exist.
        const auto parts = settingChanges (song, settingsAfter (song, actions));
        return parts.isEmpty() ? juce::String() : L10n::text ("Apply changes: ", "適用で変わります: ") + parts;
    }

    juce::String removedClipsWarning (const MusicProject& song, const std::vector<int>& trackIndices)
    {
        size_t clips = 0;
        // Indices outside the song are ignored. An index given twice is counted twice, so callers
        // should pass each track once.
        for (auto index : trackIndices)
            if (index >= 0 && index < (int) song.tracks.size())
                clips += song.tracks[(size_t) index].clips.size();
        if (clips == 0)
            return {};
        const juce::String count ((juce::int64) clips);
        if (L10n::isJapanese())
            return juce::String::fromUTF8 ("適用でクリップ") + count + juce::String::fromUTF8 ("個が削除されます");
        return "Apply removes " + count + (clips == 1 ? " clip" : " clips");
    }

    juce::String appliedSongChanges (const MusicProjectSongFields& before, const MusicProjectSongFields& after)
    {
        const auto parts = settingChanges (before, after);
        return parts.isEmpty() ? juce::String() : L10n::text ("Changed: ", "変更: ") + parts;
    }

    juce::String candidateTitle (int counter, bool offline)
    {
        const juce::String prefix (offline ? "Offline Pattern " : "Candidate ");
        // Counters 0 to 25 give the letters A to Z. From 26 on the number is shown counted from 1,
        // so 26 becomes "Candidate 27".
        if (counter >= 0 && counter <= 25)
            return prefix + juce::String::charToString ((juce::juce_wchar) ('A' + counter));
        return prefix + juce::String (counter + 1);
    }

    bool isNewSongFork (int modeId, bool editInPlace, const juce::String& declaredIntent, const juce::String& prompt)
    {
        // The order of the tests sets their priority. Compose mode wins over everything, then an
        // explicit edit in place, and an accompaniment request overrules even a declared
        // "new_song".
        if (modeId == 1)   // Compose
            return true;
        if (editInPlace)
            return false;
        if (AISuggestionEngine::promptLooksLikeAccompanimentRequest (prompt))
            return false;
        const bool append = AISuggestionEngine::promptLooksLikeAppendRequest (prompt);
        if (declaredIntent == "new_song")
            return ! append;
        if (append)
            return false;
        // Past this point the intent is not "new_song" and the prompt is no append request. The
        // prompt's wording can still call for a new song unless "edit_in_place" was declared.
        if (declaredIntent != "edit_in_place" && AISuggestionEngine::promptLooksLikeNewSongRequest (prompt))
            return true;
        // Without a declared intent the default is a new song, unless the prompt reads like an
        // arrangement edit. Any other declared intent ends as an edit.
        if (declaredIntent.isEmpty())
            return ! AISuggestionEngine::promptLooksLikeArrangeEditRequest (prompt);
        return false;
    }

    int cardReserveLines (float chatFontSize)
    {
        // The fraction of the font size is dropped, and sizes below 9 count as 8.
        auto f = (int) chatFontSize;
        if (f < 9)
            f = 8;
        // This is 158 / (f + 6) rounded up, so larger fonts reserve fewer lines: size 8 gives 171
        // / 14 = 12 and size 13 gives 176 / 19 = 9.
        return std::max (1, (163 + f) / (f + 6));
    }
}
