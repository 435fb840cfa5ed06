/*
 * Drives the assistant panel's history from append to revert and checks three views of it: the
 * entries in memory, the JSON file on disk and the preview with its buttons. Most tests use the
 * fixture's windowless panel, whose helpers append a made-up result, wait for the file to be
 * written and parse it back. Backups follow a fixed order: begin a tool batch, note a backup, then
 * append, and the entry picks up what was noted. Two tests need a real window, so they build their
 * own main component and skip when no display is available.
 */
#include "model/ProjectUndoManager.h"
#include "app/foundation/SafeJson.h"
#include "assistant/HistoryListModel.h"
#include "audio/X11ScreenGrab.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/UiInput.h"

#include "AssistantPanelFixture.h"

#include <sys/stat.h>

namespace
{
    using AIPanelTestSupport::panelChild;

    // The default has no suggestions, which makes it a plain chat reply with nothing to reapply.
    // The token counts are fixed so that a test can expect a total of 30 in the stored usage.
    AISuggestionResult resultWith (std::vector<AISuggestion> suggestions = {}, const juce::String& content = "Done.")
    {
        AISuggestionResult result;
        result.suggestions = std::move (suggestions);
        result.content = content;
        result.promptTokens = 10;
        result.completionTokens = 20;
        result.totalTokens = 30;
        return result;
    }

    // Properties are set in list order and the object keeps that order. The returned var holds a
    // counted reference to the object, so callers never delete it.
    juce::var historyObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* o = new juce::DynamicObject();
        for (const auto& [key, value] : properties)
            o->setProperty (key, value);
        return juce::var (o);
    }

    // Names come back in stored order, so comparing the result with a StringArray checks the order
    // of the keys as well as their presence. Anything but an object gives an empty array.
    juce::StringArray historyKeysOf (const juce::var& value)
    {
        juce::StringArray keys;
        if (auto* o = value.getDynamicObject())
            for (const auto& property : o->getProperties())
                keys.add (property.name.toString());
        return keys;
    }

    /** A history file of `count` entries, prompts "p<count - 1>" (newest) down to "p0". */
    juce::var entriesVar (int count)
    {
        juce::Array<juce::var> entries;
        // Counts down because the history runs newest first: a count of 3 gives p2, p1, p0.
        for (int i = count - 1; i >= 0; --i)
            entries.add (historyObject ({ { "id", juce::String (i) }, { "prompt", "p" + juce::String (i) } }));
        return entries;
    }

    // The panel of a headless main component with its own data folder (and so its own history file).
    class AIPanelHistory : public ::testing::Test
    {
    protected:
        AIPanelComponent& panel() { return *hub->getAIPanel(); }
        MainComponent& main() { return hub.main(); }
        juce::File historyFile() const { return AIPanelComponent::getHistoryFile(); }

        // The model and format are the same for every entry, so tests can expect "vendor/model-x"
        // and "lane_score" literally. Mode and backup are not passed in: the panel takes them from
        // its own state at the time of the call, so a test sets those up first.
        void append (const juce::String& prompt, const AISuggestionResult& result = resultWith(), const juce::var& summary = {})
        {
            panel().appendHistoryEntry (prompt, "vendor/model-x", SuggestionFormat::laneScore, result, summary);
        }

        // The wait comes first because the write may still be under way after an append returns.
        // Reading the file again, not the panel's entries, shows what was really saved.
        juce::var storedFile() { panel().waitUntilHistoryWritten(); return SafeJson::parse (historyFile().loadFileAsString()); }

        // Posted calls are delivered before returning, so that checks on the preview and the
        // buttons see the state after the selection.
        void select (int row)
        {
            AIPanelTestAccess::historyList (panel()).selectRow (row);
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        // Must stay declared above the reference below it: members are initialised in declaration
        // order, and settledPanel takes this hub.
        UiTestSupport::HeadlessMain hub;
        // Held for the call that initialises it, so that settledPanel has run on the hub before
        // any test body starts.
        AIPanelComponent& settled = AIPanelTestSupport::settledPanel (hub);
    };
}

TEST_F (AIPanelHistory, AppendsKeepTheHundredNewestNewestFirstInAFileOfTheStoredShape)
{
    // The bound is inclusive, so 101 entries go in, one more than are kept: p0 falls out and p100
    // down to p1 remain.
    for (int i = 0; i <= 100; ++i)
        append ("p" + juce::String (i));

    const auto& entries = panel().getHistoryEntries();
    ASSERT_EQ (entries.size(), 100);
    EXPECT_EQ (entries.getFirst()["prompt"].toString(), "p100");
    EXPECT_EQ (entries.getLast()["prompt"].toString(), "p1");

    const auto root = storedFile();
    // The comparison includes the order of the keys, so moving a field in the written file fails
    // here as well as adding or dropping one.
    EXPECT_EQ (historyKeysOf (root), juce::StringArray ({ "version", "entries", "updatedAt" }));
    EXPECT_EQ ((int) root["version"], 1);
    ASSERT_EQ (root["entries"].size(), 100);
    EXPECT_EQ (root["entries"][0]["prompt"].toString(), "p100");
    EXPECT_EQ (root["entries"][99]["prompt"].toString(), "p1");

    const auto newest = root["entries"][0];
    EXPECT_EQ (historyKeysOf (newest), juce::StringArray ({ "id", "timestamp", "prompt", "mode", "model", "format", "tokenUsage",
                                                     "assistantContent", "suggestions", "applySummary", "backupFile" }));
    // An id is 32 lowercase hex digits with no dashes or braces.
    EXPECT_EQ (newest["id"].toString().length(), 32);
    EXPECT_TRUE (newest["id"].toString().containsOnly ("0123456789abcdef"));
    // fromISO8601 gives time zero for text it cannot read, so a value above zero shows that the
    // timestamp parses.
    EXPECT_GT (juce::Time::fromISO8601 (newest["timestamp"].toString()).toMilliseconds(), 0);
    EXPECT_EQ (newest["format"].toString(), "lane_score");
    EXPECT_EQ (historyKeysOf (newest["tokenUsage"]), juce::StringArray ({ "prompt", "completion", "total" }));
    EXPECT_EQ ((int) newest["tokenUsage"]["total"], 30);
    // The append passed no summary. The key is still written, as the list above shows, but without
    // a value.
    EXPECT_TRUE (newest["applySummary"].isVoid());
    EXPECT_EQ (AIPanelTestAccess::historyList (panel()).getSelectedRow(), 0) << "the new entry is selected";
}

// Loading applies no limit; the limit of 100 takes effect when an entry is added. Opening a long
// file therefore loses nothing until the next append.
TEST_F (AIPanelHistory, AFileOfAnyLengthLoadsWholeAndTheNextAppendTrimsIt)
{
    struct Case
    {
        const char* name;
        juce::var content;
        // Entries expected right after loading, before the append adds one.
        int loaded;
    };
    // After the append the counts are min(100, 151) = 100, then 3 + 1 = 4, then 2 + 1 = 3. The
    // last array has four elements, but the number and the string are not objects and are passed
    // over. A bare array without the version wrapper is accepted too.
    const Case cases[] = {
        { "object of 150", historyObject ({ { "version", 1 }, { "entries", entriesVar (150) } }), 150 },
        { "bare array of 3", entriesVar (3), 3 },
        { "non-objects skipped", juce::Array<juce::var> { historyObject ({ { "prompt", "a" } }), 5, "text", historyObject ({ { "prompt", "b" } }) }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Replacing the file is possible here because the previous round ended with storedFile,
        // which waited for its write. Without that wait a late write could overwrite this content.
        ASSERT_TRUE (historyFile().replaceWithText (SafeJson::toString (c.content)));
        // Loading fills the entries; the refresh then brings the list up to date, so its row count
        // can be checked as well.
        panel().loadHistory();
        panel().refreshHistoryUi();
        EXPECT_EQ (panel().getHistoryEntries().size(), c.loaded);
        EXPECT_EQ (AIPanelTestAccess::historyList (panel()).getModel()->getNumRows(), c.loaded);

        append ("new");
        EXPECT_EQ (panel().getHistoryEntries().size(), juce::jmin (100, c.loaded + 1));
        EXPECT_EQ (storedFile()["entries"].size(), juce::jmin (100, c.loaded + 1));
        EXPECT_EQ (panel().getHistoryEntries().getFirst()["prompt"].toString(), "new");
    }
}

TEST_F (AIPanelHistory, PromptsAndRepliesAreCutAtTheirLimitsWithAMarker)
{
    struct Case
    {
        int length, maximum;
        bool cut;
    };
    for (const auto& c : { Case { 500, 500, false }, Case { 501, 500, true }, Case { 2000, 2000, false }, Case { 2001, 2000, true } })
    {
        // The final "z" marks the end of the text. At 501 characters with a limit of 500 it is the
        // one that must go, leaving 500 times "a" and the marker; at exactly 500 it must survive
        // and no marker is added.
        const auto text = juce::String::repeatedString ("a", c.length - 1) + "z";
        const auto trimmed = AIPanelComponent::trimPersistedText (text, c.maximum);
        EXPECT_EQ (trimmed, c.cut ? text.substring (0, c.maximum) + "\n...[truncated]..." : text) << c.length;
    }

    append (juce::String::repeatedString ("p", 501), resultWith ({}, juce::String::repeatedString ("r", 2001)));
    const auto stored = storedFile()["entries"][0];
    // The marker is 18 characters: a line break, three dots, the 11 of "[truncated]" and three
    // more dots. It comes on top of the limit, so a cut prompt is stored with 518 characters and a
    // cut reply with 2018.
    EXPECT_EQ (stored["prompt"].toString().length(), 500 + 18);
    EXPECT_EQ (stored["assistantContent"].toString().length(), 2000 + 18);
}

TEST_F (AIPanelHistory, ActionsAreStoredWithoutEmptyIdsAndWithDetailsAlwaysAnObject)
{
    AISuggestion withTargets { "SET_VOLUME", historyObject ({ { "volume", 0.5 } }), "track-1", "clip-1" };
    // No details and empty ids: the stored form must leave out both id keys, yet still write
    // details as an object, so that a reader need not handle a missing one.
    AISuggestion bare { "ADD_TRACK", {}, "", "" };
    append ("two actions", resultWith ({ withTargets, bare }));

    const auto stored = storedFile()["entries"][0]["suggestions"];
    ASSERT_EQ (stored.size(), 2);
    EXPECT_EQ (historyKeysOf (stored[0]), juce::StringArray ({ "action", "trackId", "clipId", "details" }));
    EXPECT_EQ (historyKeysOf (stored[1]), juce::StringArray ({ "action", "details" }));
    EXPECT_TRUE (stored[1]["details"].getDynamicObject() != nullptr);

    // Read back as actions: an entry without a name is dropped.
    auto entry = storedFile()["entries"][0].clone();
    // A name of blanks counts as no name. The entry now holds three actions and two come back, in
    // their stored order.
    entry["suggestions"].getArray()->add (historyObject ({ { "action", "  " } }));
    const auto parsed = AIPanelComponent::parseSuggestionsFromHistoryEntry (entry);
    ASSERT_EQ (parsed.size(), 2u);
    EXPECT_EQ (parsed[0].trackId, "track-1");
    EXPECT_EQ ((double) parsed[0].details["volume"], 0.5);
    EXPECT_TRUE (parsed[1].details.getDynamicObject() != nullptr);
}

TEST_F (AIPanelHistory, TheModeIsReadFromTheSelectorAtTheAppend)
{
    struct Case
    {
        int modeId;
        const char* stored;
    };
    // The mapping is not one to one: four selector ids share two stored words. The selector is set
    // before each append because the entry records the mode at that moment.
    for (const auto& c : { Case { AIPanelComponent::autoMode, "chat" }, Case { AIPanelComponent::chatMode, "compose" },
                           Case { AIPanelComponent::composeMode, "compose" }, Case { AIPanelComponent::arrangeMode, "compose" } })
    {
        AIPanelTestAccess::selectMode (panel(), c.modeId);
        append ("mode");
        EXPECT_EQ (panel().getHistoryEntries().getFirst()["mode"].toString(), c.stored) << c.modeId;
    }
}

TEST (HistoryListModelTime, RelativeTimesCountWholeUnitsAndShowTheDateAfterThirtyDays)
{
    // A fixed present keeps the results independent of the clock. Months count from 0 in
    // juce::Time, so this is 10 May.
    const auto now = juce::Time (2026, 4, 10, 12, 0, 0);
    struct Case
    {
        juce::int64 secondsAgo;
        const char* expected;
    };
    // The pairs sit on either side of each change of unit. Units are cut, not rounded: 86399
    // seconds is one short of a day and still reads 23 hours, and 2591999 is one short of 30 days
    // and reads 29. A time in the future, here -5, counts as 0 seconds.
    const Case cases[] = {
        { -5, "0 sec ago" }, { 59, "59 sec ago" }, { 60, "1 min ago" }, { 3599, "59 min ago" }, { 3600, "1 hours ago" },
        { 86399, "23 hours ago" }, { 86400, "1 days ago" }, { 2591999, "29 days ago" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HistoryListModel::relativeTime ((now - juce::RelativeTime::seconds ((double) c.secondsAgo)).toISO8601 (true), now),
                   c.expected) << c.secondsAgo;

    // Exactly 30 days is the first age shown as a date, one second past the last case above.
    const auto monthAgo = now - juce::RelativeTime::days (30);
    EXPECT_EQ (HistoryListModel::relativeTime (monthAgo.toISO8601 (true), now), monthAgo.formatted ("%Y-%m-%d %H:%M"));
    // Text that is not a timestamp is shown as it stands.
    EXPECT_EQ (HistoryListModel::relativeTime ("yesterday-ish", now), "yesterday-ish");
}

TEST_F (AIPanelHistory, ThePreviewShowsTheEntryAndTheButtonsFollowIt)
{
    EXPECT_EQ (AIPanelTestAccess::historyPreviewText (panel()), "No AI history yet.");
    EXPECT_FALSE (panelChild<juce::TextButton> (panel(), "useHistoryPromptButton").isEnabled());

    // The summary of a staged result: two tracks and 40 notes generated, nothing applied yet. It
    // leaves out the skipped, clip and project counts on purpose.
    append ("Compose a waltz", resultWith ({ { "ADD_TRACK", {}, "", "" } }),
            historyObject ({ { "staged", true }, { "applied", 0 }, { "addedTracks", 2 }, { "addedNotes", 40 } }));
    const auto preview = AIPanelTestAccess::historyPreviewText (panel());
    EXPECT_TRUE (preview.contains ("Mode: chat\nModel: vendor/model-x\nFormat: lane_score\n"));
    // Counts absent from the summary appear as 0, here skipped, clips and both project totals.
    EXPECT_TRUE (preview.contains ("Applied: 0 / skipped: 0\nGenerated: tracks=2 clips=0 notes=40\nProject total: tracks=0 notes=0\n"));
    EXPECT_TRUE (preview.endsWith ("\nPrompt:\nCompose a waltz\n"));
    EXPECT_TRUE (panelChild<juce::TextButton> (panel(), "useHistoryPromptButton").isEnabled());
    EXPECT_TRUE (panelChild<juce::TextButton> (panel(), "reapplyHistoryButton").isEnabled());
    EXPECT_FALSE (panelChild<juce::TextButton> (panel(), "revertHistoryButton").isEnabled()) << "a staged result has no backup yet";

    // Use Prompt brings the prompt into the Chat section's prompt box.
    panel().selectAssistantTab (AIPanelComponent::AssistantTab::History);
    // triggerClick posts the click instead of running it at once, so the result has to be waited
    // for.
    panelChild<juce::TextButton> (panel(), "useHistoryPromptButton").triggerClick();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return AIPanelTestAccess::promptText (panel()) == "Compose a waltz"; }, 10000))
        << "the click did not bring the prompt over";
    EXPECT_EQ (AIPanelTestAccess::promptText (panel()), "Compose a waltz");
    EXPECT_EQ (panel().getCurrentTab(), AIPanelComponent::AssistantTab::Chat);
}

TEST_F (AIPanelHistory, ReapplyWithoutStoredActionsWarnsAndChangesNothing)
{
    // Puts a step into the undo history first, so that the comparison at the end is not between
    // two empty lists.
    main().getProject().pushUndoSnapshot ("before");
    const auto songBefore = main().getProject().toJson();
    const auto undoBefore = main().getProject().getUndoManager()->getHistory().getUndoDescriptions();
    append ("just talk");
    EXPECT_FALSE (panelChild<juce::TextButton> (panel(), "reapplyHistoryButton").isEnabled());

    // Called directly because the button is disabled: the method has to refuse by itself, without
    // relying on the button's state.
    panel().reapplySelectedHistoryEntry();
    auto* alert = AssistantPanelTestSupport::waitForAlert ("Reapply Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains ("does not contain parsed suggestions"));
    alert->exitModalState (0);
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the box's follow-up ran

    EXPECT_EQ (main().getProject().toJson(), songBefore);
    EXPECT_EQ (main().getProject().getUndoManager()->getHistory().getUndoDescriptions(), undoBefore);
}

TEST_F (AIPanelHistory, AToolChatEntryKeepsTheFirstBackupOfItsOwnRequestOnly)
{
    // Starts a new request. The first backup noted in it is the one kept, since that is the song
    // before any of the request's edits; going back to the second would leave the first edit in
    // place.
    AIPanelTestAccess::beginToolBatch (panel());
    const auto first = main().captureAIPreApplyBackup ("first");
    panel().noteAiBackup (first);
    panel().noteAiBackup (main().captureAIPreApplyBackup ("second"));
    append ("two edits");
    EXPECT_EQ (panel().getHistoryEntries().getFirst()["backupFile"].toString(), first.getFullPathName());

    // A new batch forgets the noted backup. This entry made no edit, so it must not offer to
    // revert the one before it.
    AIPanelTestAccess::beginToolBatch (panel());
    append ("no edit");
    EXPECT_EQ (panel().getHistoryEntries().getFirst()["backupFile"].toString(), "") << "not the previous request's backup";
}

TEST_F (AIPanelHistory, AComposeEntryGetsItsBackupWhenItsCardIsApplied)
{
    AIPanelTestAccess::beginToolBatch (panel());
    // A backup is already noted when the staged entry is added, yet the entry must not take it:
    // nothing of that result is in the song so far, and a revert would undo another edit.
    panel().noteAiBackup (main().captureAIPreApplyBackup ("an earlier tool edit"));
    append ("compose", resultWith ({ { "ADD_TRACK", {}, "", "" } }),
            historyObject ({ { "staged", true }, { "candidateTitle", "Candidate A" }, { "candidateId", "card-7" } }));
    // Pushes the staged entry to index 1, so the checks below also show that the backup goes to
    // the matching entry and not simply to the newest.
    append ("later chat");
    EXPECT_EQ (panel().getHistoryEntries()[1]["backupFile"].toString(), "") << "staged, not applied";

    const auto applyBackup = main().captureAIPreApplyBackup ("ai-apply");
    panel().setHistoryBackupForCandidate ("Candidate A", applyBackup);
    EXPECT_EQ (panel().getHistoryEntries()[1]["backupFile"].toString(), "") << "a title is no link";
    // The entry is found by the candidateId in its summary. Titles such as "Candidate A" can occur
    // more than once, so they must not match.
    panel().setHistoryBackupForCandidate ("card-7", applyBackup);
    EXPECT_EQ (panel().getHistoryEntries()[1]["backupFile"].toString(), applyBackup.getFullPathName());
    // No append follows the change, so the file can hold the new path only if setting the backup
    // writes it.
    EXPECT_EQ (storedFile()["entries"][1]["backupFile"].toString(), applyBackup.getFullPathName()) << "saved at once";
}

TEST (AIPanelHistoryRevert, RevertAsksFirstIsOneUndoStepAndReportsInTheHistory)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    // Runs in both languages because the box's title, its buttons and the report are all
    // translated, and the test finds the box and its buttons by their text.
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        ScopedLanguage language (japanese);
        UiTestSupport::HeadlessMain hub (AIPanelTestSupport::inWindow());
        auto& panel = AIPanelTestSupport::settledPanel (hub);
        auto& main = hub.main();
        auto& song = main.getProject();
        const auto tracksBefore = song.tracks.size();

        AIPanelTestAccess::beginToolBatch (panel);
        // The backup is taken before the track is added, so it holds the song with tracksBefore
        // tracks, the state the revert must restore.
        panel.noteAiBackup (main.captureAIPreApplyBackup ("before the edit"));
        song.pushUndoSnapshot ("edit");
        song.tracks.push_back (SongBuilders::trackWithClip ("Extra", "melody", 0, 1920, 2));
        main.projectChanged();
        ASSERT_TRUE (hub.settle()) << "the new track's rebuild ends before the revert is clicked";
        panel.appendHistoryEntry ("added a track", "vendor/model-x", SuggestionFormat::laneScore, resultWith(), {});
        panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
        AIPanelTestAccess::historyList (panel).selectRow (0);
        // The transcript and the number of undo steps are noted before the revert, to show
        // afterwards that the first is unchanged and the second has grown by exactly one.
        const auto transcript = panel.getTranscriptText();
        const auto undoSteps = song.getUndoManager()->getHistory().getUndoDescriptions().size();

        auto& revert = panelChild<juce::TextButton> (panel, "revertHistoryButton");
        ASSERT_TRUE (revert.isEnabled());
        const auto title = japanese ? juce::String::fromUTF8 ("このAI編集を元に戻しますか？") : juce::String ("Revert This AI Edit?");
        // The Japanese text goes through fromUTF8 because juce::String's plain constructor expects
        // ASCII.
        const auto button = [&] (const char* english, const char* japaneseText) { return japanese ? juce::String::fromUTF8 (japaneseText) : juce::String (english); };

        // Cancel leaves the song and its history as they are.
        UiInput::click (revert, revert.getLocalBounds().getCentre());
        auto* box = AssistantPanelTestSupport::waitForAlert (title);
        ASSERT_NE (box, nullptr) << "the revert asks first";
        EXPECT_EQ (main.getProject().tracks.size(), tracksBefore + 1) << "nothing changes while the box is open";
        AssistantPanelTestSupport::clickAlertButton (*box, button ("Cancel", "キャンセル"));
        EXPECT_EQ (main.getProject().tracks.size(), tracksBefore + 1);

        UiInput::click (revert, revert.getLocalBounds().getCentre());
        box = AssistantPanelTestSupport::waitForAlert (title);
        ASSERT_NE (box, nullptr);
        AssistantPanelTestSupport::clickAlertButton (*box, button ("Revert", "戻す"));
        // The revert may finish after the click returns, so the track count is polled for up to
        // five seconds.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return main.getProject().tracks.size() == tracksBefore; }, 5000));
        EXPECT_EQ (main.getProject().getUndoManager()->getHistory().getUndoDescriptions().size(), undoSteps + 1)
            << "the revert is one more undo step: the earlier ones stay";
        EXPECT_EQ (panel.getCurrentTab(), AIPanelComponent::AssistantTab::History);
        EXPECT_TRUE (AIPanelTestAccess::historyPreviewText (panel).startsWith (
            button ("Reverted to the state before this AI edit.", "このAI編集の前の状態に戻しました。")))
            << AIPanelTestAccess::historyPreviewText (panel);
        EXPECT_EQ (panel.getTranscriptText(), transcript) << "reported in the History section, not in Chat";

        // Undoing once takes back the revert itself. The name of the last track is checked too,
        // since the count alone would not show that the edited song returned.
        ASSERT_TRUE (UiInput::pressKey (main, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return main.getProject().tracks.size() == tracksBefore + 1; }, 5000))
            << "Undo brings the replaced song back";
        EXPECT_EQ (main.getProject().tracks.back().name, "Extra");
    }
}

TEST (AIPanelHistoryAges, TheAgesOnScreenMoveOnWhileTheSectionIsOpen)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    UiTestSupport::HeadlessMain hub (AIPanelTestSupport::inWindow());
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    panel.appendHistoryEntry ("a waltz", "vendor/model-x", SuggestionFormat::laneScore, resultWith(), {});
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
    auto& list = AIPanelTestAccess::historyList (panel);
    ASSERT_TRUE (list.isShowing());

    // The first row's age: what the screen shows there, and what the list paints there now.
    const juce::Rectangle<int> ageArea (0, 0, list.getWidth() / 2, 20);
    // Compares the pixels on the real screen with a fresh painting of the list. The fresh one uses
    // the current age, so a screen still showing an older age does not match.
    const auto shownIsPainted = [&]
    {
        const auto shown = X11ScreenGrab::grab (list.localAreaToGlobal (ageArea));
        const auto painted = UiInput::paintEntire (list);
        // A grab that failed or has another size counts as "not yet", so the caller keeps polling
        // until its time runs out.
        if (! shown.isValid() || shown.getBounds() != ageArea)
            return false;
        // The painted pixel is made fully opaque before comparing, so a difference in alpha alone
        // does not count as a mismatch.
        for (int y = 0; y < ageArea.getHeight(); ++y)
            for (int x = 0; x < ageArea.getWidth(); ++x)
                if (shown.getPixelAt (x, y).getARGB() != painted.getPixelAt (x, y).withAlpha ((juce::uint8) 255).getARGB())
                    return false;
        return true;
    };
    const auto timestamp = panel.getHistoryEntries()[0]["timestamp"].toString();
    // Works out the age anew at each call, against the present time; the timestamp is captured
    // once, as the entry does not change.
    const auto age = [&timestamp] { return HistoryListModel::relativeTime (timestamp); };

    ASSERT_TRUE (TestSupport::pumpMessagesUntil (shownIsPainted, 10000)) << "the list is drawn";
    // Under a minute the text changes every second, for example from "3 sec ago" to "4 sec ago",
    // so the age is sure to read otherwise within the 15 seconds allowed below.
    const auto firstAge = age();

    // Once the age reads otherwise, the screen shows the new one, with nobody touching the panel.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return age() != firstAge && shownIsPainted(); }, 15000))
        << "the screen still shows the age first drawn (" << firstAge << "), now " << age();
    EXPECT_EQ (panel.getCurrentTab(), AIPanelComponent::AssistantTab::History);
}

TEST_F (AIPanelHistory, RevertReportsEachMissingBackupInTheHistory)
{
    auto& song = main().getProject();
    AIPanelTestAccess::beginToolBatch (panel());
    panel().noteAiBackup (main().captureAIPreApplyBackup ("before the edit"));
    const auto backup = AIPanelTestAccess::lastAiBackupFile (panel());
    ASSERT_TRUE (backup.existsAsFile());
    song.pushUndoSnapshot ("edit");
    append ("added a track");
    // The new batch leaves the second entry without a backup. Newest first, it is row 0, and the
    // entry with a backup is row 1.
    AIPanelTestAccess::beginToolBatch (panel());
    append ("nothing to undo");

    auto& revert = panelChild<juce::TextButton> (panel(), "revertHistoryButton");
    select (0);
    EXPECT_FALSE (revert.isEnabled());
    // Called past the disabled button, to show that the method reports the problem by itself. The
    // report stands above the usual preview, separated by a blank line, which is why "Time: "
    // follows it.
    panel().revertSelectedHistoryEntry();
    EXPECT_TRUE (AIPanelTestAccess::historyPreviewText (panel()).startsWith ("No backup file for this history entry.\n\nTime: "));

    ASSERT_TRUE (backup.deleteFile());
    // Selecting the row after the deletion makes the panel look again at whether the backup
    // exists; the path stored in the entry is still there.
    select (1);
    EXPECT_FALSE (revert.isEnabled()) << "a deleted backup disables Revert";
    panel().revertSelectedHistoryEntry();
    EXPECT_TRUE (AIPanelTestAccess::historyPreviewText (panel()).startsWith ("Backup file not found: " + backup.getFullPathName()));
    // With nothing to restore, the user is not asked to confirm; the message goes to the preview
    // and not to the chat transcript.
    EXPECT_EQ (UiInput::findAlert ("Revert This AI Edit?"), nullptr);
    EXPECT_FALSE (panel().getTranscriptText().contains ("Backup file"));
}

TEST_F (AIPanelHistory, ADamagedFileIsKeptAsideBeforeTheNextAppend)
{
    // JSON broken off in the middle: neither the array nor the outer object is closed, so it
    // cannot be parsed, although the prompt in it is still readable to a person.
    ASSERT_TRUE (historyFile().replaceWithText ("{\"entries\": [ {\"prompt\": \"my only copy\""));
    panel().loadHistory();
    EXPECT_TRUE (panel().getHistoryEntries().isEmpty());

    append ("fresh");
    // The append moves the unreadable file to this name before writing its own. Otherwise the new
    // file, holding just "fresh", would replace the old text for good.
    const auto kept = historyFile().getSiblingFile ("ai-generation-history.json.corrupt");
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (kept.loadFileAsString().contains ("my only copy"));
    EXPECT_EQ (storedFile()["entries"].size(), 1);
}

TEST_F (AIPanelHistory, TheFileIsReadableByTheUserAloneAndStaysSo)
{
    // With the file gone, the first round checks the mode of a newly created file and the second
    // that of a file written over an existing one.
    historyFile().deleteFile();
    for (int i = 0; i < 2; ++i)
    {
        append ("secret prompt " + juce::String (i));
        panel().waitUntilHistoryWritten();
        // The keyword "struct" is needed because a function of the same name hides the type.
        struct stat info {};
        ASSERT_EQ (::stat (historyFile().getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type bits and keeps the permissions: 0600 is read and write for
        // the owner and nothing for group or others.
        EXPECT_EQ (info.st_mode & 0777, 0600u) << "after append " << i;
    }
}
