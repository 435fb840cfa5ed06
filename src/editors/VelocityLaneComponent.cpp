/*
 * Shows the velocities of the selected track's notes as bars and turns mouse movement over them
 * into edits. Drawing and hit testing both go through getColumn, so a note is hit where its column
 * is laid out. A press picks the target notes and opens a gesture, drags write through
 * applyVelocity, and endGesture closes it all again. Between events the targets are kept as track,
 * clip and note indices, which applyVelocity checks against the song before each write.
 */
#include "editors/VelocityLaneComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/NoteGridComponent.h"

VelocityLaneComponent::VelocityLaneComponent (EditContext& editContext, NoteGridComponent& noteGrid)
    : context (editContext), grid (noteGrid)
{
}

void VelocityLaneComponent::getColumn (int clipStart, int noteStart, int duration, float& x0, float& width) const
{
    // With a clip at 960, a note at 480, zoom 0.08 and scroll 100, the left edge is 1440 * 0.08 -
    // 100 = 15.2. The sum is taken as a double, so large ticks cannot overflow an int.
    x0 = (float) ((double) clipStart + noteStart) * pixelsPerTick - (float) scrollX;
    // At zoom 0.08 a note of 240 ticks is 19.2 wide, while one of 60 ticks would be 4.8 and is
    // held at 6 so that it can still be hit.
    width = juce::jmax (6.0f, (float) duration * pixelsPerTick);
}

std::vector<VelocityLaneComponent::VelTarget> VelocityLaneComponent::findNotesAtX (int x) const
{
    std::vector<VelTarget> hits;
    const auto& tracks = context.getProject().tracks;
    const auto track = context.getSelectedTrackIndex();
    if (getWidth() <= 0 || getHeight() <= 0 || pixelsPerTick <= 0.0f || ! juce::isPositiveAndBelow (track, (int) tracks.size()))
        return hits;

    const auto& clips = tracks[(size_t) track].clips;
    for (int c = 0; c < (int) clips.size(); ++c)
    {
        const auto& notes = clips[(size_t) c].notes;
        for (int n = 0; n < (int) notes.size(); ++n)
        {
            float x0 = 0, width = 0;
            getColumn (clips[(size_t) c].startTick, notes[(size_t) n].startTick, notes[(size_t) n].durationTick, x0, width);
            // The right edge is exclusive: where one column ends exactly at the start of the next,
            // that x belongs to the later note only. Chords and overlapping columns give several
            // hits.
            if ((float) x >= x0 && (float) x < x0 + width)
                hits.push_back ({ track, c, n });
        }
    }
    return hits;
}

int VelocityLaneComponent::velocityFromY (int y) const
{
    const auto height = getHeight();
    // Below 5 pixels the divisor height - 4 would be zero or negative.
    if (height < 5)
        return 100;
    // Two pixels at the top and bottom are margin. In a lane 100 high, t runs from 0 to 96, and a
    // drag beyond the lane stays at the nearest end.
    const auto t = juce::jlimit (0, height - 4, y - 2);
    const auto a = (int) ((float) t * 127.0f / (float) (height - 4));
    // At height 100, y = 50 gives t = 48, a = 63 and velocity 64. The bottom gives a = 127, which
    // is held at velocity 1 because 0 is not a usable note-on velocity in MIDI.
    return a >= 127 ? 1 : 127 - a;
}

void VelocityLaneComponent::applyVelocity (const std::vector<VelTarget>& notes, int velocity)
{
    std::vector<MusicNote*> found;
    auto& tracks = context.getProject().tracks;
    for (const auto& target : notes)
    {
        if (! juce::isPositiveAndBelow (target.trackIndex, (int) tracks.size()))
            continue;
        auto& clips = tracks[(size_t) target.trackIndex].clips;
        if (! juce::isPositiveAndBelow (target.clipIndex, (int) clips.size()))
            continue;
        auto& clipNotes = clips[(size_t) target.clipIndex].notes;
        // Notes that already have the velocity are left out, so a drag that stays on one value
        // collects nothing and writes nothing.
        if (juce::isPositiveAndBelow (target.noteIndex, (int) clipNotes.size()) && clipNotes[(size_t) target.noteIndex].velocity != velocity)
            found.push_back (&clipNotes[(size_t) target.noteIndex]);
    }
    if (found.empty() || ! gesture)
        return;
    // Called before the first write, and only once some note is known to differ. The collected
    // pointers are used right after it and not kept, as they hold only while the note vectors stay
    // unresized.
    gesture->change();
    for (auto* note : found)
        note->velocity = velocity;
}

void VelocityLaneComponent::mouseDown (const juce::MouseEvent& event)
{
    targets.clear();
    dragging = false;

    const auto hits = findNotesAtX (event.x);
    if (hits.empty())
        return;

    // The selection refers to notes by index, so stale entries have to go before it is compared
    // with the hits.
    grid.purgeInvalidSelections();
    if (! grid.getSelection().empty())
        for (const auto& hit : hits)
            if (grid.isNoteSelected ({ hit.trackIndex, hit.clipIndex, hit.noteIndex }))
                targets.push_back (hit);
    // When none of the hits is selected, the selection is ignored and the press edits the whole
    // column.
    if (targets.empty())
        targets = hits;

    // The gesture has to exist before applyVelocity runs, which writes nothing without one.
    gesture.emplace (context, "edit");
    dragging = true;
    shownValue = velocityFromY (event.y);
    applyVelocity (targets, shownValue);
    repaint();
    grid.repaint();
}

void VelocityLaneComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;
    shownValue = velocityFromY (event.y);
    applyVelocity (targets, shownValue);
    // Targets that are still under the pointer were written by the call above and now match the
    // value, so this call skips them.
    applyVelocity (findNotesAtX (event.x), shownValue);
    repaint();
    grid.repaint();
}

void VelocityLaneComponent::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void VelocityLaneComponent::endGesture()
{
    if (gesture)
        gesture->end();
    // Can also be reached with no gesture open, from a release after a press on empty space.
    // Clearing dragging makes later drag events of the same press return at once.
    gesture.reset();
    dragging = false;
    targets.clear();
    shownValue = -1;
    repaint();
}

void VelocityLaneComponent::mouseMove (const juce::MouseEvent& event)
{
    setMouseCursor (findNotesAtX (event.x).empty() ? juce::MouseCursor::NormalCursor : juce::MouseCursor::UpDownResizeCursor);
}

void VelocityLaneComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    g.fillAll (juce::Colour (0xff17181b));
    g.setColour (Theme::textFaint.withAlpha (0.18f));
    g.fillRect (0, 0, width, 1);

    // Guides at velocities 25, 50, 75 and 100.
    g.setColour (juce::Colour (0x0dffffff));
    // The levels are 127 minus the velocity, scaled as in velocityFromY, so each guide lies where
    // a click gives about that velocity.
    for (const auto level : { 102, 77, 52, 27 })
        g.fillRect (0.0f, (float) level / 127.0f * (float) (height - 4) + 2.0f, (float) width, 1.0f);

    const auto& tracks = context.getProject().tracks;
    const auto track = context.getSelectedTrackIndex();
    if (juce::isPositiveAndBelow (track, (int) tracks.size()))
    {
        grid.purgeInvalidSelections();
        const auto hasSelection = ! grid.getSelection().empty();
        const juce::Colour selectedColour (0xff8ec4ff), plainColour (0xff9aa4b0);
        const auto& clips = tracks[(size_t) track].clips;
        for (int c = 0; c < (int) clips.size(); ++c)
        {
            const auto& notes = clips[(size_t) c].notes;
            for (int n = 0; n < (int) notes.size(); ++n)
            {
                const auto& note = notes[(size_t) n];
                float x0 = 0, column = 0;
                getColumn (clips[(size_t) c].startTick, note.startTick, note.durationTick, x0, column);
                if (x0 > (float) width || x0 + column < 0.0f)
                    continue;
                // A long note has a bar of at most 14 pixels at its start, although its whole
                // column reacts to the mouse. The narrowest column, 6 pixels, gives a bar of 5,
                // which leaves a gap to its neighbour.
                const auto barWidth = juce::jlimit (3.0f, 14.0f, column - 1.0f);
                // At height 100, velocity 127 is 95 pixels tall and velocity 64 about 47.9. The
                // minimum of 2 keeps the quietest notes visible.
                const auto barHeight = juce::jmax (2.0f, (float) note.velocity / 127.0f * (float) (height - 5));
                const juce::Rectangle<float> bar (x0, (float) height - 2.0f - barHeight, barWidth, barHeight);
                const auto selected = hasSelection && grid.isNoteSelected ({ track, c, n });
                const auto colour = selected ? selectedColour.withAlpha (0.88f) : plainColour.withAlpha (0.45f);
                g.setColour (colour);
                g.fillRect (bar);
                g.setColour (colour.brighter (0.15f));
                g.fillRect (bar.withHeight (3.0f));
                if (selected)
                {
                    g.setColour (selectedColour.withAlpha (0.8f));
                    g.drawRect (bar, 1.0f);
                }
            }
        }
    }

    // Drawn after the bars so that they cannot cover the readout.
    if (dragging && shownValue >= 0)
    {
        g.setColour (Theme::textBright);
        g.setFont (Theme::fontOptions (13.0f, juce::Font::bold));
        g.drawText (L10n::text ("Velocity: ", "ベロシティ: ") + juce::String (shownValue), juce::Rectangle<int> (8, 4, 140, 16),
                    juce::Justification::centredLeft, true);
    }
    g.setColour (Theme::textDim.withAlpha (0.7f));
    g.setFont (Theme::fontOptions (11.0f));
    g.drawText ("0", juce::Rectangle<int> (2, height - 13, 18, 12), juce::Justification::centredLeft, true);
}
