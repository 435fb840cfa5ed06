// MainComponent: the note-edit commands: quantising note starts (and lengths) to a grid with a
// strength, and moving notes or whole clips in time, for one clip or the whole active tab.
#include "main/MainComponent.h"

#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/QuantizeDialog.h"
#include "model/NoteQuantize.h"
#include "model/TickMath.h"

#include <algorithm>
#include <exception>

namespace
{
    constexpr int kDefaultGrid = 120;
    constexpr int kMaxGrid = 1920;

    struct NoteRange
    {
        std::int64_t from;   // below 0: every note
        std::int64_t to;

        bool contains (std::int64_t tick) const noexcept { return from < 0 || (tick >= from && tick < to); }
    };

    NoteRange makeRange (int from, int to)
    {
        return { from, to > from ? (std::int64_t) to : (std::int64_t) TickMath::kIntMax };
    }

    /** A note's position in the song, held to the song's range. */
    std::int64_t absoluteStart (const MusicClip& clip, const MusicNote& note)
    {
        return TickMath::clampTick ((std::int64_t) clip.startTick + std::max (0, note.startTick));
    }

    /** The clip grows to hold every note (never below a quarter note), and never shrinks. */
    void fitClipLength (MusicClip& clip, int ppq)
    {
        std::int64_t length = std::max (clip.lengthTick, ppq);
        for (const auto& note : clip.notes)
            length = std::max<std::int64_t> (length, TickMath::clampLength ((std::int64_t) note.startTick + note.durationTick));
        clip.lengthTick = TickMath::clampLength (length);
    }

    struct QuantizeSettings
    {
        NoteQuantize::Settings note;
        NoteRange range;
    };

    /** Quantises `notes` (a copy of the clip's) in place; true when a start or duration moved. */
    bool quantizeNotes (const MusicClip& clip, std::vector<MusicNote>& notes, const QuantizeSettings& settings)
    {
        bool changed = false;
        for (auto& note : notes)
        {
            if (! settings.range.contains (absoluteStart (clip, note)))
                continue;

            note.pitch = MusicNote::kPitchRange.clamp (note.pitch);
            note.velocity = MusicNote::kVelocityRange.clamp (note.velocity);
            changed = NoteQuantize::quantizeNote (note, clip.startTick, settings.note) || changed;
        }
        return changed;
    }

    /** A clip by its track and its place among the track's clips. */
    struct ClipRef
    {
        int track, clip;
    };

    /** True when the clip exists, lies on the active tab (any track when the song has no tabs) and holds notes. */
    bool isEditableClip (const MusicProject& project, ClipRef ref)
    {
        if (! juce::isPositiveAndBelow (ref.track, (int) project.tracks.size()))
            return false;
        const auto inTab = project.getActiveTabTrackIndices();
        if (! project.tabs.empty() && std::find (inTab.begin(), inTab.end(), ref.track) == inTab.end())
            return false;
        const auto& clips = project.tracks[(size_t) ref.track].clips;
        return juce::isPositiveAndBelow (ref.clip, (int) clips.size()) && ! clips[(size_t) ref.clip].notes.empty();
    }

    /** Every clip with notes on the active tab's tracks. */
    std::vector<ClipRef> activeTabClips (const MusicProject& project)
    {
        std::vector<ClipRef> refs;
        for (const auto trackIndex : project.getActiveTabTrackIndices())
        {
            if (! juce::isPositiveAndBelow (trackIndex, (int) project.tracks.size()))
                continue;
            const auto& clips = project.tracks[(size_t) trackIndex].clips;
            for (int clip = 0; clip < (int) clips.size(); ++clip)
                if (! clips[(size_t) clip].notes.empty())
                    refs.push_back ({ trackIndex, clip });
        }
        return refs;
    }

    /** The clips drawn selected in the lanes that hold notes: what Quantize Selected Clip takes,
        as every clip command takes the clips drawn selected. */
    std::vector<ClipRef> chosenClipsWithNotes (MainComponent& main)
    {
        std::vector<ClipRef> refs;
        if (auto* timeline = main.getTimeline())
            for (const auto& [track, clip] : timeline->getArrangement().chosenClips())
                if (isEditableClip (main.getProject(), { track, clip }))
                    refs.push_back ({ track, clip });
        return refs;
    }

    MusicClip& clipOf (MusicProject& project, ClipRef ref)
    {
        return project.tracks[(size_t) ref.track].clips[(size_t) ref.clip];
    }

    /** A clip's notes as a command leaves them. */
    struct NewNotes
    {
        ClipRef ref;
        std::vector<MusicNote> notes;
    };

    /** Quantises the notes of the clips (copies, so a failure leaves the song as it was) and
        applies the result and the new metre, when anything changes, as one undo step; false when
        nothing changed or the edit was refused (a clip would run into the next). */
    bool quantizeClips (MainComponent& main, const std::vector<ClipRef>& targets, int gridTicks, int amountPercent,
                        bool quantizeLengths, int meterNumerator, int meterDenominator, int rangeFrom, int rangeTo)
    {
        auto& project = main.getProject();
        const auto remembered = main.getMidiRecorder().quantizeTicks;
        try
        {
            const auto grid = gridTicks > 0 ? gridTicks : remembered > 0 ? remembered : kDefaultGrid;
            const QuantizeSettings settings { { juce::jlimit (1, kMaxGrid, grid), amountPercent, quantizeLengths,
                                                NoteQuantize::Policy::songGrid },
                                              makeRange (rangeFrom, rangeTo) };
            const bool meterChanges = meterNumerator >= 1 && meterDenominator >= 1
                                   && (meterNumerator != project.timeSigNumerator || meterDenominator != project.timeSigDenominator);

            std::vector<NewNotes> changes;
            for (const auto ref : targets)
            {
                auto notes = clipOf (project, ref).notes;
                if (quantizeNotes (clipOf (project, ref), notes, settings))
                    changes.push_back ({ ref, std::move (notes) });
            }
            if (changes.empty() && ! meterChanges)
                return false;

            return main.edit ("Quantize Clip", [&] (MusicProject& song)
            {
                if (meterChanges)
                {
                    song.timeSigNumerator = meterNumerator;
                    song.timeSigDenominator = meterDenominator;
                }
                for (auto& change : changes)
                {
                    auto& clip = clipOf (song, change.ref);
                    clip.notes = std::move (change.notes);
                    clip.sortNotes();
                }
                for (const auto ref : targets)
                    fitClipLength (clipOf (song, ref), song.ppq);
            });
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog (juce::String ("[Quantize] Failed without crashing: ") + e.what());
        }
        catch (...)
        {
            juce::Logger::writeToLog ("[Quantize] Failed without crashing: unknown exception");
        }
        return false;
    }

    /** Moves the clips, or their notes in a range, as one undo step when anything moves. */
    bool shiftClips (MainComponent& main, const std::vector<ClipRef>& targets, int deltaTicks, int rangeFrom, int rangeTo)
    {
        if (deltaTicks == 0)
            return false;

        auto& project = main.getProject();
        // Without a range whole clips move, each only within the song's range; with one, the notes
        // that start in it move.
        std::vector<std::pair<ClipRef, int>> newStarts;
        std::vector<NewNotes> changes;
        const auto range = makeRange (rangeFrom, rangeTo);
        for (const auto ref : targets)
        {
            const auto& clip = clipOf (project, ref);
            if (rangeFrom < 0)
            {
                const auto newStart = (std::int64_t) clip.startTick + deltaTicks;
                if (newStart >= 0 && newStart <= TickMath::kMaxTick)
                    newStarts.push_back ({ ref, (int) newStart });
                continue;
            }

            auto notes = clip.notes;
            bool changed = false;
            for (auto& note : notes)
            {
                if (! range.contains (absoluteStart (clip, note)))
                    continue;
                const auto moved = TickMath::clampTick ((std::int64_t) note.startTick + deltaTicks);
                changed = changed || moved != note.startTick;
                note.startTick = moved;
            }
            if (changed)
                changes.push_back ({ ref, std::move (notes) });
        }
        if (newStarts.empty() && changes.empty())
            return false;

        return main.edit ("Move Notes", [&] (MusicProject& song)
        {
            for (const auto& [ref, start] : newStarts)
                clipOf (song, ref).startTick = start;
            for (auto& change : changes)
            {
                auto& clip = clipOf (song, change.ref);
                clip.notes = std::move (change.notes);
                clip.sortNotes();
                fitClipLength (clip, song.ppq);
            }
        });
    }
}

//==============================================================================
bool MainComponent::quantizeSelectedClipNotes()
{
    return quantizeThroughTheBox (false);
}

bool MainComponent::quantizeShownClipNotes()
{
    normalizeSelection();
    return quantizeThroughTheBox (true);
}

bool MainComponent::quantizeThroughTheBox (bool shownClip)
{
    const auto clipsToQuantize = [this, shownClip]
    {
        const ClipRef shown { selectedTrackIndex, selectedClipIndex };
        if (! shownClip)
            return chosenClipsWithNotes (*this);
        return isEditableClip (project, shown) ? std::vector<ClipRef> { shown } : std::vector<ClipRef> {};
    };
    if (clipsToQuantize().empty())
        return false;

    const auto quarter = std::max (1, project.ppq);
    const auto remembered = midiRecorder.quantizeTicks >= 1 ? midiRecorder.quantizeTicks : quarter / 4;
    const auto choice = QuantizeDialog::ask ({ quarter, juce::jlimit (1, kMaxGrid, remembered),
                                               project.timeSigNumerator, project.timeSigDenominator },
                                             this);
    if (! choice.has_value())
        return false;

    // The grid chosen here is the default of the next quantise, in the dialog and elsewhere.
    midiRecorder.quantizeTicks = choice->gridTicks;
    // The box waited in a loop of its own: the clips are looked up again.
    const auto targets = clipsToQuantize();
    return ! targets.empty()
        && quantizeClips (*this, targets, choice->gridTicks, choice->amountPercent, choice->quantizeLengths,
                          choice->meterNumerator, choice->meterDenominator, -1, -1);
}

bool MainComponent::quantizeSelectedClipNotes (int gridTicks, int amountPercent, bool quantizeLengths,
                                               int meterNumerator, int meterDenominator)
{
    normalizeSelection();
    return quantizeClipNotes (selectedTrackIndex, selectedClipIndex, gridTicks, amountPercent, quantizeLengths,
                              meterNumerator, meterDenominator, -1, -1);
}

bool MainComponent::quantizeClipNotes (int trackIndex, int clipIndex, int gridTicks, int amountPercent, bool quantizeLengths,
                                       int meterNumerator, int meterDenominator, int rangeFrom, int rangeTo)
{
    if (! isEditableClip (project, { trackIndex, clipIndex }))
        return false;
    return quantizeClips (*this, { { trackIndex, clipIndex } }, gridTicks, amountPercent, quantizeLengths, meterNumerator,
                          meterDenominator, rangeFrom, rangeTo);
}

bool MainComponent::quantizeActiveTabNotes (int gridTicks, int amountPercent, bool quantizeLengths, int meterNumerator,
                                            int meterDenominator, int rangeFrom, int rangeTo)
{
    const auto clips = activeTabClips (project);
    return ! clips.empty()
        && quantizeClips (*this, clips, gridTicks, amountPercent, quantizeLengths, meterNumerator, meterDenominator, rangeFrom, rangeTo);
}

bool MainComponent::shiftClipNotes (int trackIndex, int clipIndex, int deltaTicks, int rangeFrom, int rangeTo)
{
    return isEditableClip (project, { trackIndex, clipIndex })
        && shiftClips (*this, { { trackIndex, clipIndex } }, deltaTicks, rangeFrom, rangeTo);
}

bool MainComponent::shiftActiveTabNotes (int deltaTicks, int rangeFrom, int rangeTo)
{
    const auto clips = activeTabClips (project);
    return ! clips.empty() && shiftClips (*this, clips, deltaTicks, rangeFrom, rangeTo);
}
