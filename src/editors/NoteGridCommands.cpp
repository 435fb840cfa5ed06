/*
 * Runs the note grid's commands: delete, cut, copy, paste, duplicate, quantise, velocity, nudges,
 * snap and tool choice. A key press or a picked menu item ends in the same handlers, and
 * kNoteCommands supplies the item ids, labels and keys to both routes. Commands that change notes
 * go through editNotes, which puts the old selection back if the edit fails. The selection holds
 * track, clip and note indices, so it has to be purged of stale ones before it is used to index
 * into the project. Paste and duplicate leave their new notes selected, so a following command
 * works on the copies.
 */
#include "editors/NoteGridComponent.h"

#include "app/foundation/L10n.h"
#include "audio/TransportState.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/KeyBindingMatch.h"
#include "main/KeyBindingText.h"
#include "model/ListErase.h"
#include "model/NoteQuantize.h"
#include "model/TickMath.h"

#include <array>
#include <map>

namespace
{
    /** The clip-relative start that puts a note at an absolute tick, held to the song's range and
        to the clip's start. */
    int relativeStartFor (std::int64_t absoluteTick, int clipStart)
    {
        // The tick is clamped before the clip's start is taken off. In a clip starting at 1920,
        // absolute tick 2400 gives 480, while 1000 gives -920 and is held to 0.
        return juce::jmax (0, TickMath::clampTick (absoluteTick) - clipStart);
    }

    // Climbs from the focused component through its parents, so focus on a child inside a text
    // editor counts too. A read-only editor takes no typing and does not block the grid's keys.
    bool textEntryHasFocus()
    {
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (c); editor != nullptr && ! editor->isReadOnly())
                return true;
        return false;
    }

    // Each value is added to noteVelocityItemBase to form a menu id, and handleNoteMenuResult
    // accepts offsets 1 to 127, so a new choice has to stay in that range.
    constexpr int kVelocityChoices[] = { 32, 48, 64, 80, 96, 112, 127 };

    /** The grids the snap menu and Alt+1 to 5 offer: a bar, a beat, 1/8, 1/16, 1/32. */
    std::array<int, 5> snapChoices (int ppq)
    {
        // The order is a contract: the digit of Alt+1 to 5 and the offset from emptySnapItemBase
        // both index this array, and buildEmptyMenu lists its names in the same order. A ppq of
        // 480 gives 1920, 480, 240, 120 and 60. The bar here is four beats whatever the song's
        // time signature.
        return { 4 * ppq, ppq, ppq / 2, ppq / 4, ppq / 8 };
    }

    /** A menu item whose key hint the menu shows right-aligned. */
    void addItemWithHint (juce::PopupMenu& menu, int itemId, const juce::String& label, const juce::String& hint,
                          bool enabled = true, bool ticked = false)
    {
        juce::PopupMenu::Item item (label);
        item.itemID = itemId;
        item.shortcutKeyDescription = hint;
        item.isEnabled = enabled;
        item.isTicked = ticked;
        menu.addItem (std::move (item));
    }

    // JUCE maps commandModifier to Cmd on macOS and to Ctrl elsewhere.
    constexpr int kGridCtrl = juce::ModifierKeys::commandModifier;

    /** A command of the note menu: its item, its text in both languages and its keys. The menu
        shows the first key; the grid answers both. */
    struct NoteCommand
    {
        int itemId;
        const char* english;
        const char* japanese;
        KeyBindings::Binding key, secondKey;
    };

    // Read by keyPressed to match keys, by the menus for labels and hints, and by
    // commandHoldingKey to name a key's owner. A changed key here therefore changes all three.
    // keyPressed stops at the first row that matches, so two rows should not share a key.
    const NoteCommand kNoteCommands[] = {
        { NoteGridComponent::noteDeleteItem, "Delete", "削除", { juce::KeyPress::deleteKey, 0 }, { juce::KeyPress::backspaceKey, 0 } },
        { NoteGridComponent::noteCutItem, "Cut", "切り取り", { 'X', kGridCtrl }, {} },
        { NoteGridComponent::noteCopyItem, "Copy", "コピー", { 'C', kGridCtrl }, {} },
        { NoteGridComponent::notePasteItem, "Paste at playhead", "再生位置に貼り付け", { 'V', kGridCtrl }, {} },
        { NoteGridComponent::noteDuplicateItem, "Duplicate", "複製", { 'D', kGridCtrl }, {} },
        // Shift+Q: Q alone quantises the main window's selected clip and Ctrl+Q quits.
        { NoteGridComponent::noteQuantizeItem, "Quantize", "クオンタイズ", { 'Q', juce::ModifierKeys::shiftModifier }, {} },
        { NoteGridComponent::noteSelectAllItem, "Select all", "すべて選択", { 'A', kGridCtrl }, {} },
    };

    // An id without a row trips the assertion in debug builds and otherwise yields the first row,
    // Delete. A new command needs its row in kNoteCommands before a menu asks for it.
    const NoteCommand& noteCommand (int itemId)
    {
        for (const auto& command : kNoteCommands)
            if (command.itemId == itemId)
                return command;
        jassertfalse;
        return kNoteCommands[0];
    }

    /** Whether the command has something to work on. Without it its item is greyed. */
    bool canRun (const NoteGridComponent& grid, int itemId)
    {
        // keyPressed asks this as well as the menus, so a greyed item and a key that does nothing
        // follow one rule.
        switch (itemId)
        {
            case NoteGridComponent::noteDeleteItem:
            case NoteGridComponent::noteDuplicateItem: return ! grid.getSelection().empty();
            case NoteGridComponent::notePasteItem:     return ! grid.getClipboard().empty();
            default:                                   return true;
        }
    }

    /** The command's item in a menu, under the menu's own id. */
    void addCommandItem (juce::PopupMenu& menu, const NoteGridComponent& grid, int itemId, int menuId)
    {
        // The two ids differ when one command sits in two menus: itemId finds the text, key and
        // enabled state, while menuId is what the menu reports back to its own handler.
        const auto& command = noteCommand (itemId);
        addItemWithHint (menu, menuId, L10n::text (command.english, command.japanese),
                         KeyBindingText::describe (command.key), canRun (grid, itemId));
    }
}

//==============================================================================
void NoteGridComponent::deleteSelectedNotes()
{
    // Purging comes before the empty test, because a selection made up of notes that are gone
    // becomes empty here and should not open an edit.
    purgeInvalidSelections();
    if (selection.empty())
        return;
    editNotes ([this] (MusicProject&) { eraseSelectedNotes(); });
    repaint();
}

// Changes the project directly and opens no edit of its own; deleteSelectedNotes wraps it in
// editNotes for that.
void NoteGridComponent::eraseSelectedNotes()
{
    purgeInvalidSelections();
    // Erasing one note at a time, highest index first, grows the clip to the notes left after
    // each erase; only the first erase can lower that bound, so the clip grows to every note but
    // the clip's highest selected one, then each clip is compacted in one pass.
    std::map<std::pair<int, int>, std::vector<int>> byClip;
    // Grouping by clip lets every index refer to the note list as it stood before anything was
    // erased. Erasing note 2 first would otherwise turn index 5 into another note.
    for (const auto& ref : selection)
        byClip[{ ref.trackIndex, ref.clipIndex }].push_back (ref.noteIndex);

    auto& tracks = context.getProject().tracks;
    std::vector<char> erase;
    for (auto& [key, indices] : byClip)
    {
        auto& clip = tracks[(size_t) key.first].clips[(size_t) key.second];
        // Take a clip of length 1920 whose notes end at 480, 2400 and 960, with notes 1 and 2
        // selected. The highest is 2, so only that one is skipped, and note 1 stretches the clip
        // to 2400 although it is erased as well.
        const auto highest = *std::max_element (indices.begin(), indices.end());
        std::int64_t end = clip.lengthTick;
        for (size_t n = 0; n < clip.notes.size(); ++n)
            if ((int) n != highest)
                end = std::max (end, (std::int64_t) clip.notes[n].startTick + clip.notes[n].durationTick);
        clip.lengthTick = TickMath::clampLength (end);

        // The vector is reused from clip to clip, so assign both resizes it to this clip and wipes
        // the last clip's flags.
        erase.assign (clip.notes.size(), 0);
        for (const auto index : indices)
            erase[(size_t) index] = 1;
        ListErase::eraseFlagged (clip.notes, erase);
    }
    // The indices held by the selection no longer match the compacted note lists.
    clearSelection();
}

// The clipboard holds values with absolute start ticks, not references to notes. That is why a cut
// can copy first and delete afterwards, and why a later paste does not depend on the originals
// still being there.
void NoteGridComponent::copySelectionToClipboard (bool cut)
{
    purgeInvalidSelections();
    clipboard.clear();
    const auto& tracks = context.getProject().tracks;
    for (const auto& ref : selection)
    {
        const auto& clip = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        const auto& note = clip.notes[(size_t) ref.noteIndex];
        // The sum is made in 64 bits, since the clip's start plus the note's start could pass the
        // int range before the clamp.
        clipboard.push_back ({ ref.trackIndex, note.pitch, TickMath::clampTick ((std::int64_t) clip.startTick + note.startTick),
                               note.durationTick, note.velocity });
    }
    if (cut && ! selection.empty())
        deleteSelectedNotes();
}

// Puts the earliest copied note on the given tick and keeps the distances between the notes, each
// on its own track where that still exists.
void NoteGridComponent::pasteClipboardAt (int tick)
{
    if (clipboard.empty())
        return;
    // The playhead a ruler click leaves stands anywhere: the copy lands on the nearest grid step.
    const auto grid = juce::jmax (1, snapTicks);
    // With a grid of 120, tick 170 lands on 120 and tick 190 on 240. A negative tick counts as 0,
    // and a grid of 0 as 1, which avoids a division by zero.
    tick = TickMath::clampTick ((std::int64_t) std::llround ((double) juce::jmax (0, tick) / grid) * grid);
    editNotes ([&] (MusicProject& song)
    {
        // The clipboard is known not to be empty here, so the result can be dereferenced. Copies
        // that started at 960 and 1200, pasted at 1920, land on 1920 and 2160.
        const auto earliest = std::min_element (clipboard.begin(), clipboard.end(),
                                                [] (const ClipboardNote& a, const ClipboardNote& b) { return a.absStart < b.absStart; })->absStart;
        clearSelection();
        for (const auto& copied : clipboard)
        {
            // A track index past the end of the song falls back on the active track. The check is
            // repeated below because the active track may itself be out of range.
            const auto track = juce::isPositiveAndBelow (copied.trackIndex, (int) song.tracks.size()) ? copied.trackIndex : getActiveTrackIndex();
            if (! juce::isPositiveAndBelow (track, (int) song.tracks.size()))
                continue;
            const auto target = TickMath::clampTick ((std::int64_t) copied.absStart + tick - earliest);
            auto clipIndex = findClipAtTick (track, target);
            if (clipIndex < 0)
            {
                // With no clip at the target, a four-bar one is made from the start of the
                // target's bar. With bars of 1920, target 5000 gives a start of 3840 and a length
                // of 7680. Later copies in the loop can then find this clip by its ticks.
                const auto bar = TimelineGeometry::ticksPerBar (song);
                clipIndex = addClipForGesture (track, snapTick (target, bar), TickMath::clampLength (4 * (std::int64_t) bar));
            }
            if (! juce::isPositiveAndBelow (clipIndex, (int) song.tracks[(size_t) track].clips.size()))
                continue;

            // The reference is taken only after a clip may have been added, since adding one can
            // reallocate the clip list and leave an earlier reference dangling.
            auto& clip = song.tracks[(size_t) track].clips[(size_t) clipIndex];
            MusicNote note;
            // The selection tracks notes by id, so a copy needs one of its own to be told apart
            // from its original and from other pastes.
            note.id = juce::Uuid().toString();
            note.pitch = copied.pitch;
            note.durationTick = copied.length;
            note.velocity = copied.velocity;
            note.startTick = relativeStartFor (target, clip.startTick);
            clip.notes.push_back (note);
            // The note has to be in the clip by now: addToSelection looks up its id through this
            // reference.
            addToSelection ({ track, clipIndex, (int) clip.notes.size() - 1 });
            ensureClipLength (clip);
        }
    });
    repaint();
}

// Places the copies one span later, where the span runs from the earliest selected start to the
// latest selected end, measured across tracks and clips. The whole group shifts by the same amount
// and keeps its rhythm.
void NoteGridComponent::duplicateSelection()
{
    purgeInvalidSelections();
    if (selection.empty())
        return;
    auto& tracks = context.getProject().tracks;
    std::int64_t start = std::numeric_limits<std::int64_t>::max(), end = 0;
    for (const auto& ref : selection)
    {
        const auto& clip = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        const auto& note = clip.notes[(size_t) ref.noteIndex];
        const auto noteStart = (std::int64_t) clip.startTick + note.startTick;
        start = std::min (start, noteStart);
        end = std::max (end, noteStart + note.durationTick);
    }
    // At least one tick, so that copies of notes without length do not land exactly on their
    // originals.
    auto span = std::max<std::int64_t> (1, end - start);
    // Rounded up to whole grid steps: a span of 500 on a grid of 120 becomes 600, so the copies
    // keep the originals' position relative to the grid.
    if (snapTicks > 0)
        span = (span + snapTicks - 1) / snapTicks * snapTicks;

    editNotes ([&] (MusicProject&)
    {
        // The loop needs its own list, because addToSelection appends to the selection while it
        // runs. The original indices stay valid throughout, as copies are added at the end of each
        // note list.
        const auto originals = selection;
        clearSelection();
        for (const auto& ref : originals)
        {
            auto& clip = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
            // Copied by value, because the push_back below may move the notes in memory.
            auto copy = clip.notes[(size_t) ref.noteIndex];
            copy.id = juce::Uuid().toString();
            copy.startTick = relativeStartFor ((std::int64_t) clip.startTick + copy.startTick + span, clip.startTick);
            clip.notes.push_back (copy);
            addToSelection ({ ref.trackIndex, ref.clipIndex, (int) clip.notes.size() - 1 });
            ensureClipLength (clip);
        }
    });
    repaint();
}

// Does two independent jobs in one edit: it sets a new time signature and snaps the selected
// notes. Either can happen without the other, so a meter change works with nothing selected.
void NoteGridComponent::quantizeSelection (int amountPercent, bool lengthsToo, int meterNumerator, int meterDenominator)
{
    purgeInvalidSelections();
    const auto& current = context.getProject();
    // A numerator of 0 or less means the meter is left alone. In a 4/4 song, passing 3 and 4
    // counts as a change and passing 4 and 4 does not.
    const auto newMeter = meterNumerator > 0
                       && (meterNumerator != current.timeSigNumerator || meterDenominator != current.timeSigDenominator);
    const auto snap = ! selection.empty() && snapTicks > 0;
    // Leaves before editNotes, so no edit is opened when there is nothing to do.
    if (! snap && ! newMeter)
        return;
    const NoteQuantize::Settings settings { snapTicks, amountPercent, lengthsToo, NoteQuantize::Policy::clipGrid };
    editNotes ([&] (MusicProject& song)
    {
        if (newMeter)
        {
            song.timeSigNumerator = meterNumerator;
            song.timeSigDenominator = meterDenominator;
        }
        if (! snap)
            return;
        for (const auto& ref : selection)
        {
            auto& clip = song.tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
            NoteQuantize::quantizeNote (clip.notes[(size_t) ref.noteIndex], clip.startTick, settings);
        }
        // Comes after the loop, when every selected note has its new start and length.
        growClipsOfSelection();
    });
    repaint();
}

void NoteGridComponent::setSelectedNotesVelocity (int velocity)
{
    purgeInvalidSelections();
    if (selection.empty())
        return;
    editNotes ([&] (MusicProject& song)
    {
        // Held to 1 at the lowest, because MIDI reads a note-on with velocity 0 as a note-off.
        for (const auto& ref : selection)
            song.tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes[(size_t) ref.noteIndex].velocity = juce::jlimit (1, 127, velocity);
    });
    repaint();
}

// Takes the notes of every clip on the active track, and no other track's. The old selection is
// dropped first, so a track that the active tab does not list ends with nothing selected.
void NoteGridComponent::selectAllNotes()
{
    clearSelection();
    const auto track = getActiveTrackIndex();
    if (juce::isPositiveAndBelow (track, (int) context.getProject().tracks.size()) && isTrackEditableInActiveTab (track))
    {
        const auto& clips = context.getProject().tracks[(size_t) track].clips;
        for (size_t c = 0; c < clips.size(); ++c)
            for (size_t n = 0; n < clips[c].notes.size(); ++n)
                addToSelection ({ track, (int) c, (int) n });
    }
    repaint();
}

void NoteGridComponent::setToolAndSyncStrip (NoteEditTool tool)
{
    // The strip calls back with the tool, which sets the grid's; a grid outside a piano roll sets its own.
    if (auto* roll = findParentComponentOfClass<PianoRollComponent>())
        roll->getToolStrip().setActiveTool (tool);
    else
        setTool (tool);
}

// Indexes the project without checking the references, so the selection has to be purged
// beforehand, as keyPressed does. Each note is limited by itself: pitch 120 raised by 12 stops at
// 127.
void NoteGridComponent::moveSelectionPitch (int delta)
{
    editNotes ([&] (MusicProject& song)
    {
        for (const auto& ref : selection)
        {
            auto& note = song.tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes[(size_t) ref.noteIndex];
            note.pitch = juce::jlimit (0, 127, note.pitch + delta);
        }
    });
    repaint();
}

// Needs a purged selection too. A note stays in its clip and cannot go before the clip's start: a
// relative start of 60 moved by -120 becomes 0.
void NoteGridComponent::moveSelectionTime (int delta)
{
    editNotes ([&] (MusicProject& song)
    {
        for (const auto& ref : selection)
        {
            auto& clip = song.tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
            auto& note = clip.notes[(size_t) ref.noteIndex];
            note.startTick = relativeStartFor ((std::int64_t) clip.startTick + note.startTick + delta, clip.startTick);
        }
        growClipsOfSelection();
    });
    repaint();
}

//==============================================================================
bool NoteGridComponent::keyPressed (const juce::KeyPress& key)
{
    // Tests run from the most general claim to the narrowest: typing, tool digits, the command
    // table, arrows, then snap and the chord panel. Returning false hands the key on to the parent
    // components.
    if (textEntryHasFocus())
        return false;

    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const auto cmd = mods.isCommandDown();
    const auto upper = juce::CharacterFunctions::toUpperCase (code);

    // The digits pick the tools the timeline's digits pick (1 select, 3 pencil, 4 eraser); the
    // timeline's other tools have no note tool, and their digits do nothing here.
    if (! mods.isAnyModifierKeyDown() && code >= '1' && code <= '7')
    {
        for (const auto& entry : NoteToolStripComponent::tools)
            if (code == entry.key[0])
                setToolAndSyncStrip (entry.tool);
        return true;
    }
    // canRun and the arrow moves below both rely on a selection without stale references.
    purgeInvalidSelections();
    for (const auto& command : kNoteCommands)
        if (KeyBindingMatch::matches (key, command.key) || KeyBindingMatch::matches (key, command.secondKey))
        {
            if (canRun (*this, command.itemId))
            {
                handleNoteMenuResult (command.itemId);
                return true;
            }
            // Delete and paste with nothing to work on go on to the window, where they act on
            // the arrangement's clips.
            if (command.itemId == noteDeleteItem || command.itemId == notePasteItem)
                break;
            // Reached by Duplicate with nothing selected. The key counts as handled, so it does
            // not go on to the window.
            return true;
        }

    if (! selection.empty())
    {
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        {
            // Shift moves by an octave, twelve semitones, instead of one.
            const auto step = mods.isShiftDown() ? 12 : 1;
            moveSelectionPitch (code == juce::KeyPress::upKey ? step : -step);
            return true;
        }
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        {
            moveSelectionTime (code == juce::KeyPress::rightKey ? snapTicks : -snapTicks);
            return true;
        }
    }

    const auto ppq = context.getProject().ppq;
    // Alt and a digit set the grid (Ctrl and a digit is the window's tab key).
    if (mods.isAltDown() && ! cmd && ! mods.isShiftDown() && code >= '1' && code <= '5')
    {
        // The test above limits the index to 0 to 4. Alt+3 reads entry 2, which is 240 at a ppq of
        // 480.
        chooseSnap (snapChoices (ppq)[(size_t) (code - '1')]);
        return true;
    }

    if (cmd && upper == 'K')
    {
        showChordPanel = ! showChordPanel;
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
juce::String NoteGridComponent::commandHoldingKey (int keyCode, int modifiers)
{
    // Tells which note command holds a key, in its first or second binding, and returns an empty
    // string when none does. Key code 0 is refused because it could equal a second key left blank.
    const KeyBindings::Binding key { keyCode, modifiers };
    for (const auto& command : kNoteCommands)
        if (keyCode != 0 && (command.key == key || command.secondKey == key))
            return L10n::text (command.english, command.japanese);
    return {};
}

juce::PopupMenu NoteGridComponent::buildNoteMenu() const
{
    juce::PopupMenu menu;
    for (const int item : { noteDeleteItem, noteCutItem, noteCopyItem, notePasteItem, noteDuplicateItem })
        addCommandItem (menu, *this, item, item);
    menu.addSeparator();
    addCommandItem (menu, *this, noteQuantizeItem, noteQuantizeItem);
    juce::PopupMenu velocities;
    // The value travels inside the id: picking 96 returns noteVelocityItemBase + 96, and the
    // handler subtracts the base again.
    for (const auto v : kVelocityChoices)
        velocities.addItem (noteVelocityItemBase + v, juce::String (v));
    menu.addSubMenu (L10n::text ("Set velocity", "ベロシティを設定"), velocities);
    menu.addSeparator();
    addCommandItem (menu, *this, noteSelectAllItem, noteSelectAllItem);
    return menu;
}

juce::PopupMenu NoteGridComponent::buildEmptyMenu (int ppq) const
{
    juce::PopupMenu menu;
    menu.addItem (emptyAddNoteItem, L10n::text ("Add note here", "ここにノートを追加"));
    menu.addItem (emptyPasteItem, L10n::text ("Paste here", "ここに貼り付け"), ! clipboard.empty());
    menu.addSeparator();
    // Shares the note menu's text and key but reports emptySelectAllItem, the id
    // handleEmptyMenuResult knows.
    addCommandItem (menu, *this, noteSelectAllItem, emptySelectAllItem);
    menu.addItem (emptyClearSelectionItem, L10n::text ("Clear selection", "選択解除"), ! selection.empty());
    menu.addSeparator();

    juce::PopupMenu snaps;
    // Names, values, hints and ids all run on the same index. With ppq 480 and a snap of 120,
    // entry 3 is ticked, shown as 1/16 with Alt+4. A snap outside the five values ticks nothing.
    const auto snapValues = snapChoices (ppq);
    const char* snapNames[] = { "1 bar", "1/4", "1/8", "1/16", "1/32" };
    for (int i = 0; i < 5; ++i)
        addItemWithHint (snaps, emptySnapItemBase + i, snapNames[i], "Alt+" + juce::String (i + 1), true, snapTicks == snapValues[(size_t) i]);
    menu.addSubMenu (L10n::text ("Snap", "スナップ"), snaps);

    juce::PopupMenu tools;
    // Must follow the order of the first three entries in NoteToolStripComponent::tools. That
    // order has to match NoteEditTool too, because the handler casts the item's offset straight to
    // the enum.
    const char* const japaneseToolNames[] = { "選択", "ペンシル", "消しゴム" };
    for (int i = 0; i < 3; ++i)
    {
        const auto& entry = NoteToolStripComponent::tools[i];
        addItemWithHint (tools, emptyToolItemBase + i, L10n::text (entry.name, japaneseToolNames[i]), entry.key, true, currentTool == entry.tool);
    }
    menu.addSubMenu (L10n::text ("Tool", "ツール"), tools);
    return menu;
}

void NoteGridComponent::showNoteContextMenu (const juce::MouseEvent& event)
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withTargetScreenArea ({ event.getScreenX(), event.getScreenY(), 1, 1 });
    // The menu answers after this method has returned, when the grid may already be deleted; the
    // SafePointer is null in that case. Result 0 means the menu was dismissed.
    buildNoteMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<NoteGridComponent> (this)] (int result)
    {
        if (safeThis != nullptr && result != 0)
            safeThis->handleNoteMenuResult (result);
    });
}

void NoteGridComponent::showEmptyContextMenu (const juce::MouseEvent& event)
{
    // Position and ppq are fixed at the click and carried into the callback, so scrolling or
    // zooming while the menu is open does not move the target. The tick goes down to the grid step
    // at or before the click.
    const auto tick = snapTick (xToTick (event.x), snapTicks);
    const auto pitch = yToPitch (event.y);
    const auto ppq = context.getProject().ppq;
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withTargetScreenArea ({ event.getScreenX(), event.getScreenY(), 1, 1 });
    buildEmptyMenu (ppq).showMenuAsync (options, [safeThis = juce::Component::SafePointer<NoteGridComponent> (this), tick, pitch, ppq] (int result)
    {
        if (safeThis != nullptr && result != 0)
            safeThis->handleEmptyMenuResult (result, tick, pitch, ppq);
    });
}

void NoteGridComponent::handleNoteMenuResult (int itemId)
{
    switch (itemId)
    {
        case noteDeleteItem:    deleteSelectedNotes(); break;
        case noteCutItem:       copySelectionToClipboard (true); break;
        case noteCopyItem:      copySelectionToClipboard (false); break;
        case notePasteItem:     pasteClipboardAt (context.getTransport().getPlayheadTick()); break;
        case noteDuplicateItem: duplicateSelection(); break;
        case noteQuantizeItem:  quantizeSelection (quantizeAmount, true); break;
        case noteSelectAllItem: selectAllNotes(); break;
        default:
            // The base itself is left out, as it would mean velocity 0.
            if (itemId > noteVelocityItemBase && itemId <= noteVelocityItemBase + 127)
                setSelectedNotesVelocity (itemId - noteVelocityItemBase);
            break;
    }
}

void NoteGridComponent::handleEmptyMenuResult (int itemId, int tick, int pitch, int ppq)
{
    if (itemId == emptyAddNoteItem)
    {
        // Tested before addNoteAndSelect so that no edit is opened when there is no active track.
        const auto track = getActiveTrackIndex();
        if (juce::isPositiveAndBelow (track, (int) context.getProject().tracks.size()))
            addNoteAndSelect (tick, pitch);
    }
    else if (itemId == emptyPasteItem)
        pasteClipboardAt (tick);
    else if (itemId == emptySelectAllItem)
        selectAllNotes();
    else if (itemId == emptyClearSelectionItem)
    {
        clearSelection();
        repaint();
    }
    else if (itemId >= emptySnapItemBase && itemId < emptySnapItemBase + 5)
        chooseSnap (snapChoices (ppq)[(size_t) (itemId - emptySnapItemBase)]);
    else if (itemId >= emptyToolItemBase && itemId < emptyToolItemBase + 3)
        setToolAndSyncStrip ((NoteEditTool) (itemId - emptyToolItemBase));
}

void NoteGridComponent::chooseSnap (int ticks)
{
    // At least 1, since a small ppq can make the finest choice 0: ppq 4 divided by 8 is 0. The
    // callback runs last, when the new grid is already set.
    snapTicks = juce::jmax (1, ticks);
    repaint();
    if (onSnapChanged != nullptr)
        onSnapChanged();
}

void NoteGridComponent::addNoteAndSelect (int tick, int pitch)
{
    editNotes ([&] (MusicProject&)
    {
        NoteRef added;
        // The old selection is given up only once a note has really been placed; on failure it
        // stays as it was.
        if (placeNewNoteAt (getActiveTrackIndex(), tick, pitch, added))
        {
            clearSelection();
            addToSelection (added);
        }
    });
    repaint();
}
