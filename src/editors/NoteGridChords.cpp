/*
 * Draws a panel of seven chords for the song's key and scale, and inserts the clicked one at the
 * playhead of the selected track. Painting and clicking use the same table choice and row bounds,
 * so the row drawn is the row hit. The press handler turns a row into a root pitch and a quality,
 * and insertChord builds the three notes from these two alone.
 */
#include "editors/NoteGridComponent.h"

#include "app/foundation/L10n.h"
#include "audio/TransportState.h"
#include "app/foundation/Theme.h"
#include "model/TickMath.h"

// The numerals are padded to seven characters so that the quality words line up.
const NoteGridComponent::ChordTable NoteGridComponent::kMajorChords { {
    { "I   Maj", { 0, 4, 7 }, "maj" },
    { "II  min", { 2, 5, 9 }, "min" },
    { "III min", { 4, 7, 11 }, "min" },
    { "IV  Maj", { 5, 9, 12 }, "maj" },
    { "V   Maj", { 7, 11, 14 }, "maj" },
    { "VI  min", { 9, 12, 16 }, "min" },
    { "VII dim", { 11, 14, 17 }, "dim" },
} };

// Intervals are semitones above the key's root and may pass 12: the last row, 10, 14 and 17, reads
// A#-D-F in C.
const NoteGridComponent::ChordTable NoteGridComponent::kMinorChords { {
    { "I   min", { 0, 3, 7 }, "min" },
    { "II  dim", { 2, 5, 8 }, "dim" },
    { "III Maj", { 3, 7, 10 }, "maj" },
    { "IV  min", { 5, 8, 12 }, "min" },
    { "V   min", { 7, 10, 14 }, "min" },
    { "VI  Maj", { 8, 12, 15 }, "maj" },
    { "VII Maj", { 10, 14, 17 }, "maj" },
} };

namespace
{
    const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    const char* nameOfPitchClass (int pitch)
    {
        // The second modulo handles negative input, as % keeps the sign in C++: -1 gives -1, then
        // 11, which is B.
        return noteNames[((pitch % 12) + 12) % 12];
    }
}

const NoteGridComponent::ChordTable& NoteGridComponent::getChordsForScale (const juce::String& scale)
{
    // Dorian shares the minor table; any other scale name, even an unknown one, gets the major
    // chords.
    return scale == "minor" || scale == "dorian" ? kMinorChords : kMajorChords;
}

juce::Rectangle<int> NoteGridComponent::getChordPanelBounds() const
{
    return { getWidth() - 208, 8, 200, 210 };
}

juce::Rectangle<int> NoteGridComponent::getChordRowBounds (int row) const
{
    // Rows are 22 high and start every 24 pixels. The seventh starts at 174 and ends at 196, just
    // above the hint text at 202.
    return { getWidth() - 204, 30 + 24 * row, 192, 22 };
}

void NoteGridComponent::paintChordPanel (juce::Graphics& g)
{
    const auto& song = context.getProject();
    const auto width = getWidth();
    const auto panel = getChordPanelBounds().toFloat();
    g.setColour (juce::Colour (0xee1a2030));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (Theme::accent.withAlpha (0.4f));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawText (L10n::text ("Chord Helper: ", "コードヘルパー: ") + nameOfPitchClass (song.keyRootNote) + " " + song.scale,
                juce::Rectangle<int> (width - 202, 13, 188, 14), juce::Justification::centredLeft, true);

    // The pointer is read while painting, so the highlight follows it only as repaints come.
    const auto pointer = getMouseXYRelative();
    const auto& chords = getChordsForScale (song.scale);
    g.setFont (Theme::fontOptions (12.0f));
    for (int i = 0; i < (int) chords.size(); ++i)
    {
        const auto row = getChordRowBounds (i);
        const auto y = row.getY();
        g.setColour (row.contains (pointer) ? Theme::accent.withAlpha (0.25f) : juce::Colour (0x10ffffff));
        g.fillRoundedRectangle (row.toFloat(), 3.0f);
        g.setColour (Theme::textPrimary);
        g.drawText (chords[(size_t) i].numeral, juce::Rectangle<int> (width - 200, y + 2, 80, 20), juce::Justification::centredLeft, true);
        juce::StringArray names;
        // With a key root of 7 (G), the V row's 7, 11 and 14 become 14, 18 and 21, shown as
        // D-F#-A.
        for (const auto interval : chords[(size_t) i].intervals)
            names.add (nameOfPitchClass (song.keyRootNote + interval));
        g.setColour (Theme::textSecondary);
        g.drawText (names.joinIntoString ("-"), juce::Rectangle<int> (width - 120, y + 2, 108, 20), juce::Justification::centredLeft, true);
    }

    g.setColour (Theme::textDim);
    g.drawText (L10n::text ("Click row to insert chord", "行をクリックしてコードを挿入"),
                juce::Rectangle<int> (width - 204, 202, 192, 12), juce::Justification::centred, true);
}

void NoteGridComponent::handleChordPanelPress (juce::Point<int> position)
{
    const auto& song = context.getProject();
    const auto& chords = getChordsForScale (song.scale);
    for (int i = 0; i < (int) chords.size(); ++i)
    {
        if (getChordRowBounds (i).contains (position))
        {
            // The root is folded into the octave from 60: V in G gives (7 + 7) % 12 + 60 = 62. A
            // press between rows or on the heading matches no row and inserts nothing.
            insertChord ((chords[(size_t) i].intervals[0] + song.keyRootNote) % 12 + 60, chords[(size_t) i].quality);
            return;
        }
    }
}

void NoteGridComponent::insertChord (int rootPitch, const juce::String& quality)
{
    const auto track = context.getSelectedTrackIndex();
    if (! juce::isPositiveAndBelow (track, (int) context.getProject().tracks.size()))
        return;

    // The playhead may lie past the last tick a song stores: the chord goes to the song's end then.
    const auto tick = TickMath::clampTick (context.getTransport().getPlayheadTick());
    editNotes ([&] (MusicProject& song)
    {
        // A clip made for the chord belongs to the chord's undo step.
        const auto clipIndex = findOrCreateClipForTick (track, tick);
        static constexpr int major[] = { 0, 4, 7 }, minor[] = { 0, 3, 7 }, diminished[] = { 0, 3, 6 };
        // A quality other than min or dim falls back to major; root 62 with maj gives 62, 66 and
        // 69.
        const int* shape = quality == "min" ? minor : quality == "dim" ? diminished : major;

        // Cleared first, so that only the new chord ends up selected.
        clearSelection();
        // The reference is taken after the clip is found or made, because adding a clip can move
        // the others in memory.
        auto& clip = song.tracks[(size_t) track].clips[(size_t) clipIndex];
        // One snap step is both the grid and the chord's length, and it is raised to 1 when
        // snapping is 0.
        const auto step = juce::jmax (1, snapTicks);
        // Note starts count from the clip's start: a playhead at 1000 in a clip starting at 960
        // gives 40 before snapping.
        const auto start = snapTick (juce::jmax (0, tick - clip.startTick), step);
        for (int i = 0; i < 3; ++i)
        {
            MusicNote note;
            note.id = juce::Uuid().toString();
            note.pitch = juce::jlimit (0, 127, rootPitch + shape[i]);
            note.startTick = TickMath::clampTick (start);
            note.durationTick = TickMath::clampLength (step);
            note.velocity = 90;
            clip.notes.push_back (note);
            // Read after push_back, so size - 1 is the index of the note just added.
            addToSelection ({ track, clipIndex, (int) clip.notes.size() - 1 });
        }
        ensureClipLength (clip);
    });
    repaint();
}
