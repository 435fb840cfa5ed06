#include "editors/DrumSequencerComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TransportState.h"
#include "editors/TimelineGeometry.h"
#include "model/TickMath.h"
#include "model/TrackLookup.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <set>

namespace
{
    // The controls' row, then a strip of step numbers above the line that ends the bar.
    constexpr int kTopBarHeight = 50;
    constexpr int kStepNumberTop = 36;
    constexpr int kRowHeight = 34;
    constexpr int kGridLeft = 80;
    constexpr const char* kUndoDescription = "drum pattern";
    constexpr int kMaxDerivedRows = 16;

    /** Tall enough for every row of the pattern, and never below the eight default rows' height. */
    int heightForRows (int rows)
    {
        return kTopBarHeight + kRowHeight * std::max (8, rows) + 8;
    }
}

const std::array<DrumSequencerComponent::DefaultRow, 8> DrumSequencerComponent::kDefaultRows { {
    { 36, "Kick" }, { 38, "Snare" }, { 42, "Hi-Hat" }, { 46, "Open HH" },
    { 49, "Crash" }, { 51, "Ride" }, { 45, "Low Tom" }, { 48, "Mid Tom" },
} };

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
    setOn (0, { 0, 8 }, 100);
    setOn (1, { 4, 12 }, 90);
    setOn (2, { 0, 2, 4, 6, 8, 10, 12, 14 }, 75);
    return pattern;
}

std::optional<DrumPattern> DrumSequencerComponent::patternFromClip (const MusicClip& clip, int ppq)
{
    const auto step = ppq / 4;
    if (step < 1 || clip.notes.empty() || clip.lengthTick > DrumRow::kMaxSteps * step)
        return std::nullopt;

    const auto steps = clip.lengthTick <= 16 * step ? 16 : 32;
    std::map<int, std::vector<std::pair<int, int>>> hitsByPitch;   // pitch -> (step, velocity)
    std::set<std::pair<int, int>> taken;
    for (const auto& note : clip.notes)
    {
        const auto index = note.startTick / step;
        if (note.startTick < 0 || note.startTick % step != 0 || index >= steps
            || ! taken.insert ({ note.pitch, index }).second)
            return std::nullopt;
        hitsByPitch[note.pitch].emplace_back (index, note.velocity);
    }

    auto pattern = buildDefaultPattern (steps);
    pattern.name = clip.name;
    for (auto& row : pattern.rows)
        for (auto& cell : row.steps)
            cell.active = false;
    for (const auto& [pitch, hits] : hitsByPitch)
    {
        const auto known = std::find_if (pattern.rows.begin(), pattern.rows.end(),
                                         [pitch = pitch] (const DrumRow& row) { return row.pitch == pitch; });
        if (known != pattern.rows.end())
            continue;
        DrumRow row;
        row.name = juce::MidiMessage::getRhythmInstrumentName (pitch);
        if (row.name.isEmpty())
            row.name = juce::MidiMessage::getMidiNoteName (pitch, true, true, 4);
        row.pitch = pitch;
        row.numSteps = steps;
        pattern.rows.push_back (row);
    }
    if ((int) pattern.rows.size() > kMaxDerivedRows)
        return std::nullopt;

    for (auto& row : pattern.rows)
        if (const auto hits = hitsByPitch.find (row.pitch); hits != hitsByPitch.end())
            for (const auto& [index, velocity] : hits->second)
                row.steps[(size_t) index] = { true, DrumStep::kVelocityRange.clamp (velocity) };
    return pattern;
}

//==============================================================================
DrumSequencerComponent::DrumSequencerComponent (EditContext& context, int trackIndex)
    : owner (context),
      trackId (juce::isPositiveAndBelow (trackIndex, (int) context.getProject().tracks.size())
                   ? context.getProject().tracks[(size_t) trackIndex].id : juce::String())
{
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
    swingSlider.onDragStart = [this] { swingGesture.emplace (owner, kUndoDescription); };
    swingSlider.onDragEnd = [this]
    {
        if (swingGesture)
            swingGesture->end();
        swingGesture.reset();
    };
    swingSlider.onValueChange = [this]
    {
        if (! swingGesture)
            return editPattern ([] (DrumPattern&) {});
        if (auto* track = patternTrack())
        {
            swingGesture->change();
            renderPattern (*track);
        }
    };
    addAndMakeVisible (swingSlider);

    clearButton.setButtonText (L10n::text ("Clear", "クリア"));
    fillButton.setButtonText (L10n::text ("Fill", "フィル"));
    clearButton.onClick = [this] { clearAll(); };
    fillButton.onClick = [this] { fillRandom(); };
    addAndMakeVisible (clearButton);
    addAndMakeVisible (fillButton);

    ensurePattern();
    refresh();

    const auto* track = patternTrack();
    setSize (700, heightForRows (track != nullptr ? (int) track->drumPattern.rows.size() : 8));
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
    return index >= 0 ? &song.tracks[(size_t) index] : nullptr;
}

MusicTrack* DrumSequencerComponent::patternTrack() const
{
    auto* track = findTrack();
    return track != nullptr && track->hasDrumPattern ? track : nullptr;
}

int DrumSequencerComponent::getTrackIndex() const
{
    return TrackLookup::indexOfId (owner.getProject(), trackId);
}

void DrumSequencerComponent::refresh()
{
    // Without its track the page shows only its message: no control would do anything.
    const auto bound = findTrack() != nullptr;
    for (auto* control : std::initializer_list<juce::Component*> { &stepCountBox, &swingLabel, &swingSlider, &clearButton, &fillButton })
        control->setVisible (bound);

    if (auto* track = patternTrack())
    {
        const auto steps = track->drumPattern.numSteps;
        stepCountBox.setSelectedId (steps == 16 || steps == 32 ? steps : 0, juce::dontSendNotification);
    }
    repaint();
}

void DrumSequencerComponent::ensurePattern()
{
    auto* track = findTrack();
    if (track == nullptr || track->hasDrumPattern)
        return;

    // Installing the pattern, with its clip and rendering, is one undo step.
    owner.edit (kUndoDescription, [&] (MusicProject& song)
    {
        track->hasDrumPattern = true;
        const auto* first = track->clips.empty() ? nullptr : &track->clips.front();
        if (first != nullptr && ! first->notes.empty())
        {
            if (auto derived = patternFromClip (*first, song.ppq))
            {
                // The notes already are the pattern: they stay as they are until a step is edited.
                track->drumPattern = std::move (*derived);
                return;
            }
            insertPatternClipAfterLastClip (*track);
            owner.setStatusMessage (L10n::text ("The drum pattern went into a new clip: the track's notes do not fit its steps and stay as they are.",
                                                "トラックのノートはステップに合わないためそのまま残し、ドラムパターンは新しいクリップに書き込みました。"));
        }
        track->drumPattern = buildDefaultPattern (stepCountBox.getSelectedId() == 32 ? 32 : 16);
        renderPattern (*track);
    });
}

void DrumSequencerComponent::insertPatternClipAfterLastClip (MusicTrack& track)
{
    const auto& song = owner.getProject();
    const auto bar = std::max (1, TimelineGeometry::ticksPerBar (song));
    std::int64_t end = 0;
    for (const auto& clip : track.clips)
        end = std::max (end, (std::int64_t) clip.startTick + clip.lengthTick);

    MusicClip clip;
    clip.id = juce::Uuid().toString();
    clip.name = "Drums";
    clip.startTick = TickMath::clampTick ((end + bar - 1) / bar * bar);
    clip.lengthTick = 4 * song.ppq;
    track.clips.insert (track.clips.begin(), std::move (clip));

    if (owner.getSelectedTrackIndex() == getTrackIndex() && owner.getSelectedClipIndex() >= 0)
        owner.setSelectedClipIndex (owner.getSelectedClipIndex() + 1);
}

void DrumSequencerComponent::editPattern (const std::function<void (DrumPattern&)>& change)
{
    if (patternTrack() == nullptr)
        return;
    owner.edit (kUndoDescription, [&] (MusicProject&)
    {
        if (auto* track = patternTrack())
        {
            change (track->drumPattern);
            renderPattern (*track);
        }
    });
}

void DrumSequencerComponent::renderPattern (MusicTrack& track)
{
    const auto ppq = owner.getProject().ppq;
    if (track.clips.empty())
    {
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.name = "Drums";
        clip.startTick = 0;
        clip.lengthTick = 4 * ppq;
        track.clips.push_back (std::move (clip));
    }

    auto& clip = track.clips.front();
    track.drumPattern.fillClip (clip, ppq, (float) swingSlider.getValue());
    clip.name = track.drumPattern.name;
}

//==============================================================================
void DrumSequencerComponent::toggleStep (int row, int step)
{
    auto* track = patternTrack();
    if (track == nullptr || ! juce::isPositiveAndBelow (row, (int) track->drumPattern.rows.size())
        || ! juce::isPositiveAndBelow (step, DrumRow::kMaxSteps))
        return;

    editPattern ([row, step] (DrumPattern& pattern)
    {
        auto& cell = pattern.rows[(size_t) row].steps[(size_t) step];
        cell.active = ! cell.active;
        if (cell.active && cell.velocity <= 0)
            cell.velocity = 100;
    });
    repaint();
}

void DrumSequencerComponent::setStepVelocity (int row, int step, int velocity)
{
    auto* track = patternTrack();
    if (track == nullptr || ! juce::isPositiveAndBelow (row, (int) track->drumPattern.rows.size())
        || ! juce::isPositiveAndBelow (step, DrumRow::kMaxSteps))
        return;

    editPattern ([row, step, velocity] (DrumPattern& pattern)
    {
        pattern.rows[(size_t) row].steps[(size_t) step].velocity = DrumStep::kVelocityRange.clamp (velocity);
    });
    repaint();
}

void DrumSequencerComponent::onStepCountChanged (int steps)
{
    auto* track = findTrack();
    if (track == nullptr)
        return;

    owner.edit (kUndoDescription, [&] (MusicProject&)
    {
        if (track->hasDrumPattern)
        {
            // Steps past the new count stay stored, so going back to 32 shows them again.
            track->drumPattern.numSteps = steps;
            for (auto& row : track->drumPattern.rows)
                row.numSteps = steps;
        }
        else
        {
            track->hasDrumPattern = true;
            track->drumPattern = buildDefaultPattern (steps);
        }
        renderPattern (*track);
    });
    repaint();
}

void DrumSequencerComponent::clearAll()
{
    editPattern ([] (DrumPattern& pattern)
    {
        for (auto& row : pattern.rows)
            for (auto& cell : row.steps)
                cell.active = false;
    });
    repaint();
}

void DrumSequencerComponent::fillRandom()
{
    editPattern ([this] (DrumPattern& pattern)
    {
        const auto count = std::min (pattern.numSteps, DrumRow::kMaxSteps);
        for (size_t r = 0; r < pattern.rows.size(); ++r)
        {
            // Kick and snare sparse, hi-hat busy, the rest rare.
            const auto chance = r < 2 ? 0.25f : (r == 2 ? 0.5f : 0.15f);
            for (int s = 0; s < count; ++s)
            {
                auto& cell = pattern.rows[r].steps[(size_t) s];
                cell.active = random.nextFloat() < chance;
                if (cell.active)
                    cell.velocity = 70 + random.nextInt (57);
            }
        }
    });
    repaint();
}

//==============================================================================
int DrumSequencerComponent::getStepWidth() const
{
    const auto* track = patternTrack();
    const auto steps = track != nullptr ? std::max (1, track->drumPattern.numSteps) : 16;
    return std::max (20, (getWidth() - 128) / steps);
}

juce::Rectangle<int> DrumSequencerComponent::getStepBounds (int row, int step) const
{
    const auto w = getStepWidth();
    return { kGridLeft + step * w, kTopBarHeight + 3 + kRowHeight * row, w - 2, 28 };
}

juce::Point<int> DrumSequencerComponent::cellAt (juce::Point<int> position) const
{
    if (const auto* track = patternTrack())
        for (int r = 0; r < (int) track->drumPattern.rows.size(); ++r)
            for (int s = 0; s < std::min (track->drumPattern.numSteps, DrumRow::kMaxSteps); ++s)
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
    const auto cell = cellAt (e.getPosition());
    if (cell.x == hoverRow && cell.y == hoverStep)
        return;
    hoverRow = cell.x;
    hoverStep = cell.y;
    repaint();
}

void DrumSequencerComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow < 0)
        return;
    hoverRow = hoverStep = -1;
    repaint();
}

void DrumSequencerComponent::openVelocityMenu (int row, int step)
{
    const auto* track = patternTrack();
    if (track == nullptr)
        return;

    const auto velocity = track->drumPattern.rows[(size_t) row].steps[(size_t) step].velocity;
    juce::PopupMenu menu;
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
    if (x < 4 || x >= getWidth() - 4 || y < 22 || y > 33)
        return;

    // A narrow item would divide by zero or less: the track is held at one pixel.
    const auto t = juce::jlimit (0.0f, 1.0f, (float) (x - 4) / (float) std::max (1, getWidth() - 8));
    velocity = (int) std::floor (t * 126.0f) + 1;
    repaint();
    if (onChange != nullptr)
        onChange (velocity);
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
    const auto barWidth = std::max (0, (getWidth() - 10) * (velocity - 1) / 126);
    g.fillRoundedRectangle (juce::Rectangle<int> (5, 23, barWidth, 10).toFloat(), 3.0f);
}

//==============================================================================
void DrumSequencerComponent::updatePlayhead()
{
    auto step = -1;
    const auto& transport = owner.getTransport();
    if (const auto* track = patternTrack(); track != nullptr && transport.isPlaying()
                                            && track->drumPattern.numSteps >= 1)
    {
        // A resolution below 4 ticks per quarter would make a sixteenth zero ticks long.
        const auto stepTicks = std::max (1, owner.getProject().ppq / 4);
        step = (transport.getPlayheadTick() / stepTicks) % track->drumPattern.numSteps;
    }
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
    const auto* track = patternTrack();
    if (track == nullptr)
        return;

    const auto& pattern = track->drumPattern;
    const auto width = getWidth();
    const auto stepWidth = getStepWidth();
    const auto steps = std::min (pattern.numSteps, DrumRow::kMaxSteps);

    g.setColour (Theme::bgToolbar);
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
            juce::Colour colour;
            if (step.active)
            {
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

            if (step.active)
            {
                const auto h = (5 * step.velocity - 5) / 126;
                g.setColour (Theme::accentLight.withAlpha (0.9f));
                g.fillRect (cell.getX(), cell.getBottom() - 2 - h, cell.getWidth(), h + 2);
            }

            g.setColour (Theme::bgDarker);
            g.drawRoundedRectangle (cell.toFloat(), 3.0f, 1.0f);

            if (r == 0 && s % 4 == 0)
            {
                g.setColour (Theme::textTertiary);
                g.setFont (Theme::fontOptions (12.0f));
                g.drawText (juce::String (s + 1), juce::Rectangle<int> (cell.getX(), kStepNumberTop, stepWidth - 2, 12),
                            juce::Justification::centred, false);
            }
        }
    }

    g.setColour (Theme::bgDarker);
    g.drawHorizontalLine (kTopBarHeight - 1, 0.0f, (float) width);
}

void DrumSequencerComponent::resized()
{
    stepCountBox.setBounds (4, 6, 90, 24);
    swingLabel.setBounds (100, 8, 40, 20);
    swingSlider.setBounds (144, 8, 120, 20);
    clearButton.setBounds (272, 6, 50, 24);
    fillButton.setBounds (328, 6, 50, 24);
}
