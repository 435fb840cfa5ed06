// The frame walk's track edits in the lanes' headers, the track menu and the Edit menu.
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AddTrackDialogContent.h"
#include "main/DialogTestSupport.h"
#include "mixing/ToolbarComponent.h"
#include "support/ui/UiInput.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    /** A shown track, chosen at random, with its place among the rows; none without one. */
    std::optional<std::pair<int, juce::String>> pickRow (Walk& walk)
    {
        // The random index counts rows of the active tab, not tracks of the song. With tracks 0, 2
        // and 3 shown, row 1 gives track 2 with the place "middle".
        const auto shown = walk.shownTracks();
        if (shown.empty())
            return {};
        const auto row = walk.pick ((int) shown.size());
        return std::make_pair (shown[(size_t) row], Walk::place (row, (int) shown.size()));
    }

    /** Opens the track menu on the track's name and chooses the item (and the sub-item). */
    void chooseFromTrackMenu (Walk& walk, int track, const juce::String& item, const juce::String& subItem = {})
    {
        UiInput::rightClick (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
        UiInput::chooseMenuItem (item);
        if (subItem.isNotEmpty())
            UiInput::chooseMenuItem (subItem);
        // The results of the choices are not looked at, so a menu whose item was not found can
        // still be open here. Closing it keeps it from taking the next step's click.
        juce::PopupMenu::dismissAllActiveMenus();
    }

    /** What a removed or added track changes besides itself: the tabs' lists of tracks. */
    SongFrame::Names tabLists()
    {
        // Tabs refer to tracks by index, so a track that comes or goes can alter the list of any
        // tab, not just the one on show.
        return SongFrame::Names().add ({ "tabs", SongFrame::anyEntry, "trackIndices" });
    }

    // Like the other kinds here, it returns none when there is nothing to act on, and otherwise
    // says what it did, which saved fields it may change and where its target stood. takeStep()
    // fails the step when a change falls outside those names.
    std::optional<Attempt> muteTrack (Walk& walk)
    {
        const auto row = pickRow (walk);
        if (! row)
            return {};
        const auto [track, where] = *row;
        Attempt attempt { walk.trackText (track), walk.trackNames (track, "muted"), where };
        if (walk.chance (0.5f))
        {
            attempt.said = "click M on " + attempt.said;
            UiInput::click (walk.lanes(), walk.lanes().getMuteButtonBounds (track).getCentre());
        }
        else
        {
            attempt.said = "the track menu's Mute Track on " + attempt.said;
            chooseFromTrackMenu (walk, track, "Mute Track");
        }
        return attempt;
    }

    std::optional<Attempt> soloTrack (Walk& walk)
    {
        const auto row = pickRow (walk);
        if (! row)
            return {};
        // The names cover the solo field of each track, not just the clicked one, or the tracks
        // that lose their solo would count as stray changes.
        const auto [track, where] = *row;
        // Solo is exclusive: soloing one track un-solos the others.
        Attempt attempt { walk.trackText (track), SongFrame::Names().add ({ "tracks", SongFrame::anyEntry, "solo" }), where };
        if (walk.chance (0.5f))
        {
            attempt.said = "click S on " + attempt.said;
            UiInput::click (walk.lanes(), walk.lanes().getSoloButtonBounds (track).getCentre());
        }
        else
        {
            attempt.said = "the track menu's Solo Track on " + attempt.said;
            chooseFromTrackMenu (walk, track, "Solo Track");
        }
        return attempt;
    }

    std::optional<Attempt> setTrackVolume (Walk& walk)
    {
        const auto row = pickRow (walk);
        if (! row)
            return {};
        const auto [track, where] = *row;
        Attempt attempt { walk.trackText (track), walk.trackNames (track, "volume"), where };
        if (walk.chance (0.6f))
        {
            const auto bar = walk.lanes().getVolumeBarBounds (track);
            // The target is a random pixel inside the bar: one that starts at x 10 and is 60 wide
            // gives x 10 to 69. The height stays at the bar's centre.
            const auto to = juce::Point<int> (bar.getX() + walk.pick (bar.getWidth()), bar.getCentreY());
            attempt.said = "drag the volume bar of " + attempt.said + " to x " + juce::String (to.x);
            UiInput::drag (walk.lanes(), bar.getCentre(), to, 3);
        }
        else
        {
            // Copied into a String of its own, because the list it is picked from is a temporary
            // that is gone after this statement.
            const juce::String preset = juce::StringArray { "0%", "25%", "50%", "75%", "100%" }[walk.pick (5)];
            attempt.said = "the track menu's Track Volume " + preset + " on " + attempt.said;
            chooseFromTrackMenu (walk, track, "Track Volume", preset);
        }
        return attempt;
    }

    // Both ways in, the double-click and the menu item, lead to the same box, so the typing below
    // serves either.
    std::optional<Attempt> renameTrack (Walk& walk)
    {
        const auto row = pickRow (walk);
        if (! row)
            return {};
        const auto [track, where] = *row;
        const auto name = juce::StringArray { "Groove", "Hook", "Low end", "Bridge", "Ostinato" }[walk.pick (5)];
        Attempt attempt { walk.trackText (track), walk.trackNames (track, "name"), where };
        if (walk.chance (0.5f))
        {
            attempt.said = "double-click the name of " + attempt.said;
            walk.doubleClick (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
        }
        else
        {
            attempt.said = "the track menu's Rename Track on " + attempt.said;
            chooseFromTrackMenu (walk, track, "Rename Track");
        }
        // Without a box the attempt is still returned, since input has already been sent:
        // takeStep() then logs the step and checks the song as usual.
        auto* box = UiInput::findAlert ("Rename Track");
        if (box == nullptr)
            return attempt;
        auto* field = box->getTextEditor ("name");
        // The name is selected: typing replaces it, Return confirms, Escape cancels.
        for (const auto character : name)
            UiInput::pressKey (*field, juce::KeyPress ((int) character, {}, character));
        // About one rename in seven is cancelled. The random walk accepts a step that changes
        // nothing and takes no undo step.
        const auto confirm = walk.chance (0.85f);
        attempt.said << ", type \"" << name << "\", " << (confirm ? "Return" : "Escape");
        UiInput::pressKey (*field, juce::KeyPress (confirm ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        // Waits up to ten seconds for the box to go. takeStep() fails a step that leaves a modal
        // window open.
        TestSupport::pumpMessagesUntil ([] { return UiInput::alertClosed ("Rename Track"); }, 10000);
        return attempt;
    }

    // Opens the call-out box, makes one or two picks and closes it. However many picks are made,
    // takeStep() accepts one undo step at most for the whole attempt, so the picks have to end up
    // in a single step.
    std::optional<Attempt> colourTrack (Walk& walk)
    {
        const auto row = pickRow (walk);
        if (! row)
            return {};
        const auto [track, where] = *row;
        Attempt attempt { "the track menu's Change Track Colour... on " + walk.trackText (track), walk.trackNames (track, "colour"), where };
        chooseFromTrackMenu (walk, track, "Change Track Colour...");
        // A pick may close the box (a press outside it does): both are held safely.
        juce::Component::SafePointer<juce::CallOutBox> box;
        // The box is looked for among the timeline's direct children. Should there be several, the
        // last one is kept.
        for (auto* child : walk.main().getTimeline()->getChildren())
            if (auto* found = dynamic_cast<juce::CallOutBox*> (child))
                box = found;
        if (box == nullptr)
            return attempt;
        juce::Component::SafePointer<juce::ColourSelector> selector;
        for (auto* child : box->getChildren())
            if (auto* found = dynamic_cast<juce::ColourSelector*> (child))
                selector = found;
        if (selector != nullptr)
        {
            // A pick in the colour field, then one in the hue strip beside it.
            const auto picks = 1 + walk.pick (2);
            // The selector is tested again before each pick, because the pick before it may have
            // closed the box and deleted the selector.
            for (int i = 0; i < picks && selector != nullptr; ++i)
            {
                // Keeps ten pixels off both sides and stays in the middle third of the height: a
                // selector of 300 by 240 is clicked at x 10 to 289 and y 80 to 159.
                const juce::Point<int> at (10 + walk.pick (selector->getWidth() - 20), selector->getHeight() / 3 + walk.pick (selector->getHeight() / 3));
                UiInput::click (*selector, at);
                // Calls posted by the click run here, so that the loop's test and the Escape below
                // see whether the box is still there.
                TestSupport::deliverPostedCalls();
                attempt.said << ", pick at " << at.toString();
            }
        }
        if (box != nullptr)
        {
            UiInput::pressKey (*box, juce::KeyPress (juce::KeyPress::escapeKey));
            attempt.said << ", Escape";
        }
        return attempt;
    }

    std::optional<Attempt> deleteTrack (Walk& walk)
    {
        const auto row = pickRow (walk);
        // The count is of all tracks in the song, not of the rows shown. With three tracks one may
        // go; with two the step is passed over.
        if (! row || walk.song().tracks.size() < 3)
            return {};
        const auto [track, where] = *row;
        // The names have to be built before the deletion: they read the track's id through its
        // index, which afterwards would mean the following track or none at all.
        Attempt attempt { walk.trackText (track), walk.trackNames (track), where };
        attempt.names.add (tabLists());
        if (walk.chance (0.5f))
        {
            attempt.said = "click the name of " + attempt.said + ", Edit > Delete Track";
            // The menu item itself names no track, so the click on the title comes first to single
            // out the one to delete.
            UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());
            walk.chooseFromToolbar (walk.main().getToolbar()->editButton, "Delete Track");
        }
        else
        {
            attempt.said = "the track menu's Delete Track on " + attempt.said;
            chooseFromTrackMenu (walk, track, "Delete Track");
        }
        return attempt;
    }

    std::optional<Attempt> addTrack (Walk& walk)
    {
        // Keeps the rows of the active tab from growing without end: a track is added at five rows
        // but not at six.
        if (walk.shownTracks().size() >= 6)
            return {};
        // No row is picked here, so the place used by the coverage count is fixed.
        Attempt attempt { "click the add-track button, then Built-in Synth", tabLists(), "last" };
        // The new track's id is not known beforehand, so it is named as a new entry instead of by
        // id.
        attempt.names.add ({ "tracks", SongFrame::newEntry });
        UiInput::click (walk.lanes(), walk.lanes().getAddTrackButtonBounds().getCentre());
        auto* dialog = DialogTestSupport::findContent<AddTrackDialogContent>();
        if (dialog == nullptr)
            return attempt;
        auto& card = DialogTestSupport::child<juce::TextButton> (*dialog, "builtInCard");
        UiInput::click (card, card.getLocalBounds().getCentre());
        // The step ends once the dialog has gone, so that what follows the click on the card has a
        // chance to run before the song is compared.
        TestSupport::pumpMessagesUntil ([] { return DialogTestSupport::findContent<AddTrackDialogContent>() == nullptr; }, 10000);
        return attempt;
    }
}

// The number in each entry is its weight in the draw of run(). The weights here add up to 11, so
// with this table alone a mute comes up in 2 draws of 11. The names also serve as keys of the
// coverage counts and have to differ between kinds.
std::vector<EditFrameWalk::Kind> EditFrameKinds::trackHeaders()
{
    return {
        { "mute a track", 2, muteTrack },
        { "solo a track", 2, soloTrack },
        { "set a track's volume", 2, setTrackVolume },
        { "rename a track", 2, renameTrack },
        { "colour a track", 1, colourTrack },
        { "delete a track", 1, deleteTrack },
        { "add a track", 1, addTrack },
    };
}
