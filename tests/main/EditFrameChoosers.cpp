// The frame walk's keys pressed where a track or clip was chosen: a mixer strip, the effects page's
// sidebar, the inspector, a track's header, the piano roll (its grid or its track box), the panel
// under the lanes docked or in its own window. A key acts on what the user chose, where the user
// is: Delete and the arrows on the clips chosen in the lanes, never on a clip only chosen along
// with its track; on a page that shows no clips they change nothing.
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <typeinfo>

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;
    using Picks = std::vector<EditFrameWalk::ClipPick>;

    enum class KeyKind { erase, nudge, moveRow, duplicate, cut, paste };

    struct ChooserKey
    {
        const char* text;
        juce::KeyPress press;
        KeyKind kind;
    };

    const ChooserKey kChooserKeys[] = {
        { "Delete", juce::KeyPress (juce::KeyPress::deleteKey), KeyKind::erase },
        { "Backspace", juce::KeyPress (juce::KeyPress::backspaceKey), KeyKind::erase },
        { "Left", juce::KeyPress (juce::KeyPress::leftKey), KeyKind::nudge },
        { "Right", juce::KeyPress (juce::KeyPress::rightKey), KeyKind::nudge },
        { "Up", juce::KeyPress (juce::KeyPress::upKey), KeyKind::moveRow },
        { "Down", juce::KeyPress (juce::KeyPress::downKey), KeyKind::moveRow },
        { "Ctrl+D", juce::KeyPress ('d', UiInput::cmd, 0), KeyKind::duplicate },
        { "Ctrl+X", juce::KeyPress ('x', UiInput::cmd, 0), KeyKind::cut },
        { "Ctrl+V", juce::KeyPress ('v', UiInput::cmd, 0), KeyKind::paste },
    };

    /** Where the track is chosen and the key pressed. The lanes' side (a header, the piano roll)
        shows the clips; the mixer, the effects page and the inspector show none. */
    enum class View { mixerStrip, effectsSidebar, inspector, trackHeader, pianoRollGrid, pianoRollTrackBox };

    bool showsClips (View view)
    {
        return view == View::trackHeader || view == View::pianoRollGrid || view == View::pianoRollTrackBox;
    }

    bool inLowerPanel (View view)
    {
        return view == View::mixerStrip || view == View::effectsSidebar || view == View::pianoRollGrid || view == View::pianoRollTrackBox;
    }

    /** The clips the user leaves chosen in the lanes before going to the view: some clicked (a
        click and Shift+clicks), or none (a click on an empty place of a lane lets them go). */
    struct LaneChoice
    {
        Picks picks;
        std::optional<juce::Point<int>> emptyPlace;
    };

    std::optional<LaneChoice> planLaneChoice (Walk& walk)
    {
        if (walk.chance (0.6f))
            if (auto picks = walk.pickClips (1 + walk.pick (3)); ! picks.empty())
                return LaneChoice { std::move (picks), {} };
        const auto shown = walk.shownTracks();
        if (shown.empty())
            return {};
        if (const auto empty = walk.emptyLanePoint (shown[(size_t) walk.pick ((int) shown.size())]))
            return LaneChoice { {}, empty };
        return {};
    }

    void makeLaneChoice (Walk& walk, const LaneChoice& choice, Attempt& attempt)
    {
        if (! choice.picks.empty())
        {
            walk.selectInLanes (choice.picks);
            attempt.said << "select " << walk.picksText (choice.picks);
            return;
        }
        walk.useTool (EditTool::Select);
        UiInput::click (walk.lanes(), *choice.emptyPlace);
        attempt.said << "click an empty place of the lanes";
    }

    /** What the key may change: from where clips show, the lanes' chosen clips (the paste: the
        chosen track's clips, or with the piano roll's notes any track's); elsewhere nothing but
        a paste into the chosen track. */
    SongFrame::Names namesFor (Walk& walk, View view, KeyKind key, const Picks& picks)
    {
        SongFrame::Names names;
        const auto track = walk.main().getSelectedTrackIndex();
        if (key == KeyKind::paste)
        {
            if (view == View::pianoRollGrid || view == View::pianoRollTrackBox)
                return names.add ({ "tracks", SongFrame::anyEntry, "clips" });
            return juce::isPositiveAndBelow (track, (int) walk.song().tracks.size()) ? walk.trackNames (track, "clips") : names;
        }
        if (! showsClips (view))
            return names;
        const auto lanesKeys = view == View::trackHeader;
        if (key == KeyKind::erase || (lanesKeys && (key == KeyKind::nudge || key == KeyKind::moveRow)))
            for (const auto& chosen : picks)
                names.add (walk.clipAnywhere (chosen.id));
        return names;
    }

    /** Whether the track's name in its header lies in view (the panel under the lanes covers the rest). */
    bool headerInView (Walk& walk, int track)
    {
        return walk.lanes().getLocalBounds().contains (walk.lanes().getTitleBounds (track).getCentre());
    }

    /** A mixer strip's title, a row of the effects sidebar or the inspector's track name, chosen
        by a click: the component clicked and where, or none when the track is not in view. */
    std::optional<std::pair<juce::Component*, juce::Point<int>>> choosingClick (Walk& walk, View view, int track)
    {
        auto& panel = *walk.main().getLowerPanel();
        switch (view)
        {
            case View::mixerStrip:
            {
                auto& mixer = panel.getMixerPage();
                const auto visible = mixer.getVisibleTrackIndices();
                const auto found = std::find (visible.begin(), visible.end(), track);
                if (found == visible.end())
                    return {};
                const auto layout = mixer.getChannelLayout();
                const juce::Point<int> title { layout.strips.getX() - mixer.getScrollOffset() + layout.channelWidth * (int) (found - visible.begin()) + 12,
                                               layout.strips.getY() + 14 };
                if (! layout.strips.contains (title) || mixer.getTrackAt (title) != track)
                    return {};
                return std::make_pair ((juce::Component*) &mixer, title);
            }
            case View::effectsSidebar:
            {
                auto& effects = panel.getEffectsPage();
                const auto rows = effects.getSidebarTracks();
                const auto found = std::find (rows.begin(), rows.end(), track);
                if (found == rows.end())
                    return {};
                // The middle of the row, clear of the add button.
                const auto layout = effects.getLayout();
                const auto row = (int) (found - rows.begin()) + 1;
                const auto x = layout.sidebar.getX() + 20;
                std::vector<int> inRow;
                for (int y = layout.sidebar.getY(); y < layout.sidebar.getBottom(); ++y)
                    if (effects.findSidebarRowAt ({ x, y }) == row && ! layout.addButton.contains (x, y))
                        inRow.push_back (y);
                if (inRow.empty())
                    return {};
                return std::make_pair ((juce::Component*) &effects, juce::Point<int> { x, inRow[inRow.size() / 2] });
            }
            case View::inspector:
            {
                auto& label = walk.main().getInspector()->trackNameLabel;
                if (walk.main().getInspector()->isRailMode() || ! label.isShowing() || ! headerInView (walk, track))
                    return {};
                return std::make_pair ((juce::Component*) &label, label.getLocalBounds().getCentre());
            }
            case View::trackHeader:
                if (! headerInView (walk, track))
                    return {};
                return std::make_pair ((juce::Component*) &walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
            case View::pianoRollGrid:
            case View::pianoRollTrackBox:
                break;
        }
        return {};
    }

    /** Presses the key where the last click left the keys: the component holding the focus in
        the window clicked, else that window. */
    void pressWhereTheKeysAre (juce::Component& clicked, const juce::KeyPress& key)
    {
        auto* window = clicked.getTopLevelComponent();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        UiInput::pressKey (focused != nullptr && focused->getTopLevelComponent() == window ? *focused : *window, key);
    }

    std::optional<Attempt> keyFromView (Walk& walk)
    {
        const auto shown = walk.shownTracks();
        if (shown.empty())
            return {};
        const auto row = walk.pick ((int) shown.size());
        const auto track = shown[(size_t) row];
        const auto view = (View) walk.pick (6);
        const auto& key = kChooserKeys[(size_t) walk.pick ((int) std::size (kChooserKeys))];
        const auto detach = inLowerPanel (view) && walk.chance (0.2f);
        auto& panel = *walk.main().getLowerPanel();
        auto& grid = panel.getPianoRoll().getNoteGrid();
        // The piano roll passes the clip keys on only with no note selected; the other kinds
        // choose notes there.
        if ((view == View::pianoRollGrid || view == View::pianoRollTrackBox) && ! grid.getSelection().empty())
            return {};
        const auto laneChoice = planLaneChoice (walk);
        if (! laneChoice.has_value())
            return {};

        Attempt attempt { {}, {}, Walk::place (row, (int) shown.size()) };
        makeLaneChoice (walk, *laneChoice, attempt);
        const auto panelHeight = walk.main().getLowerPanelHeight();
        if (detach)
        {
            UiInput::click (panel.getPopOutButton(), panel.getPopOutButton().getLocalBounds().getCentre());
            walk.settle();
            walk.bringToFront (panel);
            attempt.said << ", pop the panel out into its window";
        }
        const auto tab = view == View::mixerStrip ? 1 : view == View::effectsSidebar ? 2 : 0;
        if (inLowerPanel (view) && panel.getSelectedTab() != tab)
            UiInput::click (panel, LowerPanelComponent::getTabBounds (tab).getCentre());

        juce::Component* keysIn = nullptr;
        auto clipSide = showsClips (view);
        if (view == View::pianoRollGrid)
        {
            keysIn = &grid;
            attempt.said << ", then in the piano roll";
        }
        else if (view == View::pianoRollTrackBox)
        {
            // The box opens its list once the click's message has run.
            auto& box = panel.getPianoRoll().getTrackChooser();
            UiInput::click (box, box.getLocalBounds().getCentre());
            const auto listOpen = [] { return juce::Component::getCurrentlyModalComponent() != nullptr; };
            TestSupport::pumpMessagesUntil (listOpen, 5000);
            // Should the track not be offered, the step says what lay under the click and what the box held.
            auto& window = *box.getTopLevelComponent();
            const auto* under = window.getComponentAt (window.getLocalPoint (&box, box.getLocalBounds().getCentre()));
            const auto wasOpen = listOpen();
            const auto chose = UiInput::chooseMenuItem (walk.song().tracks[(size_t) track].name);
            juce::String notOffered;
            if (! chose)
            {
                juce::PopupMenu::dismissAllActiveMenus();
                juce::StringArray items;
                for (int i = 0; i < box.getNumItems(); ++i)
                    items.add (box.getItemText (i));
                notOffered << " (not offered: the click landed on "
                           << (under == &box || box.isParentOf (under) ? juce::String ("the box")
                               : under != nullptr ? juce::String (typeid (*under).name()) + " \"" + under->getName() + "\"" : juce::String ("nothing"))
                           << ", " << (wasOpen ? "a window held the mouse" : "nothing held the mouse") << ", the box held " << items.joinIntoString (" / ") << ")";
            }
            TestSupport::pumpMessagesUntil ([&listOpen] { return ! listOpen(); }, 5000);
            keysIn = &grid;
            attempt.said << ", choose " << walk.trackText (track) << " in the piano roll's track box" << notOffered << ", then in the piano roll";
        }
        else if (const auto click = choosingClick (walk, view, track))
        {
            const char* const where[] = { "its mixer strip's title", "the effects page's sidebar", "the inspector's track name", "its header" };
            if (view == View::inspector)
                UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
            UiInput::click (*click->first, click->second);
            keysIn = click->first;
            attempt.said << ", click " << walk.trackText (track) << " in " << where[(int) view];
        }
        else
        {
            attempt.said << ", " << walk.trackText (track) << " out of view, then in the main window";
            keysIn = &walk.main();
            clipSide = true;
        }

        attempt.names = namesFor (walk, clipSide && ! showsClips (view) ? View::trackHeader : view, key.kind, laneChoice->picks);
        attempt.said << ", " << key.text;
        if (keysIn == &grid)
            UiInput::pressKey (grid, key.press);
        else
            pressWhereTheKeysAre (*keysIn, key.press);
        if (detach)
        {
            walk.settle();
            if (walk.main().isLowerPanelDetached())
                UiInput::click (panel.getPopOutButton(), panel.getPopOutButton().getLocalBounds().getCentre());
            walk.settle();
            // Docked again, the panel takes the height of its window: the walk gives it back its
            // height, as a drag of its top edge would, to keep the lanes in view.
            walk.main().setLowerPanelHeight (panelHeight);
            attempt.said << ", dock the panel again";
        }
        return attempt;
    }
}

std::vector<EditFrameWalk::Kind> EditFrameKinds::choosers()
{
    return {
        { "key where a track was chosen", 8, keyFromView },
    };
}
