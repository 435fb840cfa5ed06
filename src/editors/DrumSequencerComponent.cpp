/*
 * Shows one drum track's pattern as a grid of steps and turns clicks, buttons and the swing slider
 * into edits of the song. Reading goes through readShownPattern, whose result refresh keeps in
 * `shown` for painting, hit tests and step limits. Changes go through editPattern, which reads the
 * song afresh, changes a copy, hands both states to DrumPatternWriting and refreshes. A timer
 * moves only the playhead. The track is looked up by id at each use, since its place in the song
 * can change.
 */
#include "editors/DrumSequencerComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TransportState.h"
#include "editors/TimelineGeometry.h"
#include "model/DrumPatternWriting.h"
#include "model/TrackLookup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

namespace
{
    // The controls' row, then a strip of step numbers above the line that ends the bar.
    constexpr int kTopBarHeight = 50;
    // The 12 pixel high numbers end at 48, just above the line that paint draws at 49.
    constexpr int kStepNumberTop = 36;
    constexpr int kRowHeight = 34;
    // Row names are drawn 72 pixels wide from x = 4, so they end at 76, short of the first step.
    constexpr int kGridLeft = 80;
    constexpr const char* kUndoDescription = "drum pattern";

    /** Tall enough for every row of the pattern, and never below the eight default rows' height. */
    int heightForRows (int rows)
    {
        // Eight rows give 50 + 34 * 8 + 8 = 330 pixels, the last 8 being a margin below the grid.
        return kTopBarHeight + kRowHeight * std::max (8, rows) + 8;
    }
}

// The order matters: buildDefaultPattern places its groove by row index, and fillRandom gives rows
// 0, 1 and 2 their own densities.
const std::array<DrumSequencerComponent::DefaultRow, 8> DrumSequencerComponent::kDefaultRows { {
    { 36, "Kick" }, { 38, "Snare" }, { 42, "Hi-Hat" }, { 46, "Open HH" },
    { 49, "Crash" }, { 51, "Ride" }, { 45, "Low Tom" }, { 48, "Mid Tom" },
} };

// `steps` sets only the step counts. The groove goes into the same cells for 16 and 32, so it is
// not repeated in steps 16 to 31. Each call makes a new id.
DrumPattern DrumSequencerComponent::buildDefaultPattern (int steps)
{
    DrumPattern pattern;
    pattern.id = juce::Uuid().toString();
    pattern.name = "Drum Pattern";
    pattern.numSteps = steps;
    for (const auto& voice : kDefaultRows)
    {
        DrumRow row;
        row.name = voice.name;
        row.pitch = voice.pitch;
        row.numSteps = steps;
        pattern.rows.push_back (row);
    }

    const auto setOn = [&pattern] (size_t row, std::initializer_list<int> onSteps, int velocity)
    {
        for (auto s : onSteps)
            pattern.rows[row].steps[(size_t) s] = { true, velocity };
    };
    // Counted in sixteenths from 0, the kick falls on beats 1 and 3, the snare on 2 and 4, and the
    // hi-hat on each eighth.
    setOn (0, { 0, 8 }, 100);
    setOn (1, { 4, 12 }, 90);
    setOn (2, { 0, 2, 4, 6, 8, 10, 12, 14 }, 75);
    return pattern;
}

juce::String DrumSequencerComponent::voiceName (int pitch)
{
    // JUCE returns null for a pitch outside the General MIDI drum range, and juce::String takes
    // that as empty. Pitch 20 therefore becomes "G#0", with middle C counted as C4.
    const juce::String name (juce::MidiMessage::getRhythmInstrumentName (pitch));
    return name.isNotEmpty() ? name : juce::MidiMessage::getMidiNoteName (pitch, true, true, 4);
}

std::optional<DrumPattern> DrumSequencerComponent::patternFromClip (const MusicClip& clip, int ppq)
{
    return DrumPattern::readFromClip (clip, ppq, buildDefaultPattern (16), voiceName);
}

//==============================================================================
DrumSequencerComponent::DrumSequencerComponent (EditContext& context, int trackIndex)
    : owner (context),
      trackId (juce::isPositiveAndBelow (trackIndex, (int) context.getProject().tracks.size())
                   ? context.getProject().tracks[(size_t) trackIndex].id : juce::String())
{
    // The item ids are the step counts themselves. For a pattern of another length refresh selects
    // id 0, which is no item, and the callback ignores that id.
    stepCountBox.addItem (L10n::text ("16 steps", "16ステップ"), 16);
    stepCountBox.addItem (L10n::text ("32 steps", "32ステップ"), 32);
    stepCountBox.setSelectedId (16, juce::dontSendNotification);
    stepCountBox.onChange = [this]
    {
        const auto id = stepCountBox.getSelectedId();
        if (id == 16 || id == 32)
            onStepCountChanged (id);
    };
    addAndMakeVisible (stepCountBox);

    swingLabel.setText (L10n::text ("Swing", "スウィング"), juce::dontSendNotification);
    swingLabel.setFont (Theme::fontOptions (12.0f));
    swingLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    addAndMakeVisible (swingLabel);

    swingSlider.setRange (0.0, 0.66, 0.01);
    swingSlider.setValue (0.0, juce::dontSendNotification);
    swingSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    swingSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    swingSlider.setTooltip (L10n::text ("Swing amount (0 = straight, 0.66 = max swing)",
                                        "スウィング量（0 = ストレート、0.66 = 最大）"));
    // The value changes of one drag go into the gesture opened here. A value change with no
    // gesture open becomes an edit of its own.
    swingSlider.onDragStart = [this]
    {
        swingDragEnded = false;
        swingAtDragStart = swingSlider.getValue();
        swingGesture.emplace (owner, kUndoDescription);
    };
    swingSlider.onDragEnd = [this]
    {
        finishSwingGesture();
        // The flag has to be cleared before refresh runs, because refresh leaves the slider alone
        // while it is set.
        if (std::exchange (swingDragEnded, false))
            refresh();   // the slider shows the song's swing again
    };
    swingSlider.onValueChange = [this]
    {
        // The gesture is already closed here, so without this return each further move of the drag
        // would become a separate undo step.
        if (swingDragEnded)
            return;
        const auto swing = (float) swingSlider.getValue();
        editPattern ([swing] (DrumPattern& pattern) { pattern.swing = swing; },
                     swingGesture ? &*swingGesture : nullptr);
    };
    addAndMakeVisible (swingSlider);

    clearButton.setButtonText (L10n::text ("Clear", "クリア"));
    fillButton.setButtonText (L10n::text ("Fill", "フィル"));
    clearButton.onClick = [this] { clearAll(); };
    fillButton.onClick = [this] { fillRandom(); };
    addAndMakeVisible (clearButton);
    addAndMakeVisible (fillButton);

    targetLabel.setFont (Theme::fontOptions (12.0f));
    targetLabel.setColour (juce::Label::textColourId, Theme::textDim);
    targetLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (targetLabel);

    refresh();
    // refresh has to run first, as the height comes from the number of rows in the pattern it
    // read.
    setSize (700, heightForRows (shown.has_value() ? (int) shown->rows.size() : 8));
    startTimerHz (24);
}

DrumSequencerComponent::~DrumSequencerComponent()
{
    stopTimer();
}

//==============================================================================
MusicTrack* DrumSequencerComponent::findTrack() const
{
    auto& song = owner.getProject();
    const auto index = TrackLookup::indexOfId (song, trackId);
    // The pointer leads into the song's track vector, so look the track up again after anything
    // that may add, remove or replace tracks.
    return index >= 0 ? &song.tracks[(size_t) index] : nullptr;
}

int DrumSequencerComponent::getTrackIndex() const
{
    return TrackLookup::indexOfId (owner.getProject(), trackId);
}

std::optional<DrumPattern> DrumSequencerComponent::readShownPattern() const
{
    const auto* track = findTrack();
    if (track == nullptr)
        return std::nullopt;

    const auto ppq = owner.getProject().ppq;
    if (track->hasDrumPattern)
    {
        // Works on a copy, so the clip id can be changed below without touching the song.
        auto pattern = track->drumPattern;
        if (const auto written = DrumPatternWriting::findWrittenClip (*track, ppq); written >= 0)
        {
            pattern.clipId = track->clips[(size_t) written].id;
            return pattern;
        }
        // Edited since: what the clip holds now is the pattern, when the steps can hold it.
        for (const auto& clip : track->clips)
            if (pattern.clipId.isNotEmpty() && clip.id == pattern.clipId)
                if (auto read = DrumPattern::readFromClip (clip, ppq, pattern, voiceName))
                    return read;
        // The clip is gone or its notes do not fit the steps, so the pattern lets go of it: with
        // an empty id the next edit goes to a new clip.
        pattern.clipId = {};
        pattern.madeClip = false;
        return pattern;
    }

    std::vector<const MusicClip*> byTime;
    for (const auto& clip : track->clips)
        byTime.push_back (&clip);
    // Sorting pointers leaves the track's own clip order alone, and the stable sort keeps that
    // order for clips that start on the same tick.
    std::stable_sort (byTime.begin(), byTime.end(), [] (const MusicClip* a, const MusicClip* b) { return a->startTick < b->startTick; });
    for (const auto* clip : byTime)
        if (auto read = patternFromClip (*clip, ppq))
            return read;
    return buildDefaultPattern (16);
}

int DrumSequencerComponent::getWritableSteps() const
{
    if (! shown.has_value())
        return 0;
    auto steps = std::min (shown->numSteps, DrumRow::kMaxSteps);
    if (const auto* track = findTrack(); track != nullptr && shown->clipId.isNotEmpty())
        for (const auto& clip : track->clips)
            if (clip.id == shown->clipId)
            {
                const std::int64_t sixteenth = std::max (1, owner.getProject().ppq / 4);
                // Rounds up, so a step that starts inside the clip counts even when the clip ends
                // before the step does. At 480 ticks per quarter a sixteenth is 120 ticks, and a
                // clip of 1000 ticks gives (1000 + 119) / 120 = 9 steps, the ninth starting at
                // 960. A pattern without a clip is limited only by its step count.
                steps = (int) std::min<std::int64_t> (steps, (clip.lengthTick + sixteenth - 1) / sixteenth);
            }
    return steps;
}

juce::String DrumSequencerComponent::getPastClipNote() const
{
    if (! shown.has_value() || getWritableSteps() >= std::min (shown->numSteps, DrumRow::kMaxSteps))
        return {};
    return L10n::text ("Past the end of the clip:\nlengthen the clip to use these steps.",
                       "クリップの終わりより後ろのステップです。\nクリップを長くすると使えます。");
}

juce::String DrumSequencerComponent::getTooltip()
{
    const auto note = getPastClipNote();
    // The note is also empty when there is no pattern, so this test has to come before `shown` is
    // read.
    if (note.isEmpty() || shown->rows.empty())
        return {};
    // Spans from the first step past the clip in the top row to the last step in the bottom row,
    // gaps between cells included. With 9 of 16 steps writable that is the columns of steps 9 to
    // 15. paint covers the same area with the note.
    const auto past = getStepBounds (0, getWritableSteps())
                          .getUnion (getStepBounds ((int) shown->rows.size() - 1, std::min (shown->numSteps, DrumRow::kMaxSteps) - 1));
    return past.contains (pointer) ? note : juce::String();
}

bool DrumSequencerComponent::isWritableCell (int row, int step) const
{
    // The check uses `shown`, while editPattern changes a pattern it reads afresh. Row and step
    // are sure to mean the same cell in both only if refresh has run since the song last changed.
    return shown.has_value() && juce::isPositiveAndBelow (row, (int) shown->rows.size())
        && juce::isPositiveAndBelow (step, getWritableSteps());
}

void DrumSequencerComponent::refresh()
{
    // Without its track the page shows only its message: no control would do anything.
    const auto bound = findTrack() != nullptr;
    for (auto* control : std::initializer_list<juce::Component*> { &stepCountBox, &swingLabel, &swingSlider, &clearButton, &fillButton, &targetLabel })
        control->setVisible (bound);

    shown = readShownPattern();
    if (shown.has_value())
    {
        const auto steps = shown->numSteps;
        stepCountBox.setSelectedId (steps == 16 || steps == 32 ? steps : 0, juce::dontSendNotification);
        // editPattern refreshes after each move of a drag. Setting the slider then would disturb
        // the value that finishSwingGesture compares with the one at the start.
        if (! swingGesture && ! swingDragEnded)
            swingSlider.setValue (shown->swing, juce::dontSendNotification);

        juce::String clipName;
        if (const auto* track = findTrack(); track != nullptr && shown->clipId.isNotEmpty())
            for (const auto& clip : track->clips)
                if (clip.id == shown->clipId)
                    clipName = clip.name.isNotEmpty() ? clip.name : L10n::text ("(unnamed clip)", "（名前のないクリップ）");
        const auto target = clipName.isNotEmpty() ? clipName : L10n::text ("a new clip", "新しいクリップ");
        targetLabel.setText (L10n::text ("Writes to: ", "書き込み先: ") + target, juce::dontSendNotification);
        targetLabel.setTooltip (clipName.isNotEmpty()
            ? L10n::text ("Edits change only the notes of the steps they change in this clip.",
                          "編集はこのクリップの、変えたステップのノートだけを変更します。")
            : L10n::text ("The first edit writes the pattern into a new clip after the track's last one; the track's other clips stay as they are.",
                          "最初の編集でパターンをトラックの最後のクリップの後ろの新しいクリップに書き込みます。他のクリップはそのままです。"));
    }
    repaint();
}

void DrumSequencerComponent::editPattern (const std::function<void (DrumPattern&)>& change, EditGesture* gesture)
{
    const auto before = readShownPattern();
    if (! before.has_value())
        return;
    // Copied rather than read a second time, because a second read of a track without a pattern
    // could build another default one with a new id.
    auto after = *before;
    change (after);
    // Compared as JSON text, so a change counts only if toVar stores it. Clear on a pattern with
    // no active step ends here, with nothing written and no undo step.
    if (juce::JSON::toString (after.toVar()) == juce::JSON::toString (before->toVar()))
        return;

    // Holds `before` and `after` by reference, so it must run before this method returns.
    // findTrack looks in the owner's project, so `song` has to be that same project.
    const auto write = [this, &before, &after] (MusicProject& song)
    {
        if (auto* bound = findTrack())
            DrumPatternWriting::write (*bound, *before, after, song.ppq, TimelineGeometry::ticksPerBar (song));
    };
    if (gesture != nullptr)
        write (gesture->change());
    else
        owner.edit (kUndoDescription, write);
    // The edit may have made a new clip, which changes the target label and the number of writable
    // steps.
    refresh();
}

//==============================================================================
void DrumSequencerComponent::toggleStep (int row, int step)
{
    if (! isWritableCell (row, step))
        return;

    editPattern ([row, step] (DrumPattern& pattern)
    {
        auto& cell = pattern.rows[(size_t) row].steps[(size_t) step];
        cell.active = ! cell.active;
        // Switching a step off keeps its velocity, so switching it on again brings the old one
        // back. A stored 0 is replaced, since MIDI treats a note-on with velocity 0 as a note-off.
        if (cell.active && cell.velocity <= 0)
            cell.velocity = 100;
    });
}

void DrumSequencerComponent::setStepVelocity (int row, int step, int velocity)
{
    if (! isWritableCell (row, step))
        return;

    editPattern ([row, step, velocity] (DrumPattern& pattern)
    {
        // Leaves `active` as it is, so the velocity of a silent step is stored until the step is
        // switched on.
        pattern.rows[(size_t) row].steps[(size_t) step].velocity = DrumStep::kVelocityRange.clamp (velocity);
    });
}

void DrumSequencerComponent::onStepCountChanged (int steps)
{
    // Steps past the new count stay stored, so going back to 32 shows them again.
    editPattern ([steps] (DrumPattern& pattern)
    {
        // The pattern and its rows each carry a step count, and they are set together so that they
        // stay equal.
        pattern.numSteps = steps;
        for (auto& row : pattern.rows)
            row.numSteps = steps;
    });
}

void DrumSequencerComponent::clearAll()
{
    editPattern ([] (DrumPattern& pattern)
    {
        // Goes through all stored cells, also those past the step count or the clip's end, which
        // fillRandom leaves alone. Velocities stay.
        for (auto& row : pattern.rows)
            for (auto& cell : row.steps)
                cell.active = false;
    });
}

void DrumSequencerComponent::fillRandom()
{
    const auto writable = getWritableSteps();
    editPattern ([this, writable] (DrumPattern& pattern)
    {
        for (size_t r = 0; r < pattern.rows.size(); ++r)
        {
            // Kick and snare sparse, hi-hat busy, the rest rare.
            const auto chance = r < 2 ? 0.25f : (r == 2 ? 0.5f : 0.15f);
            for (int s = 0; s < writable; ++s)
            {
                auto& cell = pattern.rows[r].steps[(size_t) s];
                // One draw decides the cell, and an active one draws again for a velocity of 70 to
                // 126. Changing the order or number of draws changes what a given seed produces.
                cell.active = random.nextFloat() < chance;
                if (cell.active)
                    cell.velocity = 70 + random.nextInt (57);
            }
        }
    });
}

void DrumSequencerComponent::endGesture()
{
    // Without a running drag the flag must stay clear, because only the end of a drag resets it
    // and the slider would otherwise ignore its next change.
    if (! swingGesture)
        return;
    finishSwingGesture();
    swingDragEnded = true;
}

void DrumSequencerComponent::finishSwingGesture()
{
    // onDragEnd calls this again after endGesture has closed the step, and that second call must
    // do nothing.
    if (! swingGesture)
        return;
    // Its first change stored the track's pattern, which a drag back to its start leaves behind.
    if (swingSlider.getValue() == swingAtDragStart)
        swingGesture->takeBack();
    else
        swingGesture->end();
    swingGesture.reset();
}

//==============================================================================
int DrumSequencerComponent::getStepWidth() const
{
    const auto steps = shown.has_value() ? std::max (1, shown->numSteps) : 16;
    // At 700 pixels, 16 steps get (700 - 128) / 16 = 35 each, while 32 steps would get 17 and are
    // held at 20.
    return std::max (20, (getWidth() - 128) / steps);
}

juce::Rectangle<int> DrumSequencerComponent::getStepBounds (int row, int step) const
{
    const auto w = getStepWidth();
    // With steps 35 wide, row 1, step 4 lies at x = 80 + 4 * 35 = 220, y = 50 + 3 + 34 = 87 and
    // measures 33 by 28. That leaves gaps of 2 pixels between steps and 6 between rows.
    return { kGridLeft + step * w, kTopBarHeight + 3 + kRowHeight * row, w - 2, 28 };
}

juce::Point<int> DrumSequencerComponent::cellAt (juce::Point<int> position) const
{
    // The point returned holds the row in x and the step in y. Only writable steps are searched,
    // so a step past the clip's end gives -1, -1 just like a gap or the margin.
    if (shown.has_value())
        for (int r = 0; r < (int) shown->rows.size(); ++r)
            for (int s = 0; s < getWritableSteps(); ++s)
                if (getStepBounds (r, s).contains (position))
                    return { r, s };
    return { -1, -1 };
}

void DrumSequencerComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto cell = cellAt (e.getPosition());
    if (cell.x < 0)
        return;
    if (e.mods.isRightButtonDown())
        openVelocityMenu (cell.x, cell.y);
    else
        toggleStep (cell.x, cell.y);
}

void DrumSequencerComponent::mouseMove (const juce::MouseEvent& e)
{
    // Kept apart from the hovered cell, because the tooltip needs the position over steps that
    // cellAt does not report.
    pointer = e.getPosition();
    const auto cell = cellAt (e.getPosition());
    if (cell.x == hoverRow && cell.y == hoverStep)
        return;
    hoverRow = cell.x;
    hoverStep = cell.y;
    repaint();
}

void DrumSequencerComponent::mouseExit (const juce::MouseEvent&)
{
    // This point lies outside the area that getTooltip tests, so no note is given after the mouse
    // has left.
    pointer = { -1, -1 };
    if (hoverRow < 0)
        return;
    hoverRow = hoverStep = -1;
    repaint();
}

void DrumSequencerComponent::openVelocityMenu (int row, int step)
{
    if (! isWritableCell (row, step))
        return;

    const auto velocity = shown->rows[(size_t) row].steps[(size_t) step].velocity;
    juce::PopupMenu menu;
    // The menu runs asynchronously, so the sequencer may be deleted while it is open; the
    // SafePointer then turns null. setStepVelocity checks the cell again, as the pattern may have
    // changed meanwhile.
    menu.addCustomItem (1, std::make_unique<VelItem> (velocity,
        [safeThis = juce::Component::SafePointer<DrumSequencerComponent> (this), row, step] (int v)
        {
            if (safeThis != nullptr)
                safeThis->setStepVelocity (row, step, v);
        }));
    // The pop-up opens at the step it edits.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                  .withTargetScreenArea (localAreaToGlobal (getStepBounds (row, step))));
}

//==============================================================================
DrumSequencerComponent::VelItem::VelItem (int initialVelocity, std::function<void (int)> changed)
    : juce::PopupMenu::CustomComponent (false), velocity (initialVelocity), onChange (std::move (changed))
{
}

void DrumSequencerComponent::VelItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 180;
    idealHeight = 40;
}

void DrumSequencerComponent::VelItem::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.getPosition().x, y = e.getPosition().y;
    // These limits match the bar that paint draws, 4 pixels in from each side and 12 high from y =
    // 22. A press elsewhere leaves the menu open.
    if (x < 4 || x >= getWidth() - 4 || y < 22 || y > 33)
        return;

    // A narrow item would divide by zero or less: the track is held at one pixel.
    const auto t = juce::jlimit (0.0f, 1.0f, (float) (x - 4) / (float) std::max (1, getWidth() - 8));
    // In an item 180 wide the bar is 172 pixels. A press at x = 90 gives t = 86 / 172 = 0.5 and
    // velocity 63 + 1 = 64, and one at x = 4 gives 1, never 0.
    velocity = (int) std::floor (t * 126.0f) + 1;
    repaint();
    if (onChange != nullptr)
        onChange (velocity);
    // The item is built without automatic triggering, so this call is what closes the menu on a
    // press. It comes last because the item goes away with its menu.
    triggerMenuItem();
}

void DrumSequencerComponent::VelItem::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a3441));
    g.setColour (juce::Colour (0xffcccccc));
    g.setFont (Theme::fontOptions (11.0f));
    g.drawText (L10n::text ("Velocity: ", "ベロシティ: ") + juce::String (velocity),
                juce::Rectangle<int> (4, 2, getWidth() - 8, 16), juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff323d4b));
    g.fillRoundedRectangle (juce::Rectangle<int> (4, 22, getWidth() - 8, 12).toFloat(), 4.0f);
    g.setColour (Theme::accentLight);
    // At width 180, velocity 64 fills 170 * 63 / 126 = 85 pixels; velocity 1 leaves the bar empty
    // and 127 fills all 170.
    const auto barWidth = std::max (0, (getWidth() - 10) * (velocity - 1) / 126);
    g.fillRoundedRectangle (juce::Rectangle<int> (5, 23, barWidth, 10).toFloat(), 3.0f);
}

//==============================================================================
void DrumSequencerComponent::updatePlayhead()
{
    auto step = -1;
    const auto& transport = owner.getTransport();
    if (const auto* track = findTrack(); track != nullptr && shown.has_value() && transport.isPlaying()
                                         && shown->numSteps >= 1)
    {
        // The steps count from the start of the pattern's clip.
        std::int64_t origin = 0;
        for (const auto& clip : track->clips)
            if (clip.id == shown->clipId)
                origin = clip.startTick;
        // A resolution below 4 ticks per quarter would make a sixteenth zero ticks long.
        const std::int64_t stepTicks = std::max (1, owner.getProject().ppq / 4);
        const auto index = ((std::int64_t) transport.getPlayheadTick() - origin) / stepTicks;
        // The pattern repeats along the timeline, so step 19 of a 16-step pattern lights step 3.
        // C++ keeps the sign of a remainder, hence the added count: two steps before the clip, -2
        // becomes 14.
        step = (int) (((index % shown->numSteps) + shown->numSteps) % shown->numSteps);
    }
    // The timer runs far more often than the step changes, so the grid is repainted only on a
    // change.
    if (step != playheadStep)
    {
        playheadStep = step;
        repaint();
    }
}

void DrumSequencerComponent::timerCallback()
{
    updatePlayhead();
}

//==============================================================================
void DrumSequencerComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgPanel);

    if (findTrack() == nullptr)
    {
        g.setColour (Theme::textSecondary);
        g.setFont (Theme::fontOptions (14.0f));
        g.drawText (L10n::text ("No drum track selected.", "ドラムトラックが選択されていません。"),
                    getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    if (! shown.has_value())
        return;

    const auto& pattern = *shown;
    const auto width = getWidth();
    const auto stepWidth = getStepWidth();
    // Capped because the loop below reads the row's stored cells by this count.
    const auto steps = std::min (pattern.numSteps, DrumRow::kMaxSteps);
    const auto writable = getWritableSteps();

    g.setColour (Theme::bgToolbar);
    // Has to be filled before the rows are drawn, since the first row puts the step numbers into
    // this bar.
    g.fillRect (0, 0, width, kTopBarHeight);

    for (int r = 0; r < (int) pattern.rows.size(); ++r)
    {
        const auto& row = pattern.rows[(size_t) r];
        const auto top = kTopBarHeight + kRowHeight * r;
        g.setColour (r % 2 == 0 ? Theme::bgGrid : Theme::bgEditor);
        g.fillRect (0, top, width, kRowHeight);
        // A regular face: bold at this size runs the dots of the "i" into their stems.
        g.setColour (Theme::textPrimary);
        g.setFont (Theme::fontOptions (12.5f));
        g.drawText (row.name, juce::Rectangle<int> (4, top, 72, kRowHeight), juce::Justification::centredLeft, true);

        for (int s = 0; s < steps; ++s)
        {
            const auto cell = getStepBounds (r, s);
            const auto& step = row.steps[(size_t) s];
            const auto inside = s < writable;
            juce::Colour colour;
            if (! inside)
            {
                // Past the end of the pattern's clip: shown, not written.
                colour = (step.active ? Theme::accentDark : Theme::bgDarker).withAlpha (0.55f);
            }
            else if (step.active)
            {
                // An active step shows the playhead but not the mouse; on an inactive one both
                // brighten the shade and can add up.
                colour = s == playheadStep ? Theme::accentBright : Theme::accent;
            }
            else
            {
                // Groups of four steps alternate in shade.
                colour = (s % 8) >= 4 ? Theme::bgMenu : Theme::bgSection;
                if (s == playheadStep)
                    colour = colour.brighter (0.15f);
                if (r == hoverRow && s == hoverStep)
                    colour = colour.brighter (0.08f);
            }
            g.setColour (colour);
            g.fillRoundedRectangle (cell.toFloat(), 3.0f);

            if (step.active && inside)
            {
                // The velocity strip is h + 2 pixels high, from 2 at velocity 1 to 7 at 127.
                // Velocity 100 gives 495 / 126 = 3, so 5 pixels.
                const auto h = (5 * step.velocity - 5) / 126;
                g.setColour (Theme::accentLight.withAlpha (0.9f));
                g.fillRect (cell.getX(), cell.getBottom() - 2 - h, cell.getWidth(), h + 2);
            }

            g.setColour (Theme::bgDarker);
            g.drawRoundedRectangle (cell.toFloat(), 3.0f, 1.0f);

            // The first row alone draws the numbers, counted from 1: 1, 5, 9, 13 over 16 steps.
            if (r == 0 && s % 4 == 0)
            {
                g.setColour (Theme::textTertiary);
                g.setFont (Theme::fontOptions (12.0f));
                g.drawText (juce::String (s + 1), juce::Rectangle<int> (cell.getX(), kStepNumberTop, stepWidth - 2, 12),
                            juce::Justification::centred, false);
            }
        }
    }

    // Over the steps past the clip's end, which take no clicks, the grid says why.
    if (const auto note = getPastClipNote(); note.isNotEmpty() && ! pattern.rows.empty())
    {
        // Drawn after all rows, because the half-transparent veil has to lie over the cells. A
        // note that is not empty means writable < steps, so the area holds at least one column.
        const auto area = getStepBounds (0, writable).getUnion (getStepBounds ((int) pattern.rows.size() - 1, steps - 1));
        g.setColour (Theme::bgDarker.withAlpha (0.5f));
        g.fillRoundedRectangle (area.toFloat(), 4.0f);
        g.setColour (Theme::textSecondary);
        g.setFont (Theme::fontOptions (13.0f));
        g.drawFittedText (note, area.reduced (8), juce::Justification::centred, 6, 0.9f);
    }

    g.setColour (Theme::bgDarker);
    g.drawHorizontalLine (kTopBarHeight - 1, 0.0f, (float) width);
}

void DrumSequencerComponent::resized()
{
    // The controls end at y = 30, above the step numbers at 36. They keep fixed places, and the
    // target label takes the remaining width, 306 pixels at 700, or none in a narrow window.
    stepCountBox.setBounds (4, 6, 90, 24);
    swingLabel.setBounds (100, 8, 40, 20);
    swingSlider.setBounds (144, 8, 120, 20);
    clearButton.setBounds (272, 6, 50, 24);
    fillButton.setBounds (328, 6, 50, 24);
    targetLabel.setBounds (386, 8, std::max (0, getWidth() - 394), 20);
}
