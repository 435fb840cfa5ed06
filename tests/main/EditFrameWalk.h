#pragma once

#include "editors/EditTool.h"
#include "model/NoteQuantize.h"
#include "support/SongFrame.h"
#include "support/ui/HeadlessMain.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class ArrangementComponent;

// A seeded random walk of a user's edits through the real main window: each step makes one edit
// with real mouse events and key presses (or the assistant's tool calls, through its panel) on a
// song whose target may sit first, in the middle or last in its list, beside neighbours on its
// track. After each edit everything the edit does not name must be as it was (the saved forms
// compared track by track, clip by clip, note by note). Most edits are then taken back with
// Ctrl+Z, which must give back exactly the song before, and made again with Ctrl+Y, which must
// give back exactly the song after; the others stay, so that edits also follow each other, and
// runs of undos and redos through the history check them against the song as it was. The first
// step that breaks its frame ends the walk with the seed and the steps that led there.
class EditFrameWalk
{
public:
    struct Options
    {
        juce::int64 seed = 1;
        int steps = 1200;
        /** A new song is opened after this many steps (its history starts empty). */
        int stepsPerSong = 150;
        /** After a broken frame, open a new song and go on (the first break of each kind of edit
            is kept): for a look at every fault at once. */
        bool keepGoing = false;
    };

    /** An edit as a step made it: what it did, in words, and what it may change. */
    struct Attempt
    {
        juce::String said;
        SongFrame::Names names;
        /** The place of the edit's target in its list: "first", "middle", "last" or "only". */
        juce::String place;
        /** False for a step that changes what the song shows but is no edit (a tab switch): it
            takes no undo step. */
        bool isEdit = true;
        /** True for an edit the song's rules may refuse (one that may run a clip into the next):
            refused, it leaves the song byte-identical and no undo step, and counts as tried. */
        bool mayBeRefused = false;
    };

    /** One kind of edit: it picks a target, acts through the window and says what it did, or
        gives nothing when the song holds nothing it can act on (no input was sent then). */
    struct Kind
    {
        juce::String name;
        int weight = 1;
        std::function<std::optional<Attempt> (EditFrameWalk&)> act;
    };

    explicit EditFrameWalk (Options options);
    ~EditFrameWalk();

    /** Walks; an empty text when every step kept its frame, else what broke, with the seed, the
        steps since the song was opened and the command that replays the walk (with keepGoing, the
        first break of each kind of edit). */
    juce::String run (const std::vector<Kind>& kinds);
    /** Opens `song` and makes the steps in order, each checked against what it names but none
        undone at once; then undoes them all and redoes them all, each undo and redo checked
        against the song as it was at that point. An empty text when every frame held. */
    juce::String runScript (MusicProject song, const juce::String& text, const std::vector<Kind>& steps);
    /** How often each kind changed the song (or was refused, where it may be), by the place of its
        target. */
    juce::String coverage() const;
    /** The kinds that never changed the song in the walk (nor were refused, where they may be). */
    juce::StringArray kindsWithoutEffect (const std::vector<Kind>& kinds) const;
    /** The steps made. */
    int stepsMade() const noexcept { return made; }

    //==============================================================================
    // What the kinds use.
    MainComponent& main()                { return hub.main(); }
    MusicProject& song()                 { return hub->getProject(); }
    juce::Random& random() noexcept      { return rng; }
    ArrangementComponent& lanes();
    /** 0 .. count - 1. */
    int pick (int count)                 { return count > 0 ? rng.nextInt (count) : 0; }
    bool chance (float probability)      { return rng.nextFloat() < probability; }

    /** The tracks the arrangement shows, in its order. */
    std::vector<int> shownTracks();
    /** "only", "first", "middle" or "last". */
    static juce::String place (int index, int count);
    /** A reader's name of a track or a clip: track "Keys" (2 of 4). */
    juce::String trackText (int track);
    juce::String clipText (int track, int clip);

    /** The path of a track, a clip of it, or a note of the clip in the saved form. */
    SongFrame::Names trackNames (int track, const juce::String& field = {});
    SongFrame::Names clipNames (int track, int clip, const juce::String& field = {});
    /** A clip, on whichever track it lands (a clip moved to another row keeps its id). */
    SongFrame::Names clipAnywhere (const juce::String& clipId);

    /** Lets posted calls, a processor rebuild and its follow-ups run. */
    void settle();
    /** Brings the window of `component` in front of the others, as a click on its title does: a
        click goes to the window in front where windows overlap. False when another window stayed
        in front (one kept on top of the others). */
    bool bringToFront (juce::Component& component);
    /** The shown window in front of the others, or null. */
    juce::Component* windowInFront();

    //==============================================================================
    // The arrangement and the toolbar, as a user reaches them.
    /** Picks the tool with its digit key in the main window, unless it is the tool already. */
    void useTool (EditTool tool);
    /** The middle of a track's row in the lanes. */
    int rowY (int track);
    /** A point `along` (0 to 1) a clip, in the lanes. */
    juce::Point<int> clipPoint (int track, int clip, float along = 0.5f);
    /** Whether the clip lies in view, at least `minWidth` pixels wide. */
    bool clipInView (int track, int clip, int minWidth = 8);

    struct ClipPick
    {
        int track = -1, clip = -1;
        juce::String id;
    };
    /** Up to `count` clips in view on the shown tracks, chosen at random (often several of one
        track); none when no clip is in view. */
    std::vector<ClipPick> pickClips (int count, int minWidth = 8);
    /** Selects the clips as a user does: a click on the first, Shift+clicks on the others. */
    void selectInLanes (const std::vector<ClipPick>& picks);
    /** The clips for a reader, and the place of the first in its track's list. */
    juce::String picksText (const std::vector<ClipPick>& picks);
    juce::String picksPlace (const std::vector<ClipPick>& picks);

    /** The ids of the clips the lanes draw selected. */
    std::set<juce::String> clipsDrawnSelected();

    /** A point of the track's lane where no clip lies, or none. */
    std::optional<juce::Point<int>> emptyLanePoint (int track);

    /** Two clicks that make a double-click. */
    void doubleClick (juce::Component& target, juce::Point<int> position);
    /** Presses `key` in the alert box with this title as soon as it opens, also inside the modal
        loop of a box that waits for its answer; `fill` first sets its fields as a user does. */
    void answerWhenOpen (const juce::String& title, const juce::KeyPress& key, std::function<void (juce::AlertWindow&)> fill = {});
    /** Waits until the box of answerWhenOpen has opened and been answered (a box a menu opens
        comes a turn of the loop later), or gives up at once when `mayStillOpen` is false; true
        when it was answered. A box that may still open but does not within a minute fails the
        step: the menu offered a command that did nothing. */
    bool awaitAnswer (bool mayStillOpen);
    /** Opens the toolbar menu under `button` and chooses the item; false when it is not there. */
    bool chooseFromToolbar (juce::Button& button, const juce::String& item);

    /** Whether quantising the clip's notes to the grid (at full strength) moves any of them: once
        they lie on the grid, a quantise changes nothing and tests nothing. */
    static bool quantizeMovesANote (const MusicClip& clip, int gridTicks, bool lengths, NoteQuantize::Policy policy);

private:
    MusicProject makeSong();
    void openNewSong();
    /** Replaces the open song as a load does; its history starts empty. */
    void openSong (MusicProject song, const juce::String& text);
    /** One step of a kind; the edit it made is undone and redone at once with `undoChance`. */
    juce::String takeStep (const Kind& kind, float undoChance);
    /** The clips the clip commands would act on (Delete and the arrows, Copy, Quantize Selected
        Clip, and whether their menu items are offered) are the ones the lanes draw selected; read
        from the program's answers, cheap enough for every step. An empty text when they are. */
    juce::String checkChosenClips();
    /** One of the clip keys pressed in the lanes: Delete must take exactly the clips drawn
        selected, Ctrl+C copy one of them (with none, keep what the clipboard held), Q quantise
        those of them whose notes are off the grid (with none holding notes, open no box). What
        changed the song is taken back with Ctrl+Z. An empty text when it did. */
    juce::String probeChosenClips();
    juce::String probeDelete (const std::set<juce::String>& drawn);
    juce::String probeCopy (const std::set<juce::String>& drawn);
    juce::String probeQuantize (const std::set<juce::String>& drawn);
    /** Ctrl+Z after a probe's key must give back the song as it was before it. */
    juce::String undoProbe (const juce::String& key, const juce::var& before);
    /** A run of undos and redos of a random length through the history. */
    juce::String undoRun();
    juce::String undoRun (int back, int forth);
    /** Ctrl+Z or Ctrl+Y the way a user reaches it this time: a key in the main window, a key in
        an editor window or the Edit menu. Returns how. */
    juce::String undoOrRedo (bool undo);
    /** An undo or redo runs at once; one that brings back a track waits for its sound. */
    void waitForRebuild();
    int undoSteps();
    juce::String failure (const juce::String& what, const juce::String& detail) const;

    struct Answer;
    std::unique_ptr<Answer> answer;
    /** The title of a box a menu's command should have opened and did not. */
    juce::String unopenedBox;
    struct StrayBoxWatch;

    Options options;
    juce::Random rng;
    UiTestSupport::HeadlessMain hub;
    const int doubleClickTimeout;
    int made = 0, songsOpened = 0;
    bool scripted = false;
    juce::String songText;
    juce::StringArray log;
    /** The song before each undo step of the history, oldest first, and how many of them are undone. */
    std::vector<juce::var> history;
    int undone = 0;
    /** The song at the top of the history while some of it is undone. */
    juce::var tip;
    /** kind name -> place -> times it changed the song (a refusal counts under "refused <place>"). */
    std::map<juce::String, std::map<juce::String, int>> effects;
    std::map<juce::String, int> tries;
};
