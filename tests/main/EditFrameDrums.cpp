// The frame walk's edits in the drum track's step sequencer window.
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"


namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    /** The sequencer of a shown drum track, opened as a user opens it (Ctrl+Shift+D on the selected
        track, or its track menu) unless it is open on that track already; its track's index and
        how it was opened, or none without a drum track. */
    std::optional<std::pair<int, juce::String>> openSequencer (Walk& walk)
    {
        std::vector<int> drums;
        for (const auto track : walk.shownTracks())
            if (walk.song().tracks[(size_t) track].role == "drums")
                drums.push_back (track);
        if (drums.empty())
            return {};
        const auto track = drums[(size_t) walk.pick ((int) drums.size())];
        // A window open behind the main window comes to the front with a click on it.
        auto* open = walk.main().getDrumSequencer();
        if (open != nullptr && open->isShowing() && open->getTrackIndex() == track)
        {
            walk.bringToFront (*open);
            return std::make_pair (track, juce::String ("in the open sequencer of ") + walk.trackText (track));
        }

        juce::String how;
        if (walk.chance (0.6f))
        {
            UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
            UiInput::pressKey (walk.main(), UiInput::keyboardLetter ('d', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)));
            how = "click the name of " + walk.trackText (track) + ", Ctrl+Shift+D";
        }
        else
        {
            UiInput::rightClick (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
            UiInput::chooseMenuItem ("Open Drum Sequencer...");
            juce::PopupMenu::dismissAllActiveMenus();
            how = "the track menu's Open Drum Sequencer... on " + walk.trackText (track);
        }
        auto* sequencer = walk.main().getDrumSequencer();
        if (sequencer == nullptr || sequencer->getTrackIndex() != track)
            return {};
        return std::make_pair (track, how);
    }

    /** What an edit of the sequencer may change: the track's pattern and the clip it writes (the
        one its label names, or a new one). */
    SongFrame::Names patternNames (Walk& walk, int track)
    {
        const auto trackId = SongFrame::entry (walk.song().tracks[(size_t) track].id);
        SongFrame::Names names;
        names.add ({ "tracks", trackId, "drumPattern" });
        const auto shown = walk.main().getDrumSequencer()->readShownPattern();
        if (shown.has_value() && shown->clipId.isNotEmpty())
            names.add ({ "tracks", trackId, "clips", SongFrame::entry (shown->clipId) });
        else
            names.add ({ "tracks", trackId, "clips", SongFrame::newEntry });
        return names;
    }

    /** The place of the clip the sequencer writes among its track's clips ("new clip" for a new one). */
    juce::String targetPlace (Walk& walk, int track)
    {
        const auto shown = walk.main().getDrumSequencer()->readShownPattern();
        const auto& clips = walk.song().tracks[(size_t) track].clips;
        for (int c = 0; c < (int) clips.size(); ++c)
            if (shown.has_value() && clips[(size_t) c].id == shown->clipId)
                return Walk::place (c, (int) clips.size());
        return "new clip";
    }

    /** The step's text begins with the clip the sequencer writes. */
    juce::String targetText (Walk& walk, int track)
    {
        return walk.main().getDrumSequencer()->getTargetLabel().getText() + " (" + targetPlace (walk, track) + ")";
    }

    void clickStep (Walk& walk, DrumSequencerComponent& sequencer, Attempt& attempt)
    {
        // Only the cells the window shows: a pattern that gained rows while it was open runs
        // past the window's bottom until the user makes it taller.
        const auto shown = sequencer.readShownPattern();
        const auto shows = [&sequencer] (int row, int step) { return sequencer.getLocalBounds().contains (sequencer.getStepBounds (row, step)); };
        int rows = 0, steps = 0;
        while (shown.has_value() && rows < (int) shown->rows.size() && shows (rows, 0))
            ++rows;
        while (rows > 0 && steps < sequencer.getWritableSteps() && shows (0, steps))
            ++steps;
        if (rows == 0 || steps == 0)
            return;
        // A click toggles a cell; a right press opens its velocity bar.
        const auto row = walk.pick (rows), step = walk.pick (steps);
        const auto cell = sequencer.getStepBounds (row, step).getCentre();
        if (walk.chance (0.8f))
        {
            UiInput::click (sequencer, cell);
            attempt.said << ", click step " << step + 1 << " of row " << row + 1;
            return;
        }
        UiInput::rightClick (sequencer, cell);
        attempt.said << ", right-click step " << step + 1 << " of row " << row + 1;
        const std::function<DrumSequencerComponent::VelItem* (juce::Component&)> find = [&find] (juce::Component& c) -> DrumSequencerComponent::VelItem*
        {
            if (auto* item = dynamic_cast<DrumSequencerComponent::VelItem*> (&c))
                return item;
            for (auto* child : c.getChildren())
                if (auto* item = find (*child))
                    return item;
            return nullptr;
        };
        for (int w = 0; w < juce::Desktop::getInstance().getNumComponents(); ++w)
            if (auto* window = juce::Desktop::getInstance().getComponent (w); window->getName() == "menu" && window->isVisible())
                if (auto* bar = find (*window))
                {
                    const auto x = 2 + walk.pick (juce::jmax (1, bar->getWidth() - 4));
                    UiInput::click (*bar, { x, bar->getHeight() / 2 });
                    attempt.said << ", press its velocity bar at " << x;
                }
        juce::PopupMenu::dismissAllActiveMenus();
        TestSupport::deliverPostedCalls();
    }

    void dragSwing (Walk& walk, DrumSequencerComponent& sequencer, Attempt& attempt)
    {
        auto& slider = sequencer.getSwingSlider();
        const auto area = slider.getLocalBounds().reduced (8, 0);
        const juce::Point<int> from (area.getX() + walk.pick (area.getWidth()), area.getCentreY()),
                               to (area.getX() + walk.pick (area.getWidth()), area.getCentreY());
        UiInput::drag (slider, from, to, 4);
        attempt.said << ", drag Swing from x " << from.x << " to " << to.x;
    }

    void changeStepCount (Walk&, DrumSequencerComponent& sequencer, Attempt& attempt)
    {
        auto& box = sequencer.getStepCountBox();
        const auto count = box.getSelectedId() == 16 ? 32 : 16;
        UiInput::click (box, box.getLocalBounds().getCentre());
        TestSupport::deliverPostedCalls();   // the box opens its list on the next turn of the loop
        UiInput::chooseMenuItem (juce::String (count) + " steps");
        juce::PopupMenu::dismissAllActiveMenus();
        attempt.said << ", choose " << count << " steps";
    }

    void clearOrFill (Walk& walk, DrumSequencerComponent& sequencer, Attempt& attempt)
    {
        const auto fill = walk.chance (0.7f);
        if (fill)
            sequencer.getRandom().setSeed (walk.random().nextInt64());
        auto& button = fill ? sequencer.getFillButton() : sequencer.getClearButton();
        UiInput::click (button, button.getLocalBounds().getCentre());
        attempt.said << ", click " << (fill ? "Fill" : "Clear");
    }
}

EditFrameWalk::Kind EditFrameKinds::inDrumSequencer (const juce::String& name, int weight, SequencerEdit edit)
{
    return { name, weight, [edit] (Walk& walk) -> std::optional<Attempt>
    {
        const auto opened = openSequencer (walk);
        if (! opened)
            return {};
        const auto [track, how] = *opened;
        Attempt attempt { how + ", " + targetText (walk, track), patternNames (walk, track), targetPlace (walk, track) };
        edit (walk, *walk.main().getDrumSequencer(), attempt);
        return attempt;
    } };
}

std::vector<EditFrameWalk::Kind> EditFrameKinds::drumSequencer()
{
    return {
        inDrumSequencer ("click drum steps", 4, clickStep),
        inDrumSequencer ("drag the swing", 2, dragSwing),
        inDrumSequencer ("change the step count", 1, changeStepCount),
        inDrumSequencer ("clear or fill the pattern", 1, clearOrFill),
    };
}
