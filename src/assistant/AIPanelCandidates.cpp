// AIPanelComponent: compose results staged as candidate cards under their line in the transcript,
// the cards' look and clicks, and what the cards do: preview, add as a new tab, apply.
#include "assistant/AIPanelComponent.h"

#include "ai/apply/SuggestionApplier.h"
#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "assistant/ActiveTabScope.h"
#include "assistant/ComposeResultRules.h"
#include "main/MainComponent.h"

namespace
{
    // Staging a fifth card drops the oldest, which shifts the index of the others.
    constexpr int kMaxCandidates = 4;

    /** The card of a candidate under its line in the transcript (its anchor known). */
    AIPanelComponent::CandidateHitAreas cardAt (const juce::TextEditor& transcript, const AIPanelComponent::PendingAiCandidate& candidate)
    {
        // Empty areas mean no card: they contain no point and are skipped in painting. This is the
        // result when the line is not in the transcript or the anchor lies past its end.
        AIPanelComponent::CandidateHitAreas areas;
        const auto anchor = candidate.anchorCharIndex;
        if (anchor < 0 || anchor > transcript.getTotalNumChars())
            return areas;

        // Scrolling moves every line alike, so the line's depth below the first line is measured
        // once per text and width; the first line's place is cheap to find.
        const auto top = transcript.getCaretRectangleForCharIndex (0).getY();
        // Width in the upper 32 bits and font height in hundredths in the lower, so a change of
        // either one forces a new measurement. A height of 14.5 is stored as 1450.
        const auto layout = ((juce::int64) transcript.getWidth() << 32) | (juce::int64) juce::roundToInt (transcript.getFont().getHeight() * 100.0f);
        if (candidate.anchorLayout != layout)
        {
            candidate.anchorDepth = transcript.getCaretRectangleForCharIndex (anchor).getBottom() - top;
            candidate.anchorLayout = layout;
        }
        const auto lineBottom = top + candidate.anchorDepth;
        // The lower bound keeps the button widths positive in a very narrow panel: at 154 each is
        // (154 - 62) / 2 = 46 wide.
        const auto v = std::max (transcript.getWidth(), 154);
        const int x = 12, y = lineBottom + 6, w = v - 34;
        // The two buttons share the card with 10 at each side and 8 between. At a width of 400 the
        // card runs from 12 to 378, Apply from 22 to 191 and the other from 199 to 368. An odd
        // pixel goes to the second button, whose width is the remainder.
        const auto applyWidth = (v - 62) / 2;
        areas.card = { x, y, w, 138 };
        areas.play = { x + 12, y + 14, 36, 36 };
        areas.apply = { x + 10, y + 96, applyWidth, 32 };
        areas.addAsNewTab = { x + 10 + applyWidth + 8, y + 96, v - 62 - applyWidth, 32 };
        return areas;
    }

    void drawCardButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, juce::Colour colour, bool filled)
    {
        g.setColour (filled ? colour.withAlpha (0.28f) : juce::Colour (0xff2b2b30));
        g.fillRect (area);
        g.setColour (colour.withAlpha (0.7f));
        g.drawRect (area.toFloat().reduced (0.5f), 1.0f);
        g.setColour (Theme::textBright);
        g.setFont (Theme::fontOptions (13.0f, juce::Font::bold));
        g.drawText (label, area, juce::Justification::centred, true);
    }

    /** A fresh applier with the user's libraries; tracks are reused by role unless the result is a new song. */
    SuggestionApplier makeApplier (MainComponent& main, bool newSongFork)
    {
        // The two managers are passed as pointers into the main component, so the applier must not
        // outlive it.
        SuggestionApplier::Libraries libraries;
        libraries.templateManager = &main.getTemplateManager();
        libraries.trackPresetManager = &main.getVstCollections();
        libraries.recentInstruments = main.getRecentInstruments().getEntries();
        return SuggestionApplier (std::move (libraries), ! newSongFork);
    }

    /** The index of the tab with that id, or -1. */
    int tabIndexOf (const MusicProject& song, const juce::String& tabId)
    {
        // Cards remember a tab by id because positions shift when tabs are added, moved or closed;
        // the position is looked up again at each use.
        for (size_t i = 0; i < song.tabs.size(); ++i)
            if (song.tabs[i].id == tabId)
                return (int) i;
        return -1;
    }

    /** Whether Apply puts the candidate into a tab of its own, leaving the song's settings alone: a
        new song that brings its own tracks, made for a tab (else the active one) that has music. */
    bool appliesAsNewTab (const MusicProject& song, const AIPanelComponent::PendingAiCandidate& candidate)
    {
        const bool addsTracks = std::any_of (candidate.suggestions.begin(), candidate.suggestions.end(),
                                             [] (const AISuggestion& action) { return action.action == "ADD_TRACK"; });
        // A new song made only of notes has no tracks of its own, so it has to land on the tab's
        // tracks and cannot go into a new tab.
        if (! addsTracks || ! candidate.newSongFork)
            return false;

        // One playable track is enough. Indices outside the track list are passed over instead of
        // being read.
        const auto tab = tabIndexOf (song, candidate.tabId);
        for (auto trackIndex : tab >= 0 ? song.tabs[(size_t) tab].trackIndices : song.getActiveTabTrackIndices())
            if (trackIndex >= 0 && trackIndex < (int) song.tracks.size() && ComposeResultRules::hasPlayableContent (song.tracks[(size_t) trackIndex]))
                return true;
        return false;
    }

    /** What Apply would change of the song as it is now, the clips an edit in place removes first:
        nothing for a card already applied or one that goes into a tab of its own. */
    juce::String changesOf (const MusicProject& song, const AIPanelComponent::PendingAiCandidate& candidate)
    {
        if (candidate.applied || appliesAsNewTab (song, candidate))
            return {};
        juce::StringArray parts;
        if (candidate.editInPlace)
        {
            // The same choice of tab as in `appliesAsNewTab`: the candidate's own, or the active
            // one when that is gone.
            const auto tab = tabIndexOf (song, candidate.tabId);
            parts.add (ComposeResultRules::removedClipsWarning (song, tab >= 0 ? song.tabs[(size_t) tab].trackIndices
                                                                                : song.getActiveTabTrackIndices()));
        }
        parts.add (ComposeResultRules::songChanges (song, candidate.suggestions));
        // Either part may be empty; without this the line would show a separator with nothing
        // beside it.
        parts.removeEmptyStrings();
        return parts.joinIntoString (" | ");
    }
}

//==============================================================================
AIPanelComponent::CandidateOverlay::CandidateOverlay (AIPanelComponent& owner) : panel (owner)
{
    // The overlay itself takes clicks, its children would not. `hitTest` then narrows this to the
    // cards.
    setInterceptsMouseClicks (true, false);
}

// Points outside every card are refused, so the transcript under the overlay still gets its clicks
// and text selection.
bool AIPanelComponent::CandidateOverlay::hitTest (int x, int y)
{
    for (const auto& areas : panel.buildCandidateHitAreas())
        if (areas.card.contains (x, y))
            return true;
    return false;
}

void AIPanelComponent::CandidateOverlay::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    bool overCard = false;
    for (const auto& areas : panel.buildCandidateHitAreas())
        overCard = overCard || areas.card.contains (position);
    setMouseCursor (overCard ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void AIPanelComponent::CandidateOverlay::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    // A copy of the areas, one for each candidate in the same order, so i is also the candidate's
    // index and stays usable here while the action changes the list.
    const auto all = panel.buildCandidateHitAreas();
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& areas = all[i];
        if (! areas.card.contains (position))
            continue;

        // An action can apply a result, switch tabs or start playback, any of which might take
        // this overlay down, so the repaint afterwards is guarded.
        juce::Component::SafePointer<CandidateOverlay> self (this);
        // The rest of the card, outside the three buttons, previews as well.
        if (areas.play.contains (position))
            panel.previewCandidate ((int) i);
        else if (areas.addAsNewTab.contains (position))
            panel.addCandidateAsNewTab ((int) i);
        else if (areas.apply.contains (position))
            panel.applyCandidateToProject ((int) i);
        else
            panel.previewCandidate ((int) i);
        if (self != nullptr)
            repaint();
        return;
    }
}

void AIPanelComponent::CandidateOverlay::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A card covers the text it belongs to, so the wheel is handed on, with its position
    // converted, to keep the transcript scrolling under the mouse.
    panel.chatDisplay.mouseWheelMove (event.getEventRelativeTo (&panel.chatDisplay), wheel);
}

void AIPanelComponent::CandidateOverlay::paint (juce::Graphics& g)
{
    const auto all = panel.buildCandidateHitAreas();
    // Both sizes bound the loop because the areas and the candidates are two lists read by one
    // index.
    for (size_t i = 0; i < all.size() && i < panel.pendingCandidates.size(); ++i)
    {
        const auto& candidate = panel.pendingCandidates[i];
        const auto& areas = all[i];
        // A card without an anchor has an empty area, and one scrolled out of view does not meet
        // the bounds; neither is drawn.
        if (areas.card.isEmpty() || ! areas.card.intersects (getLocalBounds()))
            continue;

        const auto x = areas.card.getX(), y = areas.card.getY(), w = areas.card.getWidth();
        g.setColour (juce::Colour (0xff202024));
        g.fillRect (areas.card);
        g.setColour (juce::Colours::white.withAlpha (candidate.applied ? 0.2f : 0.12f));
        g.drawRect (areas.card.toFloat().reduced (0.5f), 1.0f);

        // The preview is recognised by its title, the same text that `previewCandidate` hands to
        // the player.
        const bool playing = panel.mainComponent.isGeneratedPreviewActive (candidate.title);
        g.setColour ((playing ? Theme::accentDark : juce::Colour (0xff343b42)).withAlpha (0.96f));
        g.fillEllipse (areas.play.toFloat());
        g.setColour (juce::Colours::white);
        if (playing)
        {
            // The circle's centre is at x + 30, y + 32. The bars cover x + 24 to 28 and x + 32 to
            // 36, from y + 25 to 39, so they sit evenly around it.
            g.fillRoundedRectangle ((float) x + 24.0f, (float) y + 25.0f, 4.0f, 14.0f, 1.0f);
            g.fillRoundedRectangle ((float) x + 32.0f, (float) y + 25.0f, 4.0f, 14.0f, 1.0f);
        }
        else
        {
            juce::Path triangle;
            triangle.addTriangle ((float) x + 26.0f, (float) y + 25.0f, (float) x + 26.0f, (float) y + 39.0f,
                                  (float) x + 37.0f, (float) y + 32.0f);
            g.fillPath (triangle);
        }

        g.setFont (Theme::fontOptions (14.0f, juce::Font::bold));
        g.setColour (Theme::textBright);
        g.drawText (candidate.title, x + 58, y + 10, w - 72, 20, juce::Justification::centredLeft, true);
        g.setFont (Theme::fontOptions (12.5f, juce::Font::plain));
        g.setColour (Theme::textSecondary);
        g.drawText (candidate.summary, x + 58, y + 30, w - 72, 16, juce::Justification::centredLeft, true);

        // The strip reaches from y + 50 to y + 74, so its middle is the y + 62 used for the bars.
        g.setColour (juce::Colour (0xff101012));
        g.fillRect (x + 58, y + 50, w - 72, 24);
        g.setColour (Theme::trackColour ((int) i).withAlpha (0.85f));
        const auto& profile = candidate.activityProfile;
        const auto bins = (int) profile.size();
        const auto centreY = (float) y + 62.0f;
        for (int k = 0; k < bins; ++k)
        {
            // The bars start 3 inside the strip and spread over w - 78. With w = 366 and 32 bins
            // they stand 9 apart, from x + 61 to x + 340. With no bins the loop does not run, so
            // nothing is divided by zero.
            const auto barX = (int) ((double) k * (double) (w - 78) / (double) bins + (double) x + 61.0);
            const auto half = (profile[(size_t) k] * 18.0f + 2.0f) / 2.0f;
            g.drawVerticalLine (barX, centreY - half, centreY + half);
        }

        // What Apply removes of the tab and changes of the song's tempo, key and metre, between the
        // strip and the buttons.
        if (candidate.changes.isNotEmpty())
        {
            g.setFont (Theme::fontOptions (12.5f, juce::Font::plain));
            g.setColour (Theme::accentWarmBright);
            // Narrowed a little before it is cut: the values at its end are what the user must read.
            g.drawFittedText (candidate.changes, x + 58, y + 77, w - 72, 16, juce::Justification::centredLeft, 1, 0.8f);
        }

        // An applied card keeps its button, but a click on it then previews, as
        // `applyCandidateToProject` decides.
        if (candidate.applied)
            drawCardButton (g, areas.apply, L10n::text ("Applied", "適用済み"), Theme::emerald500, true);
        else
            drawCardButton (g, areas.apply, L10n::text ("Apply", "適用"), Theme::accent, false);
        drawCardButton (g, areas.addAsNewTab, L10n::text ("Add as New Tab", "新規タブに追加"), Theme::accent, false);
    }
}

void AIPanelComponent::CandidateOverlay::timerCallback()
{
    // The timer ends itself when there is nothing to show; `stageComposeCandidate` starts it again
    // with the next card.
    if (panel.pendingCandidates.empty() || panel.currentTab != AssistantTab::Chat)
    {
        stopTimer();
        setVisible (false);
        return;
    }

    setVisible (true);
    // The song may have changed under the cards since they were drawn (a tempo typed, another card applied).
    const bool linesChanged = panel.refreshCandidateChanges();
    // Watching the first card is enough to notice scrolling and resizing, which move all cards
    // together. The list is not empty here, as tested above.
    const auto& first = panel.pendingCandidates.front();
    if (first.anchorRevision != panel.transcriptRevision)
        panel.refreshCandidateAnchors();
    const auto bounds = cardAt (panel.chatDisplay, first).card;
    juce::String playing;
    for (const auto& candidate : panel.pendingCandidates)
        if (panel.mainComponent.isGeneratedPreviewActive (candidate.title))
            playing = candidate.title;
    // The timer runs many times a second, so the cards are painted again only when a line, the
    // place or the playing title has changed.
    if (linesChanged || bounds != lastCardBounds || playing != lastPlayingTitle)
    {
        lastCardBounds = bounds;
        lastPlayingTitle = playing;
        repaint();
    }
}

void AIPanelComponent::mouseDown (const juce::MouseEvent&)
{
}

//==============================================================================
bool AIPanelComponent::computeNewSongFork (int modeId, bool editInPlace, const juce::String& declaredIntent, const juce::String& promptText)
{
    return ComposeResultRules::isNewSongFork (modeId, editInPlace, declaredIntent, promptText);
}

// Checks the result and puts it on a card without changing the song's music. On failure the
// summary holds the reason and no card is added.
bool AIPanelComponent::stageComposeCandidate (const AISuggestionResult& result, juce::var& summary, const juce::String& tabId,
                                              bool editInPlace, bool newSongFork)
{
    juce::String reason;
    if (! ComposeResultRules::validate (result.suggestions, reason))
    {
        summary = ComposeResultRules::makeFailureSummary (reason);
        addChatMessage ("error", reason);
        return false;
    }

    const auto counts = ComposeResultRules::countActions (result.suggestions);
    const auto& song = mainComponent.getProject();

    PendingAiCandidate candidate;
    // The counter goes up with each staged card, and the title serves as more than a label: it
    // also tells which card's preview is playing.
    candidate.title = ComposeResultRules::candidateTitle (candidateCounter++, result.usedOfflineFallback);
    candidate.id = juce::Uuid().toString();
    candidate.suggestions = result.suggestions;
    candidate.editInPlace = editInPlace;
    candidate.newSongFork = newSongFork;
    candidate.tabId = tabId;
    // Without a given tab the card is tied to the one active now, so switching tabs before Apply
    // does not change its target. If there is no valid active tab the id stays empty, and later
    // steps use whichever tab is active.
    if (candidate.tabId.isEmpty() && song.activeTabIndex >= 0 && song.activeTabIndex < (int) song.tabs.size())
        candidate.tabId = song.tabs[(size_t) song.activeTabIndex].id;
    candidate.activityProfile = ComposeResultRules::activityProfile (result.suggestions);
    candidate.summary = ComposeResultRules::candidateSummary (song, result.suggestions);
    // Needs the edit and fork flags, the tab id and the suggestions, so it is worked out after
    // they are set.
    candidate.changes = changesOf (song, candidate);
    // This text is also the card's anchor: `refreshCandidateAnchors` searches the transcript for
    // it, so it must be posted below exactly as stored.
    candidate.statusText = L10n::withSuffix ("Music ready: ", "曲ができました: ", candidate.title);

    pendingCandidates.push_back (candidate);
    while (pendingCandidates.size() > (size_t) kMaxCandidates)
        pendingCandidates.erase (pendingCandidates.begin());

    auto* object = new juce::DynamicObject();
    // Staged with 0 applied tells the reader of the summary that the result waits on a card and is
    // not in the song yet.
    object->setProperty ("staged", true);
    object->setProperty ("applied", 0);
    object->setProperty ("candidateTitle", candidate.title);
    object->setProperty ("candidateId", candidate.id);
    object->setProperty ("suggestions", (int) result.suggestions.size());
    object->setProperty ("addedTracks", counts.addedTracks);
    object->setProperty ("addedNotes", counts.addedNotes);
    summary = juce::var (object);

    // The overlay's timer hides the cards on any other tab, so the chat is brought forward before
    // the line is posted.
    if (currentTab != AssistantTab::Chat)
        selectAssistantTab (AssistantTab::Chat);

    // The line has to be posted before the empty lines are added, or the room would lie above the
    // card instead of under its text.
    addChatMessage ("system", candidate.statusText);

    // Empty lines under the card's line leave room for the card drawn over them.
    const auto room = juce::String::repeatedString ("\n", ComposeResultRules::cardReserveLines (chatFontSize));
    // During streaming the room is added to the base text that the transcript is rendered from,
    // otherwise straight to the text on display.
    if (streamingActive)
    {
        streamBaseText << room;
        renderStreamingTranscript();
    }
    else
    {
        setChatDisplayTextLimited (chatDisplay.getText() + room, true);
        chatDisplay.moveCaretToEnd();
    }

    // 66 ms is about 15 looks a second, enough for a card to follow its line while the transcript
    // scrolls.
    if (! candidateOverlay.isTimerRunning())
        candidateOverlay.startTimer (66);
    resized();
    repaint();
    return true;
}

//==============================================================================
bool AIPanelComponent::refreshCandidateChanges()
{
    const auto& song = mainComponent.getProject();
    bool changed = false;
    for (auto& candidate : pendingCandidates)
    {
        // Worked out anew from the current song and stored only when different, so the timer can
        // use the returned flag to decide on a repaint.
        if (auto now = changesOf (song, candidate); now != candidate.changes)
        {
            candidate.changes = std::move (now);
            changed = true;
        }
        // The summary's tempo and key are those of the change line's end, whatever the song became.
        if (auto now = ComposeResultRules::candidateSummary (song, candidate.suggestions); now != candidate.summary)
        {
            candidate.summary = std::move (now);
            changed = true;
        }
    }
    return changed;
}

void AIPanelComponent::refreshCandidateAnchors() const
{
    // The text is fetched once for all cards, since copying a long transcript for each one would
    // be wasteful.
    const auto text = chatDisplay.getText();
    for (const auto& candidate : pendingCandidates)
    {
        // Cards already matched to this revision are skipped, so calling this again for the same
        // text costs little.
        if (candidate.anchorRevision == transcriptRevision)
            continue;
        const auto at = text.indexOf (candidate.statusText);
        // The anchor is the end of the line: a text of 20 characters found at 100 gives 120. A
        // line no longer in the transcript gives -1, and `cardAt` then returns no card.
        candidate.anchorCharIndex = at < 0 ? -1 : at + candidate.statusText.length();
        candidate.anchorRevision = transcriptRevision;
        // New text can move the line even at the same width and font, so the measured depth is
        // dropped; no real layout key is negative.
        candidate.anchorLayout = -1;
    }
}

std::vector<AIPanelComponent::CandidateHitAreas> AIPanelComponent::buildCandidateHitAreas() const
{
    std::vector<CandidateHitAreas> all;
    all.reserve (pendingCandidates.size());
    for (const auto& candidate : pendingCandidates)
    {
        // One call brings every card up to date, so at most the first outdated card in the loop
        // triggers the search.
        if (candidate.anchorRevision != transcriptRevision)
            refreshCandidateAnchors();
        all.push_back (cardAt (chatDisplay, candidate));
    }
    return all;
}

//==============================================================================
bool AIPanelComponent::buildCandidatePreviewProject (const PendingAiCandidate& candidate, MusicProject& out, juce::String& error) const
{
    // Everything happens on this copy; the live song is only read. `out` is written at the very
    // end, so a caller sees a complete project or, on false, only the error.
    MusicProject base (mainComponent.getProject());
    // If the candidate's tab is gone the copy keeps its active tab, so the card can still be
    // previewed or placed in a new tab.
    if (candidate.tabId.isNotEmpty())
        if (const auto tab = tabIndexOf (base, candidate.tabId); tab >= 0)
            base.activeTabIndex = tab;

    const auto indices = base.getActiveTabTrackIndices();
    auto scoped = ActiveTabScope::makeActiveTabScopedProject (base, indices);
    if (candidate.editInPlace)
        ComposeResultRules::removeMidiClips (scoped);
    // A new song that brings its own tracks stands alone in the tab. One made only of notes needs
    // the tab's tracks to land on, as when it is applied.
    if (candidate.newSongFork && ComposeResultRules::countActions (candidate.suggestions).addedTracks > 0)
    {
        // Tracks and the tab's index list are emptied together, since indices left behind would
        // point at tracks that no longer exist.
        scoped.tracks.clear();
        scoped.tabs.front().trackIndices.clear();
    }
    // Counted after clips and tracks were taken out, so a replacing result is not measured against
    // the music it replaces: a new song with its own tracks starts from 0.
    const auto notesBefore = ComposeResultRules::countMidiNotes (scoped);
    const auto before = scoped;

    auto applier = makeApplier (mainComponent, candidate.newSongFork);
    const auto applied = applier.apply (scoped, candidate.suggestions).applied;

    // Unlike the apply path, this also refuses a result of which no action could be carried out,
    // as the preview would just play the old music.
    if (scoped.tracks.empty() || applied <= 0)
    {
        error = L10n::text ("Preview could not build a playable candidate from this AI result.",
                            "このAI結果から再生可能な候補をプレビューできませんでした。");
        return false;
    }
    const auto notesAfter = ComposeResultRules::countMidiNotes (scoped);
    if (notesAfter <= 0 || notesAfter < notesBefore)
    {
        error = L10n::text ("Preview was rejected because the candidate did not leave playable note content.",
                            "候補に再生可能なノート内容が残らないためプレビューを拒否しました。");
        return false;
    }

    // Compares with the copy kept from before the applier ran to find the tracks given instruments
    // by the result, and comes before the merge so that `out` includes the assigned ones.
    mainComponent.autoAssignVstInstrumentsForAiTracks (scoped, ComposeResultRules::tracksGivenInstruments (before, scoped));
    out = base;
    ActiveTabScope::mergeScopedActiveTabProject (out, scoped, indices);
    return true;
}

void AIPanelComponent::previewCandidate (int index)
{
    if (index < 0 || index >= (int) pendingCandidates.size())
        return;

    // Play works as a toggle: for the card that is already sounding, the click stops playback and
    // builds nothing.
    const auto title = pendingCandidates[(size_t) index].title;
    if (mainComponent.isGeneratedPreviewActive (title))
    {
        mainComponent.stopPlayback();
        repaint();
        return;
    }

    MusicProject preview;
    juce::String error;
    if (! buildCandidatePreviewProject (pendingCandidates[(size_t) index], preview, error))
    {
        addChatMessage ("error", error);
        return;
    }
    mainComponent.previewGeneratedProject (preview, title);
    repaint();
}

void AIPanelComponent::addCandidateAsNewTab (int index)
{
    placeCandidateInNewTab (index, {});
}

// Builds the candidate as for a preview, keeps the playable tracks of its tab and imports them as
// a tab. `why` is an optional chat line, posted only after the import has succeeded.
bool AIPanelComponent::placeCandidateInNewTab (int index, const juce::String& why)
{
    if (index < 0 || index >= (int) pendingCandidates.size())
        return false;

    // Title and id are copied because the calls below may change the list, and the index could
    // then mean another card.
    const auto title = pendingCandidates[(size_t) index].title;
    const auto candidateId = pendingCandidates[(size_t) index].id;
    MusicProject preview;
    juce::String error;
    if (! buildCandidatePreviewProject (pendingCandidates[(size_t) index], preview, error))
    {
        addChatMessage ("error", error);
        return false;
    }

    // Copied whole to carry the preview's song settings along; the tracks are then replaced by the
    // playable ones of the active tab.
    MusicProject generated (preview);
    generated.tracks.clear();
    for (auto trackIndex : preview.getActiveTabTrackIndices())
        if (ComposeResultRules::hasPlayableContent (preview.tracks[(size_t) trackIndex]))
            generated.tracks.push_back (preview.tracks[(size_t) trackIndex]);

    if (generated.tracks.empty())
    {
        addChatMessage ("error", L10n::text ("The candidate contains no playable tracks, so no tab was created.",
                                             "候補に再生可能なトラックが無いため、タブは作成されませんでした。"));
        return false;
    }
    // The copied tabs hold indices into the full track list, which no longer fit the shortened
    // one, so they are dropped and a fresh tab is made.
    generated.tabs.clear();
    generated.activeTabIndex = 0;
    generated.ensureTabsExist();

    // Taken before the import so that it holds the song without the new tab. It is tied to the
    // history entry only once the import has succeeded.
    const auto backup = mainComponent.captureAIPreApplyBackup ("ai-apply-new-tab");
    // A song at its limits refuses the tracks (and says why): then nothing was added and the
    // history keeps no backup for it.
    if (! mainComponent.importGeneratedProjectAsNewTab (generated, title))
    {
        addChatMessage ("error", title + L10n::text (" was not added: the song has no room for its tracks or notes.",
                                                     " は追加されませんでした。曲にそのトラックやノートを入れる余地がありません。"));
        repaint();
        return false;
    }
    setHistoryBackupForCandidate (candidateId, backup);
    if (why.isNotEmpty())
        addChatMessage ("system", why);
    addChatMessage ("system", title + L10n::text (" added as a new tab. Use Undo to revert the tab addition.",
                                                  " を新しいタブに追加しました。元に戻すには「元に戻す」を使ってください。"));
    repaint();
    return true;
}

void AIPanelComponent::applyCandidateToProject (int index)
{
    if (index < 0 || index >= (int) pendingCandidates.size())
        return;

    // A second click must not put the same notes in twice, so an applied card previews instead.
    if (pendingCandidates[(size_t) index].applied)
    {
        previewCandidate (index);
        return;
    }

    // A copy, not a reference: switching tabs, applying and posting messages may change the list
    // while the candidate is still needed.
    const auto candidate = pendingCandidates[(size_t) index];
    if (candidate.tabId.isNotEmpty())
    {
        const auto tab = tabIndexOf (mainComponent.getProject(), candidate.tabId);
        // A card made for a tab that has gone must not edit whichever tab is active now.
        if (tab < 0)
        {
            addChatMessage ("error", L10n::text ("The tab this result was made for no longer exists, so it was not applied. "
                                                 "Use \"Add as New Tab\" to keep it.",
                                                 "この結果の対象タブは既に存在しないため適用しませんでした。"
                                                 "残すには「新規タブに追加」を使ってください。"));
            return;
        }
        // `applySuggestionsToProject` works on the active tab, so the card's tab has to become
        // active first.
        if (tab != mainComponent.getProject().activeTabIndex)
            mainComponent.switchToTab (tab);
    }

    if (appliesAsNewTab (mainComponent.getProject(), candidate))
    {
        // Said only once the tab exists: a song at its limits refuses the tracks.
        placeCandidateInNewTab (index, L10n::text ("The current tab already has music, so the new song was placed in a new tab.",
                                                   "現在のタブには既に曲があるため、新しい曲は新規タブに配置しました。"));
        return;
    }

    juce::var summary;
    juce::String message;
    // Holds the song's settings from before the apply, to be compared with those after it for the
    // message.
    const MusicProjectSongFields before = mainComponent.getProject();
    if (applySuggestionsToProject (candidate.suggestions, {}, &summary, &message, candidate.editInPlace, candidate.newSongFork))
    {
        // The list may have shifted during the apply, so the card is marked only if this index
        // still holds the same id.
        if (index < (int) pendingCandidates.size() && pendingCandidates[(size_t) index].id == candidate.id)
            pendingCandidates[(size_t) index].applied = true;
        // `lastAiBackupFile` was set by the apply just made, so it must be read before another
        // apply replaces it.
        setHistoryBackupForCandidate (candidate.id, lastAiBackupFile);
        // What the song's settings became is said, whatever the card showed when it was drawn.
        if (const auto changed = ComposeResultRules::appliedSongChanges (before, mainComponent.getProject()); changed.isNotEmpty())
            message << "\n" << changed;
        addChatMessage ("system", candidate.title + L10n::text (" was applied to the main song tracks.\n", " を曲のトラックに適用しました。\n") + message);
    }
    // Runs after a failed apply too. For an applied card the change line becomes empty, as nothing
    // is left to warn about.
    refreshCandidateChanges();
    repaint();
}

//==============================================================================
void AIPanelComponent::debugStageDemoCandidate()
{
    addChatMessage ("user", "short happy melody");
    addChatMessage ("assistant", L10n::text ("Composed a bright 8-bar melody.", "明るい8小節のメロディを作りました。"));

    juce::Array<juce::var> notes;
    // Gives the same 48 notes each time, starting 240 ticks apart. Pitches stay within 60 to 71
    // (60, 65, 70, 63 and so on) and velocities within 60 to 119. Every fourth note lasts 480
    // ticks and so overlaps the next.
    for (int i = 0; i < 48; ++i)
    {
        auto* note = new juce::DynamicObject();
        note->setProperty ("pitch", 60 + (5 * i) % 12);
        note->setProperty ("startTick", 240 * i);
        note->setProperty ("durationTick", i % 4 == 0 ? 480 : 240);
        note->setProperty ("velocity", 60 + (13 * i) % 60);
        notes.add (juce::var (note));
    }
    auto* details = new juce::DynamicObject();
    details->setProperty ("notes", notes);

    AISuggestionResult result;
    // Only notes and no ADD_TRACK, so although it is staged as a new song, Apply puts it on the
    // tab's own tracks and not into a new tab.
    result.suggestions.push_back ({ "ADD_NOTES", juce::var (details), {}, {} });
    juce::var summary;
    stageComposeCandidate (result, summary, {}, false, true);
}

void AIPanelComponent::debugStageBusyDemo()
{
    addChatMessage ("user", L10n::text ("Align the timing", "タイミングを揃えて"));
    beginStreamingAssistantMessage();
    appendStreamingAssistantText (L10n::isJapanese()
                                      ? juce::String::fromUTF8 ("ノートはおおよそ小節2あたりから始まっています。\n"
                                                                "小節2 (= 1920 tick) から 1/16 グリッドでクオンタイズしています。")
                                      : juce::String ("Notes start around bar 2. Quantizing to a 1/16 grid from bar 2 (tick 1920)."));
    // Sets the busy state with no request behind it, before the button and status are updated so
    // that they can show it. Nothing in this method ends that state again.
    requestBusy.exchange (true);
    updateSendStopButton();
    updateStreamingStatus (L10n::text ("Analyzing / generating code", "解析中・コード生成中"));
    startRequestActivityIndicator();
}
