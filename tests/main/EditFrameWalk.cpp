/*
 * Drives the main window with mouse and key input and checks that each step changes the saved song
 * just where the step says it may. run() builds random songs and draws weighted kinds of step;
 * runScript() plays a fixed list. Both go through takeStep(), which compares the saved song before
 * and after, counts undo steps and may undo and redo the edit. The history of saved songs and the
 * count of undone edits are shared with undoRun(), so an edit has to be recorded by takeStep() or
 * taken back at once, as the probes do. An empty result means no failure.
 */
#include "main/EditFrameWalk.h"

#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/MainCommands.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"
#include "support/SongBuilders.h"

#include <iostream>
#include <set>
#include <utility>

namespace
{
    // One bar in ticks: four quarters of 480, the ppq that makeSong() sets. The two have to change
    // together.
    constexpr int kFrameBar = 1920;
    /** What the status bar says when the song's rules refuse an edit. */
    const char* const kRefusedEdit = "The notes would run into the next clip of their track: nothing was changed.";
    // makeSong() indexes this by track number and makes at most five tracks, so a larger song
    // needs more names here.
    const char* const kFrameTrackNames[] = { "Drums", "Keys", "Bass", "Lead", "Pad" };

    // Turns a zero-based index into reading form: index 0 of 4 gives "1 of 4".
    juce::String ordinal (int index, int count)
    {
        return juce::String (index + 1) + " of " + juce::String (count);
    }

    /** Where a clip's content ends: its end or its last-ending note's, whichever is later. */
    std::int64_t contentEnd (const MusicClip& clip)
    {
        // Widened to 64 bits before adding, so large ticks cannot overflow. A clip without length
        // counts as one tick long.
        std::int64_t end = (std::int64_t) clip.startTick + juce::jmax (1, clip.lengthTick);
        // Note starts are relative to the clip. In a clip at 1920 with length 1920, a note at 1800
        // lasting 360 ends at 4080, past the clip's own end at 3840.
        for (const auto& note : clip.notes)
            end = juce::jmax (end, (std::int64_t) clip.startTick + juce::jmax (0, note.startTick) + juce::jmax (1, note.durationTick));
        return end;
    }

    /** Each pair of clips of a track that overlap, their notes included, as "track: clip / clip". */
    std::set<juce::String> overlappingClips (const MusicProject& song)
    {
        // Pairs are kept as text so that the sets from before and after a step can be compared
        // directly. The smaller id is put first, so reordering a track's clips does not make a new
        // pair.
        std::set<juce::String> pairs;
        for (const auto& track : song.tracks)
            for (size_t a = 0; a < track.clips.size(); ++a)
                for (size_t b = a + 1; b < track.clips.size(); ++b)
                {
                    const auto& first = track.clips[a];
                    const auto& second = track.clips[b];
                    // Ends are exclusive: a clip whose content ends at 3840 and one that starts at
                    // 3840 touch but do not overlap.
                    if (first.startTick < contentEnd (second) && second.startTick < contentEnd (first))
                        pairs.insert (track.id + ": " + juce::jmin (first.id, second.id) + " / " + juce::jmax (first.id, second.id));
                }
        return pairs;
    }

    std::set<juce::String> trackIds (const MusicProject& song)
    {
        std::set<juce::String> ids;
        for (const auto& track : song.tracks)
            ids.insert (track.id);
        return ids;
    }

    /** The ids of the song's MIDI clips. */
    std::set<juce::String> clipIds (const MusicProject& song)
    {
        std::set<juce::String> ids;
        for (const auto& track : song.tracks)
            for (const auto& clip : track.clips)
                ids.insert (clip.id);
        return ids;
    }

    /** A clip's place and notes, to tell whether an edit changed it. */
    juce::String clipPrint (const MusicClip& clip)
    {
        // Name and ids are left out, so a rename does not count as a change. Notes are taken in
        // stored order, so a different order gives a different text.
        juce::String text;
        text << clip.startTick << "+" << clip.lengthTick;
        for (const auto& note : clip.notes)
            text << " " << note.pitch << "@" << note.startTick << "+" << note.durationTick << "v" << note.velocity;
        return text;
    }

    juce::String joined (const std::set<juce::String>& texts)
    {
        juce::StringArray all;
        for (const auto& text : texts)
            all.add (text);
        return all.isEmpty() ? juce::String ("none") : all.joinIntoString (", ");
    }
}

// The initialiser list reads the double-click timeout before the body sets it to zero, which keeps
// the real value for doubleClick() and for the destructor.
EditFrameWalk::EditFrameWalk (Options walkOptions)
    : options (walkOptions), rng (walkOptions.seed), hub (UiTestSupport::HeadlessMain::inWindow()),
      doubleClickTimeout (juce::MouseEvent::getDoubleClickTimeout())
{
    // The zoom is shared by the whole program, so one left by an earlier test would put clips at
    // other pixels and change which of them are in view.
    TimelineGeometry::resetZoom();
    // The walk's clicks follow each other within milliseconds: as a user's, two of them on one
    // place are two clicks, not a double-click, unless a step asks for one (doubleClick).
    juce::MouseEvent::setDoubleClickTimeout (0);
}

EditFrameWalk::~EditFrameWalk()
{
    // The timeout is a setting of the whole process; left at zero, no later test could
    // double-click.
    juce::MouseEvent::setDoubleClickTimeout (doubleClickTimeout);
    juce::PopupMenu::dismissAllActiveMenus();
    UiInput::closeAlerts();
}

ArrangementComponent& EditFrameWalk::lanes()
{
    return main().getTimeline()->getArrangement();
}

//==============================================================================
MusicProject EditFrameWalk::makeSong()
{
    // Everything random is drawn from the walk's own generator, so the order of the draws is part
    // of what a seed means: adding or moving one gives different songs for the same seed.
    MusicProject fresh;
    fresh.tracks.clear();
    fresh.tabs.clear();
    fresh.ppq = 480;
    fresh.tempoBpm = 120.0f;
    const int snaps[] = { 480, 0, 240, -1 };
    fresh.snapGridTicks = snaps[pick (4)];
    fresh.markers = { { 0, "Intro" }, { 4 * kFrameBar, "Verse" } };

    // Three to five tracks.
    const auto trackCount = 3 + pick (3);
    for (int t = 0; t < trackCount; ++t)
    {
        MusicTrack track;
        track.id = "t" + juce::String (t);
        track.name = kFrameTrackNames[t];
        track.role = t == 0 ? "drums" : "keys";
        if (t == 0)
        {
            track.instrument.preset = "GM Drums";
            track.instrument.midiChannel = 10;
        }
        track.volume = 0.5f + 0.1f * (float) pick (6);
        track.pan = -0.5f + 0.25f * (float) pick (5);
        track.muted = chance (0.15f);
        // The alpha byte is set apart from the colour. At the fifth track the product is 0xa0f140,
        // which still fits in the lower 24 bits and leaves the alpha alone.
        track.colour = 0xff000000u | (juce::uint32) (0x203040 * (t + 1));

        const auto clipCount = 1 + pick (4);
        // The first clip starts in bar 0 or bar 1, so some tracks begin with a gap.
        int bar = pick (2);
        for (int c = 0; c < clipCount; ++c)
        {
            MusicClip clip;
            clip.id = track.id + "c" + juce::String (c);
            clip.name = track.name + " " + juce::String (c + 1);
            clip.startTick = bar * kFrameBar;
            clip.lengthTick = (1 + pick (2)) * kFrameBar;
            clip.clipMuted = chance (0.1f);
            const auto noteCount = 2 + pick (5);
            for (int n = 0; n < noteCount; ++n)
            {
                // Most notes on the sixteenths, some played a little off them.
                const auto start = 120 * pick (clip.lengthTick / 120) + (chance (0.3f) ? 10 * pick (11) : 0);
                // Now and then a note runs past the clip's end, as played notes do.
                const auto duration = n == noteCount - 1 && chance (0.2f) ? clip.lengthTick - start + 240 : 120 * (1 + pick (4));
                // Starts stay inside the clip: in one bar the latest is 120 * 15 + 100 = 1900. The
                // overhanging note ends 240 ticks past the clip's end and can reach into the next
                // clip. takeStep() leaves such overlaps alone because they exist before the step.
                clip.notes.push_back (SongBuilders::note (clip.id + "n" + juce::String (n), 48 + pick (25), start, duration, 60 + pick (60)));
            }
            // The notes were drawn in random order, so they are sorted once all are in. Their ids
            // keep the order in which they were made.
            clip.sortNotes();
            // Most clips follow each other without a gap (the glue tool joins those).
            bar += clip.lengthTick / kFrameBar + (pick (3) == 0 ? 1 : 0);
            // The clip is moved away only after its length has advanced the bar counter.
            track.clips.push_back (std::move (clip));
        }

        if (t == 0 && chance (0.7f))
        {
            // The drum track's pattern is written in one of its clips, with every field off its default.
            auto pattern = DrumSequencerComponent::buildDefaultPattern (16);
            pattern.swing = 0.1f * (float) (1 + pick (5));
            pattern.madeClip = chance (0.5f);
            // The reference stays valid because no clip is added to the track after this point.
            auto& clip = track.clips[(size_t) pick ((int) track.clips.size())];
            pattern.clipId = clip.id;
            pattern.name = clip.name;
            pattern.fillClip (clip, fresh.ppq);
            // Whatever notes fillClip() leaves are numbered anew by position, in the form used for
            // the other clips, such as "t0c1n3". This keeps the ids unique and the same for the
            // same seed.
            for (size_t n = 0; n < clip.notes.size(); ++n)
                clip.notes[n].id = clip.id + "n" + juce::String ((int) n);
            track.drumPattern = pattern;
            track.hasDrumPattern = true;
        }
        fresh.tracks.push_back (std::move (track));
    }

    // The first tab shows all tracks, so in it a row number and a track index are the same until
    // the song is edited.
    ProjectTab all;
    all.id = "tab-song";
    all.name = "Song";
    for (int t = 0; t < trackCount; ++t)
        all.trackIndices.push_back (t);
    fresh.tabs.push_back (all);
    // The second tab holds track 0 and a random part of the others, so it is not empty and its
    // rows can differ from the track indices. With tracks 0 and 2 in it, row 1 is track 2.
    if (chance (0.4f))
    {
        ProjectTab part;
        part.id = "tab-part";
        part.name = "Part";
        for (int t = 0; t < trackCount; ++t)
            if (t == 0 || chance (0.5f))
                part.trackIndices.push_back (t);
        fresh.tabs.push_back (part);
        fresh.activeTabIndex = chance (0.3f) ? 1 : 0;
    }
    fresh.ensureTabsExist();
    return fresh;
}

void EditFrameWalk::openNewSong()
{
    auto fresh = makeSong();
    ++songsOpened;
    // The description is put together before the song is moved into openSong(), after which it
    // could no longer be read here.
    juce::String text = "song " + juce::String (songsOpened) + ": " + juce::String ((int) fresh.tracks.size()) + " tracks, clips per track";
    for (const auto& track : fresh.tracks)
        text << " " << (int) track.clips.size();
    text << (fresh.tracks[0].hasDrumPattern ? ", a drum pattern" : ", no drum pattern") << ", " << (int) fresh.tabs.size()
         << " tab(s), snap " << fresh.snapGridTicks;
    openSong (std::move (fresh), text);
}

void EditFrameWalk::openSong (MusicProject opened, const juce::String& text)
{
    // Menus and boxes that still belong to the old song are closed, and its open gestures ended,
    // before the new song replaces it.
    juce::PopupMenu::dismissAllActiveMenus();
    UiInput::closeAlerts();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    songText = text;
    main().endEditGestures();
    UiTestSupport::openSong (main(), std::move (opened));
    // Selections left from the song before would point at tracks and clips of the new one, so both
    // are cleared.
    main().setSelectedTrackIndex (-1);
    lanes().clearClipSelection();
    // The saved forms belong to the song that has just been replaced. The step counter is not
    // reset here: in a walk it runs on across songs, while the log starts afresh.
    history.clear();
    undone = 0;
    log.clear();
}

//==============================================================================
std::vector<int> EditFrameWalk::shownTracks()
{
    return song().getActiveTabTrackIndices();
}

juce::String EditFrameWalk::place (int index, int count)
{
    // The words serve as keys in the coverage counts. A single item is "only", not "first", so
    // that the edge cases of longer lists are counted apart.
    if (count <= 1)
        return "only";
    return index == 0 ? "first" : index == count - 1 ? "last" : "middle";
}

juce::String EditFrameWalk::trackText (int track)
{
    const auto shown = shownTracks();
    // The track should be one the active tab shows. For a hidden one the search ends past the last
    // row and the text would read "row 5 of 4".
    const auto row = (int) (std::find (shown.begin(), shown.end(), track) - shown.begin());
    return "track \"" + song().tracks[(size_t) track].name + "\" (row " + ordinal (row, (int) shown.size()) + ")";
}

juce::String EditFrameWalk::clipText (int track, int clip)
{
    const auto& clips = song().tracks[(size_t) track].clips;
    return "clip \"" + clips[(size_t) clip].name + "\" (" + clips[(size_t) clip].id + ", " + ordinal (clip, (int) clips.size())
         + " on " + trackText (track) + ")";
}

SongFrame::Names EditFrameWalk::trackNames (int track, const juce::String& field)
{
    SongFrame::Names names;
    const auto id = SongFrame::entry (song().tracks[(size_t) track].id);
    // Without a field the whole track is named, with everything under it; with one, just that
    // field. The ids are read from the song as it is now, so the index has to be valid at the time
    // of the call.
    return field.isEmpty() ? names.add ({ "tracks", id }) : names.add ({ "tracks", id, field });
}

SongFrame::Names EditFrameWalk::clipNames (int track, int clip, const juce::String& field)
{
    SongFrame::Names names;
    const auto trackId = SongFrame::entry (song().tracks[(size_t) track].id);
    const auto clipId = SongFrame::entry (song().tracks[(size_t) track].clips[(size_t) clip].id);
    // The path goes down through the track to the clip, so it no longer fits once the clip has
    // moved to another track; clipAnywhere() covers that case.
    return field.isEmpty() ? names.add ({ "tracks", trackId, "clips", clipId }) : names.add ({ "tracks", trackId, "clips", clipId, field });
}

SongFrame::Names EditFrameWalk::clipAnywhere (const juce::String& clipId)
{
    // The clip is named by id under any track, which holds before and after a move between tracks.
    return SongFrame::Names().add ({ "tracks", SongFrame::anyEntry, "clips", SongFrame::entry (clipId) });
}

void EditFrameWalk::settle()
{
    // Posted calls come first, since one of them may start the rebuild that is then waited for.
    TestSupport::deliverPostedCalls();
    waitForRebuild();
}

juce::Component* EditFrameWalk::windowInFront()
{
    // Hidden windows take no clicks: a closed MIDI Editor window stays on the desktop, and as it
    // is kept on top of the others it stays after every window in the desktop's order.
    auto& desktop = juce::Desktop::getInstance();
    // JUCE lists the desktop's windows from back to front, so the search runs from the end.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* shown = desktop.getComponent (i); shown->isVisible())
            return shown;
    return nullptr;
}

bool EditFrameWalk::bringToFront (juce::Component& component)
{
    // The window in front takes the clicks where windows overlap. The order follows the window
    // system's reports of raised and mapped windows, which arrive later: the window is raised
    // again until it is still in front once the reports have been read.
    auto* window = component.getTopLevelComponent();
    // The bound of 50 keeps a window that cannot be raised from holding up the walk. The caller
    // gets false then, and also when the component is in no window.
    for (int raises = 0; window != nullptr && windowInFront() != window && raises < 50; ++raises)
    {
        window->toFront (false);
        TestSupport::deliverPostedCalls();
    }
    return window != nullptr && windowInFront() == window;
}

void EditFrameWalk::waitForRebuild()
{
    if (main().isRebuildInProgress())
        hub.settle();
}

//==============================================================================
void EditFrameWalk::useTool (EditTool tool)
{
    // The keys follow the order of the enum: the tool with value 0 is on "1", the one with value 2
    // on "3". A tool already in use is not chosen again.
    if (main().getEditTool() != tool)
        UiInput::pressKey (main(), juce::KeyPress ('1' + (int) tool, {}, (juce::juce_wchar) ('1' + (int) tool)));
}

int EditFrameWalk::rowY (int track)
{
    // A track's header and its lane lie in the same row, so the header's centre also serves as the
    // height for clicks on clips.
    return lanes().getLaneHeaderBoundsForTrack (track).getCentreY();
}

juce::Point<int> EditFrameWalk::clipPoint (int track, int clip, float along)
{
    const auto& placed = song().tracks[(size_t) track].clips[(size_t) clip];
    // The fraction runs from 0 at the clip's start to 1 at its end: for a clip at 1920 with length
    // 3840, 0.25 gives tick 2880.
    const auto tick = placed.startTick + (int) ((float) placed.lengthTick * along);
    return { TimelineGeometry::tickToPixelX (tick, lanes().getScrollX()), rowY (track) };
}

bool EditFrameWalk::clipInView (int track, int clip, int minWidth)
{
    const auto start = clipPoint (track, clip, 0.0f), end = clipPoint (track, clip, 1.0f);
    // The whole clip has to be visible, from the header's right edge to inside the lanes' width,
    // and at least minWidth pixels wide. Otherwise a click meant for it could land on the header
    // or miss it.
    return start.x >= TimelineGeometry::kHeaderWidth && end.x < lanes().getWidth() && end.x - start.x >= minWidth
        && start.y > 0 && start.y < lanes().getHeight();
}

std::vector<EditFrameWalk::ClipPick> EditFrameWalk::pickClips (int count, int minWidth)
{
    // A clip another clip of its track overlaps is left out: a press there may reach either.
    std::vector<ClipPick> candidates;
    // The clip's own index is handed to the overlap test so that it is not compared with itself.
    for (const auto track : shownTracks())
    {
        const auto& lane = song().tracks[(size_t) track];
        for (int clip = 0; clip < (int) lane.clips.size(); ++clip)
            if (clipInView (track, clip, minWidth) && ! lane.wouldClipOverlap (lane.clips[(size_t) clip].startTick, lane.clips[(size_t) clip].lengthTick, clip))
                candidates.push_back ({ track, clip, lane.clips[(size_t) clip].id });
    }
    std::vector<ClipPick> picks;
    // May return fewer clips than asked for, even none, so the caller has to check the size.
    while ((int) picks.size() < count && ! candidates.empty())
    {
        // After the first, most picks stay on its track: neighbours on one track are where lists shift.
        std::vector<size_t> pool;
        // The pool is drawn anew for each pick. Clips on the first pick's track are in it each
        // time, clips on other tracks with a chance of 0.3 each.
        for (size_t i = 0; i < candidates.size(); ++i)
            if (picks.empty() || candidates[i].track == picks.front().track || chance (0.3f))
                pool.push_back (i);
        // This happens when the first track has no candidates left and none of the others was let
        // in: the picks made so far are returned.
        if (pool.empty())
            break;
        // The chosen index points into the pool, whose entries are indices into the candidates.
        // Erasing the candidate keeps a clip from being picked twice.
        const auto chosen = pool[(size_t) pick ((int) pool.size())];
        picks.push_back (candidates[chosen]);
        candidates.erase (candidates.begin() + (std::ptrdiff_t) chosen);
    }
    return picks;
}

void EditFrameWalk::selectInLanes (const std::vector<ClipPick>& picks)
{
    useTool (EditTool::Select);
    // The first click is plain and starts a new selection; the later ones hold Shift to extend it.
    // The Select tool is set beforehand because the other tools may do something else with a
    // click.
    for (size_t i = 0; i < picks.size(); ++i)
        UiInput::click (lanes(), clipPoint (picks[i].track, picks[i].clip), i == 0 ? juce::ModifierKeys() : UiInput::shift);
}

juce::String EditFrameWalk::picksText (const std::vector<ClipPick>& picks)
{
    juce::StringArray texts;
    for (const auto& chosen : picks)
        texts.add (clipText (chosen.track, chosen.clip));
    return texts.joinIntoString (", ");
}

juce::String EditFrameWalk::picksPlace (const std::vector<ClipPick>& picks)
{
    // The first pick alone decides the place under which the step is counted.
    return picks.empty() ? juce::String() : place (picks.front().clip, (int) song().tracks[(size_t) picks.front().track].clips.size());
}

std::optional<juce::Point<int>> EditFrameWalk::emptyLanePoint (int track)
{
    const auto& lane = song().tracks[(size_t) track];
    // A place is empty when the few pixels around it are: the pixel a clip ends in is the clip's.
    const auto margin = (int) std::ceil (TimelineGeometry::pixelsToTicks (3.0));
    std::vector<int> free;
    for (int bar = 0; bar < 13; ++bar)
    {
        // One quarter into each of the first 13 bars, for example tick 4320 in bar 2. The longest
        // track makeSong() lays out ends at bar 12: one empty bar, four clips of two bars and
        // three gaps of one.
        const auto tick = bar * 1920 + 480;
        // Tests a stretch of the margin on both sides of the tick. The -1 stands where a clip's
        // index goes when it should be left out, and here none is.
        if (! lane.wouldClipOverlap (juce::jmax (0, tick - margin), 2 * margin + 1, -1))
            free.push_back (tick);
    }
    if (free.empty())
        return {};
    // One free place is chosen before its visibility is tested, so none may be returned although
    // another free bar is on screen.
    const auto x = TimelineGeometry::tickToPixelX (free[(size_t) pick ((int) free.size())], lanes().getScrollX());
    if (x <= TimelineGeometry::kHeaderWidth || x >= lanes().getWidth())
        return {};
    return juce::Point<int> { x, rowY (track) };
}

void EditFrameWalk::doubleClick (juce::Component& target, juce::Point<int> position)
{
    // The real timeout holds just for these two clicks. It goes back to zero afterwards so that
    // the walk's next click on the same place stays a single one.
    juce::MouseEvent::setDoubleClickTimeout (doubleClickTimeout);
    UiInput::click (target, position);
    UiInput::click (target, position);
    juce::MouseEvent::setDoubleClickTimeout (0);
}

/** Polls on the message thread until the box opens, then answers it once. */
struct EditFrameWalk::Answer : juce::Timer
{
    Answer (juce::String boxTitle, juce::KeyPress answerKey, std::function<void (juce::AlertWindow&)> fillIn)
        : title (std::move (boxTitle)), key (answerKey), fill (std::move (fillIn))
    {
        // The timer goes on ticking while a box runs a message loop of its own, which is why a box
        // can be answered although the call that opened it has not returned.
        startTimer (5);
    }

    void timerCallback() override
    {
        if (auto* box = UiInput::findAlert (title))
        {
            // Stopped before the box is filled in and the key pressed, so that no later tick
            // answers a second time.
            stopTimer();
            answered = true;
            if (fill != nullptr)
                fill (*box);
            UiInput::pressKey (*box, key);
        }
    }

    const juce::String title;
    const juce::KeyPress key;
    const std::function<void (juce::AlertWindow&)> fill;
    bool answered = false;
};

/** A click the walk aimed at one thing can land on a button that opens a box waiting for its
    answer in a loop of its own, which no step answers: the walk would wait for ever. While no
    answer is pending, a box that stays open through several thousand turns of the loop is
    named and closed, and the step fails with its name. */
struct EditFrameWalk::StrayBoxWatch : juce::Timer
{
    // Holds a reference to the walk's pointer, not to the answer itself, so it notices an answer
    // that is set up or dropped while it is running.
    explicit StrayBoxWatch (const std::unique_ptr<Answer>& pendingAnswer) : answer (pendingAnswer) { startTimer (10); }

    void timerCallback() override
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        // The count starts again whenever no box is open, an answer is pending or the modal
        // component is a popup menu, so just an unbroken wait adds up.
        if (modal == nullptr || answer != nullptr || modal->getName() == "menu")
        {
            turns = 0;
            return;
        }
        // At one tick every 10 ms, 3000 ticks come to about half a minute at the least.
        if (++turns < 3000)
            return;
        // The name is taken while the box still exists, since closing it may delete it.
        stray = modal->getName();
        modal->exitModalState (0);
        turns = 0;
    }

    const std::unique_ptr<Answer>& answer;
    int turns = 0;
    juce::String stray;
};

void EditFrameWalk::answerWhenOpen (const juce::String& title, const juce::KeyPress& key, std::function<void (juce::AlertWindow&)> fill)
{
    // Has to be called before the action that opens the box, because that action may not return
    // until the box is answered. An earlier answer that is still pending is replaced.
    answer = std::make_unique<Answer> (title, key, std::move (fill));
}

bool EditFrameWalk::awaitAnswer (bool mayStillOpen)
{
    if (answer == nullptr)
        return false;
    // With mayStillOpen it waits up to a minute until the box has been answered and no modal
    // window is left. On a timeout the title is kept for takeStep() to report. Without it, the
    // answer is taken as it stands.
    if (mayStillOpen
        && ! TestSupport::pumpMessagesUntil ([this] { return answer->answered && juce::Component::getCurrentlyModalComponent() == nullptr; }, 60000))
        unopenedBox = answer->title;
    const auto answered = answer->answered;
    // Dropping the answer stops its timer and lets StrayBoxWatch count again, so the result has to
    // be read before this.
    answer.reset();
    return answered;
}

bool EditFrameWalk::chooseFromToolbar (juce::Button& button, const juce::String& item)
{
    UiInput::click (button, button.getLocalBounds().getCentre());
    const auto chosen = UiInput::chooseMenuItem (item);
    // An item that is not offered leaves the menu open, where it would take the next click.
    if (! chosen)
        juce::PopupMenu::dismissAllActiveMenus();
    return chosen;
}

int EditFrameWalk::undoSteps()
{
    // The number itself matters little: callers compare it before and after an action to see how
    // many steps the action took.
    return main().getProject().getUndoManager()->getHistory().getUndoDescriptions().size();
}

//==============================================================================
juce::String EditFrameWalk::undoOrRedo (bool undo)
{
    // Mostly the keys; now and then the toolbar's buttons or the Edit menu.
    const auto ctrl = juce::ModifierKeys::commandModifier;
    // Of 20 outcomes, 14 use the keys on the main window, one the Edit menu, two the toolbar's
    // button and three the keys in an editor.
    const auto roll = pick (20);
    if (roll < 14)
    {
        const auto key = undo ? juce::KeyPress ('z', ctrl, 0)
                       : chance (0.5f) ? juce::KeyPress ('y', ctrl, 0) : juce::KeyPress ('Z', ctrl | juce::ModifierKeys::shiftModifier, 0);
        UiInput::pressKey (main(), key);
        return undo ? "Ctrl+Z" : key.getKeyCode() == 'y' ? "Ctrl+Y" : "Ctrl+Shift+Z";
    }
    auto& toolbar = *main().getToolbar();
    if (roll < 15)
    {
        // An item that was not offered is just noted in the text. The caller finds out by
        // comparing the song, which then has not moved.
        const auto offered = chooseFromToolbar (toolbar.editButton, undo ? "Undo" : "Redo");
        return juce::String (undo ? "Edit > Undo" : "Edit > Redo") + (offered ? "" : " (not offered)");
    }
    if (roll < 17)
    {
        auto& button = undo ? toolbar.undoButton : toolbar.redoButton;
        UiInput::click (button, button.getLocalBounds().getCentre());
        return undo ? "the undo button" : "the redo button";
    }
    // From the piano roll under the lanes, or the drum window when it is open: their keys go on
    // to the main window's undo and redo.
    juce::Component* editor = main().getDrumSequencer();
    // The drum window may not exist or may be hidden, and then the piano roll's note grid gets the
    // keys.
    if (editor == nullptr || ! editor->isShowing())
        editor = &main().getLowerPanel()->getPianoRoll().getNoteGrid();
    UiInput::pressKey (*editor, undo ? juce::KeyPress ('z', ctrl, 0) : juce::KeyPress ('y', ctrl, 0));
    return undo ? "Ctrl+Z in an editor" : "Ctrl+Y in an editor";
}

juce::String EditFrameWalk::failure (const juce::String& what, const juce::String& detail) const
{
    juce::String text;
    // Reads the last line of the log, so a caller has to log its step before it reports a failure.
    text << "The frame broke at step " << made << (scripted ? " of the script" : " of the walk with seed " + juce::String (options.seed)) << ":\n"
         << "  " << log[log.size() - 1] << "\n  " << what << ":\n";
    for (const auto& line : juce::StringArray::fromLines (detail))
        text << "    " << line << "\n";
    // The count of steps made so far is given as the walk's length, so the same seed ends at the
    // failing step. A script draws no such walk and gets no replay line.
    if (! scripted)
        text << "Replay: BRINDLESTAVE_FRAME_SEED=" << options.seed << " BRINDLESTAVE_FRAME_STEPS=" << made
             << " tests/support/own-display.sh build/tests/brindlestave_tests --gtest_filter='EditFrame.*'\n";
    text << "The steps since the song was opened (" << songText << "):\n";
    for (const auto& line : log)
        text << "  " << line << "\n";
    return text;
}

// Runs one step and checks it, returning the failure's text or an empty string. An empty string
// also comes back when the kind found nothing to act on; callers tell the two apart by whether the
// count of steps made has grown. The checks run from the outside in: windows first, then overlaps,
// changed fields, undo steps, and last the undo and redo.
juce::String EditFrameWalk::takeStep (const Kind& kind, float undoChance)
{
    // The four records of the old state have to be taken before any input is sent, as the checks
    // below work by comparing with them.
    const auto before = SongFrame::savedForm (song());
    const auto overlapsBefore = overlappingClips (song());
    const auto tracksBefore = trackIds (song());
    const auto stepsBefore = undoSteps();
    // A user never starts an edit within one tick of the program's timer after the last one: the
    // tick that closes a finished slider or colour run comes first.
    main().timerCallback();
    // Each step starts in the main window, with no tip shown: a tip that opened while the last
    // step waited would take the clicks under it, as it goes for a user who moves the mouse.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* shownTip = dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)))
            shownTip->hideTip();
    // The result is judged only after the step has run and been logged, so that the failure can
    // name the step.
    const auto mainInFront = bringToFront (main());
    // The status bar is read after the step: what it says then is the step's.
    main().setStatusMessage ({});
    // The watch covers just the kind's own action, since that is where a box with a loop of its
    // own would hold up the walk.
    StrayBoxWatch watch (answer);
    auto attempt = kind.act (*this);
    watch.stopTimer();
    // Nothing to act on is no step at all and is not counted. If a stray box was closed meanwhile,
    // the method goes on without an attempt to report it. The attempt may therefore be empty until
    // the stray box check further down, which has to stay ahead of its first unguarded use.
    if (! attempt.has_value() && watch.stray.isEmpty())
        return {};
    settle();
    // The program's timer ticks before the user's next action: it closes a finished slider run,
    // whose undo step goes when the run changed nothing.
    main().timerCallback();
    ++made;
    log.add (juce::String (made) + " " + kind.name + ": " + (attempt.has_value() ? attempt->said : juce::String ("(no step)")));
    ++tries[kind.name];
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_FRAME_TRACE", {}).isNotEmpty())
        std::cout << log[log.size() - 1] << std::endl;
    // Checked ahead of the song, because clicks that went to another window make the other
    // differences misleading.
    if (! mainInFront)
        return failure ("the step began with a window in front of the main window, which takes its clicks",
                        windowInFront() != nullptr ? windowInFront()->getName() : juce::String ("no window shown"));
    if (watch.stray.isNotEmpty())
        return failure ("a click opened a box that waits for an answer the step never gives", watch.stray);
    // The title is cleared as it is read, so that in a walk that keeps going it is not held
    // against the next step.
    if (const auto unopened = std::exchange (unopenedBox, {}); unopened.isNotEmpty())
        return failure ("a menu offered the command, but its box did not open within a minute", unopened);
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        return failure ("it left a window open that holds the keys and the mouse", modal->getName());

    // No step runs two clips of a track into each other that were apart before it (a track the
    // step added comes as it is).
    std::set<juce::String> newOverlaps;
    // The text before the colon is the track's id: "t1: t1c0 / t1c1" belongs to track t1. Overlaps
    // that were there before the step are left out, as are those on tracks that were not.
    for (const auto& pair : overlappingClips (song()))
        if (overlapsBefore.count (pair) == 0 && tracksBefore.count (pair.upToFirstOccurrenceOf (": ", false, false)) != 0)
            newOverlaps.insert (pair);
    if (! newOverlaps.empty())
        return failure ("it ran clips of a track into each other, notes included (track: clip / clip)", joined (newOverlaps));

    const auto after = SongFrame::savedForm (song());
    const auto changes = SongFrame::compare (before, after);
    // A script's steps are chosen to have an effect, while in the random walk a step may happen to
    // change nothing.
    if (scripted && changes.empty())
        return failure ("the script's step changed nothing", {});
    if (const auto stray = SongFrame::outside (changes, attempt->names); ! stray.empty())
        return failure ("it changed what it does not name (it names " + attempt->names.describe() + ")", SongFrame::describe (stray));

    // Counts the steps the attempt added. The program's timer has ticked before this, so a slider
    // run has already been closed.
    const auto steps = undoSteps() - stepsBefore;
    // A refused edit leaves nothing behind.
    if (main().getStatusMessage() == kRefusedEdit)
    {
        if (! changes.empty() || steps != 0)
            return failure ("it said the edit was refused but left " + juce::String (steps) + " undo step(s) and changed", SongFrame::describe (changes));
        // Refusals are counted under keys of their own, such as "refused last", and just for
        // attempts that expect them.
        if (attempt->mayBeRefused)
            ++effects[kind.name]["refused " + attempt->place];
        return {};
    }
    if (! attempt->isEdit)
    {
        // A step that is no edit may still change something that is saved, as long as it names it
        // and takes no undo step.
        if (steps != 0)
            return failure ("a step that is no edit took an undo step", {});
        if (! changes.empty())
            ++effects[kind.name][attempt->place];
        // The entry at this index is the song expected at the present point of the history. With
        // five entries and two edits undone it is entry 3. Unless it follows the change, a later
        // redo past this point and undo back to it would be compared with an outdated song.
        if (undone > 0)
            history[history.size() - (size_t) undone] = after;
        return {};
    }
    if (steps > 1)
        return failure ("one edit took " + juce::String (steps) + " undo steps", SongFrame::describe (changes));
    if (steps == 0)
    {
        if (! changes.empty())
            return failure ("it changed the song without an undo step", SongFrame::describe (changes));
        return {};
    }
    if (! changes.empty())
        ++effects[kind.name][attempt->place];

    // A new edit drops what could still be redone, and the record does the same: with five entries
    // and two undone, three stay and the song before this edit becomes the fourth.
    if (undone > 0)
        history.resize (history.size() - (size_t) undone);
    undone = 0;
    // Each entry is the song before one edit. The song after the last edit is not in the list;
    // undoRun() takes it separately.
    history.push_back (before);

    // Most edits are taken back and made again at once; the others stay for the runs through the
    // history, so that edits also follow each other without an undo between them.
    if (! chance (undoChance))
        return {};
    const auto undoHow = undoOrRedo (true);
    waitForRebuild();
    // The key or button is added to the log line before the comparison, so that a failure shows
    // how the undo was made.
    log.set (log.size() - 1, log[log.size() - 1] + ", " + undoHow);
    if (const auto now = SongFrame::savedForm (song()); ! SongFrame::same (now, before))
        return failure (undoHow + " did not give back the song before the edit (before -> after the undo)",
                        SongFrame::describe (SongFrame::compare (before, now)));
    // The redo leaves the song as it was after the edit, so the history and the count of undone
    // edits stay right without being touched.
    const auto redoHow = undoOrRedo (false);
    waitForRebuild();
    log.set (log.size() - 1, log[log.size() - 1] + ", " + redoHow);
    if (const auto now = SongFrame::savedForm (song()); ! SongFrame::same (now, after))
        return failure (redoHow + " did not give back the song after the edit (after -> after the redo)",
                        SongFrame::describe (SongFrame::compare (after, now)));
    return {};
}

std::set<juce::String> EditFrameWalk::clipsDrawnSelected()
{
    // Asks the lanes themselves about each clip of the shown tracks, as the reference that the
    // commands are checked against.
    std::set<juce::String> drawn;
    for (const auto track : shownTracks())
        for (int clip = 0; clip < (int) song().tracks[(size_t) track].clips.size(); ++clip)
            if (lanes().isClipSelected (track, clip))
                drawn.insert (song().tracks[(size_t) track].clips[(size_t) clip].id);
    return drawn;
}

juce::String EditFrameWalk::checkChosenClips()
{
    // With the lanes hidden nothing is drawn, so there is nothing to compare the commands with.
    if (! lanes().isShowing())
        return {};
    // What the lanes draw is read first: the answers below follow the clip lists to their places.
    const auto drawn = clipsDrawnSelected();
    std::set<juce::String> withNotes;
    for (const auto& track : song().tracks)
        for (const auto& clip : track.clips)
            if (drawn.count (clip.id) != 0 && ! clip.notes.empty())
                withNotes.insert (clip.id);

    juce::StringArray wrong;
    std::set<juce::String> acted;
    for (const auto& [track, clip] : lanes().chosenClips())
        acted.insert (song().tracks[(size_t) track].clips[(size_t) clip].id);
    // Both are sets of ids, so the order in which the lanes list their clips does not matter.
    if (acted != drawn)
        wrong.add ("Delete and the arrows take " + joined (acted));
    const auto leading = lanes().leadingChosenClip();
    const auto copied = leading.has_value() ? song().tracks[(size_t) leading->first].clips[(size_t) leading->second].id : juce::String();
    // With nothing drawn selected there must be no leading clip. Otherwise it has to be one of the
    // drawn clips, and a missing one counts as wrong too.
    if (drawn.empty() ? leading.has_value() : drawn.count (copied) == 0)
        wrong.add ("Ctrl+C takes " + (leading.has_value() ? copied : juce::String ("none")));
    // Each command is paired with whether it should be available. Quantize needs a selected clip
    // that has notes, the other two just a selected clip.
    const std::pair<MainCommands::Id, bool> commands[] = { { MainCommands::copyClip, ! drawn.empty() },
                                                           { MainCommands::deleteClip, ! drawn.empty() },
                                                           { MainCommands::quantizeClip, ! withNotes.empty() } };
    for (const auto& [id, expected] : commands)
        if (MainCommands::canRun (main(), id) != expected)
            wrong.add (MainCommands::menuItem (main(), id).text + (expected ? " is greyed" : " is offered"));
    if (wrong.isEmpty())
        return {};
    return failure ("the clips the commands act on are not the clips the lanes draw selected",
                    "drawn selected: " + joined (drawn) + " (with notes: " + joined (withNotes) + ")\n" + wrong.joinIntoString ("\n"));
}

bool EditFrameWalk::quantizeMovesANote (const MusicClip& clip, int gridTicks, bool lengths, NoteQuantize::Policy policy)
{
    const NoteQuantize::Settings settings { gridTicks, 100, lengths, policy };
    // The note is taken by value, so the trial quantise works on a copy and the song stays as it
    // is.
    return std::any_of (clip.notes.begin(), clip.notes.end(), [&] (MusicNote note)
    {
        return NoteQuantize::quantizeNote (note, clip.startTick, settings);
    });
}

juce::String EditFrameWalk::probeChosenClips()
{
    if (! lanes().isShowing())
        return {};
    const auto drawn = clipsDrawnSelected();
    bringToFront (main());
    main().setStatusMessage ({});
    // One of the three keys is tried per call. run() calls this just when no edit is undone, since
    // a change made here would drop the redo steps that the history still counts on.
    const auto roll = pick (3);
    ++tries[roll == 0 ? "probe: Delete in the lanes" : roll == 1 ? "probe: Ctrl+C in the lanes" : "probe: Q in the lanes"];
    if (roll == 0)
        return probeDelete (drawn);
    if (roll == 1)
        return probeCopy (drawn);
    return probeQuantize (drawn);
}

juce::String EditFrameWalk::probeDelete (const std::set<juce::String>& drawn)
{
    const auto before = SongFrame::savedForm (song());
    const auto idsBefore = clipIds (song());
    const auto stepsBefore = undoSteps();
    UiInput::pressKey (lanes(), juce::KeyPress (juce::KeyPress::deleteKey));
    settle();
    ++made;
    log.add (juce::String (made) + " Delete in the lanes, where the clips drawn selected are " + joined (drawn));
    std::set<juce::String> taken;
    const auto idsAfter = clipIds (song());
    // What Delete took is found by comparing ids from before and after, whatever the lanes say
    // about their selection afterwards.
    for (const auto& id : idsBefore)
        if (idsAfter.count (id) == 0)
            taken.insert (id);
    if (taken != drawn)
        return failure ("Delete did not take the clips the lanes draw selected", "drawn selected: " + joined (drawn) + "\ntaken: " + joined (taken));
    ++effects["probe: Delete in the lanes"][taken.empty() ? "took none" : "took clips"];
    if (taken.empty())
        return undoSteps() == stepsBefore ? juce::String() : failure ("a Delete that took no clip took an undo step", {});
    // The deletion is not entered in the history; undoing it at once brings the song back to the
    // state the history expects.
    return undoProbe ("Delete", before);
}

juce::String EditFrameWalk::probeCopy (const std::set<juce::String>& drawn)
{
    const auto before = SongFrame::savedForm (song());
    const auto stepsBefore = undoSteps();
    // Reads the id anew on each call, since the held clip may be another one after the key press.
    const auto heldId = [this] { auto* held = lanes().getClipboardClip(); return held != nullptr ? held->id : juce::String ("none"); };
    const auto heldBefore = heldId();
    UiInput::pressKey (lanes(), juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0));
    settle();
    ++made;
    log.add (juce::String (made) + " Ctrl+C in the lanes, where the clips drawn selected are " + joined (drawn));
    // With none drawn selected the clipboard keeps what it held.
    const auto copied = heldId();
    if (drawn.empty() ? copied != heldBefore : drawn.count (copied) == 0)
        return failure ("Ctrl+C did not copy a clip the lanes draw selected",
                        "drawn selected: " + joined (drawn) + "\nthe clipboard held " + heldBefore + " and now holds " + copied);
    // Copying has to leave both the saved song and the number of undo steps alone.
    if (const auto now = SongFrame::savedForm (song()); ! SongFrame::same (now, before) || undoSteps() != stepsBefore)
        return failure ("Ctrl+C changed the song", SongFrame::describe (SongFrame::compare (before, now)));
    ++effects["probe: Ctrl+C in the lanes"][drawn.empty() ? "kept the clipboard" : "copied a clip"];
    return {};
}

juce::String EditFrameWalk::probeQuantize (const std::set<juce::String>& drawn)
{
    // The clips drawn selected with notes, and those of them whose notes a quarter-note quantise moves.
    const auto lengths = chance (0.5f);
    std::set<juce::String> withNotes, moving;
    std::map<juce::String, juce::String> clipsBefore;
    for (const auto& track : song().tracks)
        for (const auto& clip : track.clips)
        {
            // Recorded for all clips, not just the selected ones, so that a quantise that reaches
            // an unselected clip shows up.
            clipsBefore[clip.id] = clipPrint (clip);
            if (drawn.count (clip.id) != 0 && ! clip.notes.empty())
                withNotes.insert (clip.id);
            // 480 ticks are a quarter at the song's ppq. The grid and the choice of lengths have
            // to match what is set in the box below, or the prediction is for another quantise.
            if (drawn.count (clip.id) != 0 && quantizeMovesANote (clip, 480, lengths, NoteQuantize::Policy::songGrid))
                moving.insert (clip.id);
        }
    const auto before = SongFrame::savedForm (song());
    const auto stepsBefore = undoSteps();
    // Set up before the key is pressed, because the box may wait for its answer before the key
    // press returns.
    answerWhenOpen ("Quantize", juce::KeyPress (juce::KeyPress::returnKey), [lengths] (juce::AlertWindow& box)
    {
        box.getComboBoxComponent ("grid")->setSelectedId (1);
        box.getComboBoxComponent ("target")->setSelectedId (lengths ? 2 : 1);
    });
    UiInput::pressKey (lanes(), juce::KeyPress ('q', {}, 'q'));
    // Does not wait: by now the box has either been opened and answered or it did not open, which
    // is itself one of the things checked.
    const auto opened = awaitAnswer (false);
    settle();
    ++made;
    log.add (juce::String (made) + " Q in the lanes, 1/4 and " + (lengths ? "Starts and lengths" : "Starts only") + " in its box if it opens, where the clips drawn selected are "
             + joined (drawn) + " (with notes: " + joined (withNotes) + ")");
    if (opened != ! withNotes.empty())
        return failure (opened ? "Q opened the Quantize box with no clip with notes drawn selected" : "Q opened no Quantize box for the clips with notes drawn selected",
                        "drawn selected: " + joined (drawn));
    const auto now = SongFrame::savedForm (song());
    // Two outcomes that must leave no trace are treated alike: the song's rules refused the edit,
    // or no selected note was off the grid.
    if (main().getStatusMessage() == kRefusedEdit || moving.empty())
    {
        if (! SongFrame::same (now, before) || undoSteps() != stepsBefore)
            return failure ("a quantise that was refused or moved no note changed the song", SongFrame::describe (SongFrame::compare (before, now)));
        ++effects["probe: Q in the lanes"][! opened ? "no box" : moving.empty() ? "nothing off the grid" : "refused"];
        return {};
    }
    std::set<juce::String> changed;
    // Compares each clip with its own print from before by id. A clip without an earlier print is
    // passed over.
    for (const auto& track : song().tracks)
        for (const auto& clip : track.clips)
            if (const auto found = clipsBefore.find (clip.id); found != clipsBefore.end() && found->second != clipPrint (clip))
                changed.insert (clip.id);
    // The two sets have to match exactly: a clip missed and a clip changed without being selected
    // both fail here.
    if (changed != moving)
        return failure ("Q did not quantise the clips drawn selected whose notes are off the grid",
                        "drawn selected: " + joined (drawn) + "\noff the grid: " + joined (moving) + "\nquantised: " + joined (changed));
    // However many clips were quantised, the whole edit has to be a single undo step, since
    // undoProbe() undoes just once.
    if (undoSteps() != stepsBefore + 1)
        return failure ("the quantise took " + juce::String (undoSteps() - stepsBefore) + " undo steps", {});
    ++effects["probe: Q in the lanes"]["quantised"];
    return undoProbe ("Q", before);
}

juce::String EditFrameWalk::undoProbe (const juce::String& key, const juce::var& before)
{
    // Uses the plain key on the main window instead of undoOrRedo(), whose random way in is not
    // what a probe tests.
    UiInput::pressKey (main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    waitForRebuild();
    if (const auto now = SongFrame::savedForm (song()); ! SongFrame::same (now, before))
        return failure ("Ctrl+Z did not take back what " + key + " did (before -> after the undo)", SongFrame::describe (SongFrame::compare (before, now)));
    return {};
}

juce::String EditFrameWalk::undoRun()
{
    const auto available = (int) history.size() - undone;
    // A single edit is already covered by the undo and redo in takeStep(), so a run needs at least
    // two that are not undone.
    if (available < 2)
        return {};
    // Goes back two to eight edits but not past the first: with five available it is 2 to 5, with
    // ten 2 to 8.
    const auto back = 2 + pick (juce::jmin (7, available - 1));
    // Four runs in five redo everything. The others redo a random part, possibly nothing, so that
    // later steps also start in the middle of the history.
    return undoRun (back, chance (0.8f) ? back : pick (back + 1));
}

// The caller has to keep within the history: not more undos than there are edits left to undo, and
// not more redos than edits undone by then. Otherwise the expected song would be looked up outside
// the list.
juce::String EditFrameWalk::undoRun (int back, int forth)
{
    // With edits already undone, the current song is not the newest one, so the copy taken by the
    // earlier run is kept.
    if (undone == 0)
        tip = SongFrame::savedForm (song());
    // Counts back from the end: with five entries and two edits undone it is entry 3, the song
    // before the fourth edit.
    const auto expected = [this] { return undone == 0 ? tip : history[history.size() - (size_t) undone]; };
    ++made;
    log.add (juce::String (made) + " history: " + juce::String (back) + " undos, then " + juce::String (forth) + " redos");
    for (int i = 0; i < back + forth; ++i)
    {
        const bool undo = i < back;
        const auto how = undoOrRedo (undo);
        waitForRebuild();
        // Updated before the comparison, because the expected song is looked up through this
        // count.
        undone += undo ? 1 : -1;
        if (const auto now = SongFrame::savedForm (song()); ! SongFrame::same (now, expected()))
            return failure ((undo ? "undo " : "redo ") + juce::String (undo ? i + 1 : i + 1 - back) + " (" + how
                                + ") did not give back the song as it was at that point of the history (expected -> now)",
                            SongFrame::describe (SongFrame::compare (expected(), now)));
    }
    return {};
}

// Walks until the set number of steps is made, opening a new song every so often. Returns the
// first failure, or with keepGoing the failures of the whole walk, at most one for each kind. A
// draw that finds nothing to act on makes no step and is simply followed by another.
juce::String EditFrameWalk::run (const std::vector<Kind>& kinds)
{
    int totalWeight = 0;
    for (const auto& kind : kinds)
        totalWeight += kind.weight;

    openNewSong();
    int sinceSong = 0;
    std::map<juce::String, juce::String> breaks;
    while (made < options.steps)
    {
        if (sinceSong >= options.stepsPerSong)
        {
            openNewSong();
            sinceSong = 0;
        }
        const auto before = made;
        juce::String broken, kindName ("history");
        if (chance (0.06f))
        {
            broken = undoRun();
        }
        else
        {
            // Each kind takes up as many numbers as its weight. With weights 2, 2 and 1, a roll of
            // 3 leaves 1 after the first kind and -1 after the second, so the second is chosen.
            auto roll = pick (totalWeight);
            for (const auto& kind : kinds)
                if ((roll -= kind.weight) < 0)
                {
                    kindName = kind.name;
                    broken = takeStep (kind, 0.6f);
                    // Now and then one of the clip keys is pressed on the clips drawn selected (what it
                    // changes is undone at once; only with nothing undone, whose redo it would drop).
                    if (broken.isEmpty() && undone == 0 && chance (0.06f))
                        broken = probeChosenClips();
                    break;
                }
        }
        // After every step the clip commands would act on the clips drawn selected.
        if (broken.isEmpty() && made > before)
            broken = checkChosenClips();
        // Adds what was really made: nothing for an empty draw, two for a step followed by a
        // probe.
        sinceSong += made - before;
        if (broken.isEmpty())
            continue;
        if (! options.keepGoing)
            return broken;
        // The first failure of a kind is kept; emplace leaves an entry that is already there
        // alone.
        breaks.emplace (kindName, broken);
        // Makes the next turn open a new song, since after a failure the song may no longer match
        // the recorded history.
        sinceSong = options.stepsPerSong;
    }
    juce::String all;
    for (const auto& [kind, text] : breaks)
        all << text << "\n";
    return all;
}

juce::String EditFrameWalk::runScript (MusicProject opened, const juce::String& text, const std::vector<Kind>& steps)
{
    // Makes takeStep() insist that each step changes the song, and failure() leave out the replay
    // line.
    scripted = true;
    made = 0;
    openSong (std::move (opened), text);
    for (const auto& step : steps)
    {
        const auto before = made;
        // The undo chance is zero, so the edits pile up in the history and are all taken back in
        // one run at the end.
        if (const auto broken = takeStep (step, 0.0f); broken.isNotEmpty())
            return broken;
        if (const auto broken = checkChosenClips(); broken.isNotEmpty())
            return broken;
        // takeStep() reports nothing when a kind finds no target. In a script that is a failure,
        // seen by the step count not having grown.
        if (made == before)
            return "The script \"" + text + "\" found nothing for its step \"" + step.name + "\"";
    }
    // Undoes every recorded edit back to the song as opened, then redoes them all, comparing the
    // song after each one.
    return undoRun ((int) history.size(), (int) history.size());
}

juce::String EditFrameWalk::coverage() const
{
    juce::String text;
    for (const auto& [kind, count] : tries)
    {
        // A line reads like "rename a track: 12 steps, changed the song with its target first 3
        // last 5". The numbers need not add up to the steps, as some steps change nothing.
        text << kind << ": " << count << (kind.startsWith ("probe: ") ? " presses, outcomes" : " steps, changed the song with its target");
        if (const auto found = effects.find (kind); found != effects.end())
            for (const auto& [where, changes] : found->second)
                text << " " << where << " " << changes;
        else
            text << " never";
        text << "\n";
    }
    return text;
}

juce::StringArray EditFrameWalk::kindsWithoutEffect (const std::vector<Kind>& kinds) const
{
    // A kind whose expected refusals were counted has an entry as well, so it is not listed here
    // even if it changed no song.
    juce::StringArray none;
    for (const auto& kind : kinds)
        if (effects.count (kind.name) == 0)
            none.add (kind.name);
    return none;
}
