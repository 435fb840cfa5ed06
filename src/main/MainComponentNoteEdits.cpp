// MainComponent: the note-edit commands: quantising note starts (and lengths) to a grid with a
// strength, and moving notes or whole clips in time, for one clip or the whole active tab.
#include "main/MainComponent.h"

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
}

//==============================================================================
bool MainComponent::quantizeSelectedClipNotes()
{
    normalizeSelection();
    if (selectedTrackIndex < 0 || selectedClipIndex < 0
        || project.tracks[(size_t) selectedTrackIndex].clips[(size_t) selectedClipIndex].notes.empty())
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
    normalizeSelection();
    return quantizeClipNotes (selectedTrackIndex, selectedClipIndex, choice->gridTicks, choice->amountPercent,
                              choice->quantizeLengths, choice->meterNumerator, choice->meterDenominator, -1, -1);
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
    try
    {
        if (trackIndex < 0 || trackIndex >= (int) project.tracks.size())
            return false;
        const auto inTab = project.getActiveTabTrackIndices();
        if (! project.tabs.empty() && std::find (inTab.begin(), inTab.end(), trackIndex) == inTab.end())
            return false;
        auto& clips = project.tracks[(size_t) trackIndex].clips;
        if (clipIndex < 0 || clipIndex >= (int) clips.size() || clips[(size_t) clipIndex].notes.empty())
            return false;

        const auto grid = gridTicks > 0 ? gridTicks : midiRecorder.quantizeTicks > 0 ? midiRecorder.quantizeTicks : kDefaultGrid;
        const QuantizeSettings settings { { juce::jlimit (1, kMaxGrid, grid), amountPercent, quantizeLengths,
                                            NoteQuantize::Policy::songGrid },
                                          makeRange (rangeFrom, rangeTo) };
        const bool meterChanges = meterNumerator >= 1 && meterDenominator >= 1
                               && (meterNumerator != project.timeSigNumerator || meterDenominator != project.timeSigDenominator);

        auto notes = clips[(size_t) clipIndex].notes;
        const bool notesChange = quantizeNotes (clips[(size_t) clipIndex], notes, settings);
        if (! notesChange && ! meterChanges)
            return false;

        project.pushUndoSnapshot ("Quantize Clip");
        if (meterChanges)
        {
            project.timeSigNumerator = meterNumerator;
            project.timeSigDenominator = meterDenominator;
        }
        auto& clip = project.tracks[(size_t) trackIndex].clips[(size_t) clipIndex];
        if (notesChange)
        {
            clip.notes = std::move (notes);
            clip.sortNotes();
        }
        fitClipLength (clip, project.ppq);
        projectChanged();
        return true;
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

bool MainComponent::quantizeActiveTabNotes (int gridTicks, int amountPercent, bool quantizeLengths, int meterNumerator,
                                            int meterDenominator, int rangeFrom, int rangeTo)
{
    bool any = false;
    for (const auto trackIndex : project.getActiveTabTrackIndices())
        for (int clip = 0; trackIndex >= 0 && trackIndex < (int) project.tracks.size()
                           && clip < (int) project.tracks[(size_t) trackIndex].clips.size(); ++clip)
            any = quantizeClipNotes (trackIndex, clip, gridTicks, amountPercent, quantizeLengths, meterNumerator,
                                     meterDenominator, rangeFrom, rangeTo) || any;
    return any;
}

bool MainComponent::shiftClipNotes (int trackIndex, int clipIndex, int deltaTicks, int rangeFrom, int rangeTo)
{
    if (deltaTicks == 0 || trackIndex < 0 || trackIndex >= (int) project.tracks.size())
        return false;
    const auto inTab = project.getActiveTabTrackIndices();
    if (! project.tabs.empty() && std::find (inTab.begin(), inTab.end(), trackIndex) == inTab.end())
        return false;
    const auto& clips = project.tracks[(size_t) trackIndex].clips;
    if (clipIndex < 0 || clipIndex >= (int) clips.size() || clips[(size_t) clipIndex].notes.empty())
        return false;

    const auto& clip = clips[(size_t) clipIndex];
    if (rangeFrom < 0)
    {
        // The whole clip moves, and only within the song's range.
        const auto newStart = (std::int64_t) clip.startTick + deltaTicks;
        if (newStart < 0 || newStart > TickMath::kMaxTick)
            return false;
        project.pushUndoSnapshot ("Move Notes");
        project.tracks[(size_t) trackIndex].clips[(size_t) clipIndex].startTick = (int) newStart;
        projectChanged();
        return true;
    }

    const auto range = makeRange (rangeFrom, rangeTo);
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
    if (! changed)
        return false;

    project.pushUndoSnapshot ("Move Notes");
    auto& target = project.tracks[(size_t) trackIndex].clips[(size_t) clipIndex];
    target.notes = std::move (notes);
    target.sortNotes();
    fitClipLength (target, project.ppq);
    projectChanged();
    return true;
}

bool MainComponent::shiftActiveTabNotes (int deltaTicks, int rangeFrom, int rangeTo)
{
    bool any = false;
    for (const auto trackIndex : project.getActiveTabTrackIndices())
        for (int clip = 0; trackIndex >= 0 && trackIndex < (int) project.tracks.size()
                           && clip < (int) project.tracks[(size_t) trackIndex].clips.size(); ++clip)
            any = shiftClipNotes (trackIndex, clip, deltaTicks, rangeFrom, rangeTo) || any;
    return any;
}
