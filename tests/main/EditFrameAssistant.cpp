// The frame walk's edits by the assistant: a reply's tool calls and a compose result's actions,
// run through the panel as a reply of the model runs them.
#include "main/EditFrameKinds.h"

#include "ai/AISuggestion.h"
#include "assistant/AIPanelComponent.h"
#include "assistant/AIPanelTestAccess.h"
#include "main/DialogTestSupport.h"
#include "support/ui/UiInput.h"

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    // Both kinds of edit reach the panel through here, so the step count is set again before each
    // batch. The pointer from getAIPanel() is used unchecked: the walk's main component must
    // already have its panel.
    AIPanelComponent& panelOf (Walk& walk)
    {
        auto& panel = *walk.main().getAIPanel();
        // The walk's batches are answers of their own: no further request goes out after them.
        AIPanelTestAccess::setAgentStepCount (panel, 3);
        return panel;
    }

    /** A shown track, and a clip of it with notes when `withClip` (none when it has none). */
    struct Target
    {
        // Indices into the song's tracks and into that track's clips, not rows on screen. They
        // hold only until an edit adds, removes or moves an entry.
        int track = -1, clip = -1;
        juce::String place;
    };

    // Gathers every candidate before drawing one. With `withClip` each clip that has notes is its
    // own entry, so a track with three such clips stands in the list three times.
    std::optional<Target> pickTarget (Walk& walk, bool withClip)
    {
        const auto shown = walk.shownTracks();
        std::vector<Target> targets;
        for (int row = 0; row < (int) shown.size(); ++row)
        {
            // A row is a position among the shown tracks, and `shown` turns it into a song index:
            // with shown tracks 0 and 2, row 1 reads track 2.
            const auto& clips = walk.song().tracks[(size_t) shown[(size_t) row]].clips;
            if (! withClip)
                targets.push_back ({ shown[(size_t) row], -1, Walk::place (row, (int) shown.size()) });
            else
                for (int c = 0; c < (int) clips.size(); ++c)
                    if (! clips[(size_t) c].notes.empty())
                        targets.push_back ({ shown[(size_t) row], c, Walk::place (c, (int) clips.size()) });
        }
        // Empty when no track is shown or, with `withClip`, when no shown track has a clip with
        // notes. This also keeps the draw below from running on an empty list.
        if (targets.empty())
            return {};
        return targets[(size_t) walk.pick ((int) targets.size())];
    }

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The var built from this pointer shares ownership through the object's reference count,
        // so nothing here deletes it.
        auto* made = new juce::DynamicObject();
        for (const auto& [key, value] : properties)
            made->setProperty (key, value);
        return juce::var (made);
    }

    /** Runs one tool call as the panel runs a reply's calls; a confirmation it asks for is given. */
    void runTool (Walk& walk, const juce::String& name, const juce::var& arguments)
    {
        panelOf (walk).executeToolCalls ({ { name, arguments } }, "the request");
        // Looked for once, right after the call returns; a call that opens no such box simply
        // passes by.
        if (auto* box = UiInput::findAlert ("Confirm AI Delete Action"))
            DialogTestSupport::clickAlertButton (*box, "Apply");
    }

    // Draws a tool, builds its arguments and the names of what it may change, and runs it last.
    // The names and the text are read from the song by index, so they have to be taken while the
    // song is still as it was drawn.
    std::optional<Attempt> toolCall (Walk& walk)
    {
        // Drawn before the target because the last two tools work on a clip's notes and need a
        // clip that has some; the others need only a track.
        const auto which = walk.pick (8);
        const auto target = pickTarget (walk, which == 6 || which == 7);
        if (! target)
            return {};
        const auto& track = walk.song().tracks[(size_t) target->track];
        const auto trackId = track.id;
        Attempt attempt { {}, {}, target->place };
        juce::String name;
        juce::var arguments;
        switch (which)
        {
            case 0:
            {
                // Eleven steps from 0.0 to 1.0. The pan below runs likewise from -1.0 to -1.0 +
                // 0.25 * 8 = 1.0.
                const auto volume = 0.1 * walk.pick (11);
                name = "set_volume";
                arguments = walk.chance (0.5f) ? object ({ { "trackId", trackId }, { "volume", volume } })
                                               : object ({ { "trackId", trackId }, { "pan", -1.0 + 0.25 * walk.pick (9) }, { "mute", walk.chance (0.5f) } });
                // Names the volume, pan and mute together, so the list fits whichever of the two
                // argument sets was drawn.
                attempt.names = walk.trackNames (target->track, "volume").add (walk.trackNames (target->track, "pan"))
                                                                          .add (walk.trackNames (target->track, "muted"));
                break;
            }
            case 1:
                name = "set_tempo";
                arguments = object ({ { "bpm", 80 + 10 * walk.pick (8) } });
                attempt.names.add ({ "tempoBpm" });
                break;
            case 2:
                name = "set_time_signature";
                arguments = object ({ { "numerator", 3 + walk.pick (4) }, { "denominator", 4 } });
                attempt.names.add ({ "timeSignature" });
                break;
            case 3:
                name = "set_track_eq";
                arguments = walk.chance (0.5f) ? object ({ { "trackId", trackId }, { "preset", "warm" } })
                                               : object ({ { "trackId", trackId }, { "lowGainDb", -6 + walk.pick (13) } });
                attempt.names = walk.trackNames (target->track, "eq");
                break;
            case 4:
                name = "set_track_compressor";
                arguments = object ({ { "trackId", trackId }, { "thresholdDb", -30 + walk.pick (20) }, { "ratio", 2 + walk.pick (4) } });
                attempt.names = walk.trackNames (target->track, "comp");
                break;
            case 5:
                // Deletes only from three tracks up, so at least two remain for the steps that
                // follow. Otherwise no tool is run.
                if (walk.song().tracks.size() < 3)
                    return {};
                name = "delete_track";
                arguments = object ({ { "trackId", trackId } });
                // Besides the track itself, the tabs' track indices may change, as removing a
                // track shifts those after it.
                attempt.names = walk.trackNames (target->track).add ({ "tabs", SongFrame::anyEntry, "trackIndices" });
                break;
            case 6:
                name = "quantize_notes";
                arguments = object ({ { "scope", "clip" }, { "trackId", trackId }, { "clipId", track.clips[(size_t) target->clip].id },
                                      { "gridTicks", juce::StringArray { "120", "240", "480" }[walk.pick (3)].getIntValue() } });
                attempt.names = walk.clipNames (target->track, target->clip);
                break;
            default:
                name = "move_notes";
                // The factor starts at 1, so the shift is never zero: a draw of 2 with the minus
                // sign gives -1 * 120 * 3 = -360, and the range ends at 960 either way.
                arguments = object ({ { "scope", "clip" }, { "trackId", trackId }, { "clipId", track.clips[(size_t) target->clip].id },
                                      { "deltaTick", (walk.chance (0.5f) ? -1 : 1) * 120 * (1 + walk.pick (8)) } });
                attempt.names = walk.clipNames (target->track, target->clip);
                break;
        }
        // Written before the call: after delete_track the same index would stand for another track
        // or for none.
        attempt.said = "the assistant calls " + name + " " + juce::JSON::toString (arguments, true)
                     + (target->clip >= 0 ? " on " + walk.clipText (target->track, target->clip) : " on " + walk.trackText (target->track));
        runTool (walk, name, arguments);
        return attempt;
    }

    // Applies added notes plus at most one further action to the same clip, as a single result.
    // Names and text are again gathered first; only the panel's message is added afterwards.
    std::optional<Attempt> appliedResult (Walk& walk)
    {
        const auto target = pickTarget (walk, true);
        if (! target)
            return {};
        const auto& track = walk.song().tracks[(size_t) target->track];
        const auto& clip = track.clips[(size_t) target->clip];
        // The paths are built from ids rather than indices.
        const auto trackPath = SongFrame::entry (track.id), clipPath = SongFrame::entry (clip.id);
        // A compose result brings notes (one without any is refused), and now and then one more action.
        AISuggestion notes { "ADD_NOTES", {}, track.id, clip.id };
        juce::Array<juce::var> added;
        // The bound is drawn anew on each pass: the first always runs, the second needs a draw of
        // 1 or 2, the third a 2, which gives one to three notes.
        for (int n = 0; n < 1 + walk.pick (3); ++n)
            added.add (object ({ { "pitch", 50 + walk.pick (20) }, { "startTick", 120 * walk.pick (16) }, { "durationTick", 240 }, { "velocity", 90 } }));
        notes.details = object ({ { "notes", added } });
        Attempt attempt { {}, {}, target->place };
        // The length is named along with the new notes, since the latest of them can end at tick
        // 120 * 15 + 240 = 2040.
        attempt.names.add ({ "tracks", trackPath, "clips", clipPath, "notes", SongFrame::newEntry })
                     .add ({ "tracks", trackPath, "clips", clipPath, "lengthTick" });
        std::vector<AISuggestion> actions { notes };
        AISuggestion action { {}, {}, track.id, clip.id };
        // Seven draws for six actions: on the last one the action's name stays empty and the notes
        // go alone.
        switch (walk.pick (7))
        {
            case 0:
                action.action = "TRANSPOSE";
                action.details = object ({ { "semitones", walk.pick (13) - 6 } });
                attempt.names.add ({ "tracks", trackPath, "clips", clipPath, "notes", SongFrame::anyEntry, "pitch" });
                break;
            case 1:
                action.action = "MUTE_CLIP";
                attempt.names.add ({ "tracks", trackPath, "clips", clipPath, "clipMuted" });
                break;
            case 2:
                action.action = "SPLIT_CLIP";
                // The split point counts from the song's start, not the clip's: a clip at 1920 of
                // length 960 is split at 2400.
                action.details = object ({ { "splitTick", clip.startTick + clip.lengthTick / 2 } });
                // The clip is named whole, as the split may change more than one of its fields,
                // and the second half appears as a new entry.
                attempt.names.add ({ "tracks", trackPath, "clips", clipPath }).add ({ "tracks", trackPath, "clips", SongFrame::newEntry });
                break;
            case 3:
                action.action = "MOVE_CLIP";
                action.details = object ({ { "startTick", 1920 * walk.pick (12) } });
                attempt.names.add ({ "tracks", trackPath, "clips", clipPath, "startTick" });
                break;
            case 4:
                action.action = "RENAME_TRACK";
                action.details = object ({ { "name", "Renamed " + juce::String (walk.pick (100)) } });
                attempt.names.add ({ "tracks", trackPath, "name" });
                break;
            case 5:
                action.action = "SET_TRACK_VOLUME";
                action.details = object ({ { "volume", 0.1 * walk.pick (11) } });
                attempt.names.add ({ "tracks", trackPath, "volume" });
                break;
            default:
                break;
        }
        if (action.action.isNotEmpty())
            actions.push_back (action);
        juce::StringArray texts;
        for (const auto& each : actions)
            texts.add (each.action + " " + juce::JSON::toString (each.details, true));
        // The clip's text must be made before the actions are applied, while the indices and the
        // references into the song still hold.
        attempt.said = "the assistant's result " + texts.joinIntoString (", ") + " on " + walk.clipText (target->track, target->clip) + " is applied";
        juce::String message;
        panelOf (walk).applySuggestionsToProject (actions, {}, nullptr, &message, false, false);
        // Only the first line of the panel's message is kept, so the step's text stays on one
        // line.
        attempt.said << " (" << message.upToFirstOccurrenceOf ("\n", false, false) << ")";
        return attempt;
    }
}

std::vector<EditFrameWalk::Kind> EditFrameKinds::assistant()
{
    return {
        { "the assistant's tool call", 3, toolCall },
        { "the assistant's applied result", 3, appliedResult },
    };
}
