// AIPanelComponent: the History section: its list and preview, and the actions on the selected
// entry (Use Prompt, Reapply, Revert).
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "main/MainComponent.h"

namespace
{
    // Shows the stored time as date and time. JUCE gives time zero for text it can't parse, so
    // anything at or below zero falls back to the stored text, which is empty when the entry has
    // no timestamp.
    juce::String previewTime (const juce::String& iso)
    {
        const auto time = juce::Time::fromISO8601 (iso);
        return time.toMilliseconds() > 0 ? time.formatted ("%Y-%m-%d %H:%M:%S") : iso;
    }

    // A count missing from the summary reads as 0, so a summary with only some of the keys still
    // prints every line.
    juce::String summaryCount (const juce::var& summary, const char* key)
    {
        return juce::String ((int) summary.getProperty (key, 0));
    }

    // Also takes the void value that getSelectedHistoryEntry returns without a valid selection;
    // the object check turns it into one line of text, so callers need not test first.
    juce::String previewText (const juce::var& entry)
    {
        if (entry.getDynamicObject() == nullptr)
            return "Invalid history entry.";

        juce::String text;
        // A property the entry lacks becomes an empty string, which leaves its label with nothing
        // after it.
        text << "Time: " << previewTime (entry["timestamp"].toString()) << "\n"
             << "Mode: " << entry["mode"].toString() << "\n"
             << "Model: " << entry["model"].toString() << "\n"
             << "Format: " << entry["format"].toString() << "\n";
        // A request the assistant followed up on holds all its steps.
        if (const auto steps = (int) entry.getProperty ("steps", 1); steps > 1)
            text << "Steps: " << steps << "\n";

        // appendHistoryEntry stores a void value when a request came without a summary object; the
        // three count lines are then left out together.
        const auto summary = entry["applySummary"];
        if (summary.getDynamicObject() != nullptr)
            text << "Applied: " << summaryCount (summary, "applied") << " / skipped: " << summaryCount (summary, "skipped") << "\n"
                 << "Generated: tracks=" << summaryCount (summary, "addedTracks") << " clips=" << summaryCount (summary, "addedClips")
                 << " notes=" << summaryCount (summary, "addedNotes") << "\n"
                 << "Project total: tracks=" << summaryCount (summary, "totalTracks") << " notes="
                 << summaryCount (summary, "totalNotes") << "\n";

        text << "\nPrompt:\n" << entry["prompt"].toString() << "\n";
        return text;
    }
}

// The ticker stops itself at the first tick that finds the list hidden, and layoutHistorySection
// starts it again, so nothing is repainted while another section is open.
void AIPanelComponent::HistoryAgeTicker::timerCallback()
{
    if (list.isShowing())
        list.repaint();
    else
        stopTimer();
}

// Call this after entries are added, removed or reordered. Row i maps to entry i, and the map is
// rebuilt before updateContent makes the list box read its model again.
void AIPanelComponent::refreshHistoryUi()
{
    const auto previousRow = historyList.getSelectedRow();

    historyRowIndices.clear();
    for (int i = 0; i < historyEntries.size(); ++i)
        historyRowIndices.add (i);
    historyList.updateContent();

    // Keeps the selected row number within the new range. With 3 entries, a previous row 5 becomes
    // 2, and -1 (no selection) becomes 0. The row number is kept, not the entry, so
    // appendHistoryEntry selects its own row afterwards.
    if (historyEntries.isEmpty())
        historyList.deselectAllRows();
    else
        historyList.selectRow (juce::jmin (historyEntries.size() - 1, juce::jmax (previousRow, 0)), true, true);
    // Called directly because selecting a row that is already selected sends no change, although
    // another entry may now sit in that row.
    updateHistoryPreview();
}

// Goes from list row to entry index to entry, with a range check at both steps. No selection (-1)
// or a stale index gives a void value, so callers test getDynamicObject() before acting.
juce::var AIPanelComponent::getSelectedHistoryEntry() const
{
    const auto row = historyList.getSelectedRow();
    if (! juce::isPositiveAndBelow (row, historyRowIndices.size()))
        return {};
    const auto index = historyRowIndices[row];
    return juce::isPositiveAndBelow (index, historyEntries.size()) ? historyEntries[index] : juce::var();
}

// Sets the text and the three buttons together, each button by what the selected entry really
// holds.
void AIPanelComponent::updateHistoryPreview()
{
    const auto row = historyList.getSelectedRow();
    if (! juce::isPositiveAndBelow (row, historyRowIndices.size()))
    {
        for (auto* button : { &useHistoryPromptButton, &reapplyHistoryButton, &revertHistoryButton })
            button->setEnabled (false);
        historyPreview.setText (L10n::text ("No AI history yet.", "AI履歴はまだありません。"), false);
        return;
    }

    const auto entry = getSelectedHistoryEntry();
    const auto backupPath = entry["backupFile"].toString();
    useHistoryPromptButton.setEnabled (entry["prompt"].toString().trim().isNotEmpty());
    // Uses the same parser as the reapply itself, so the button is enabled just when at least one
    // action can be read.
    reapplyHistoryButton.setEnabled (! parseSuggestionsFromHistoryEntry (entry).empty());
    // The path test comes before the File is built, because juce::File expects an absolute path.
    revertHistoryButton.setEnabled (backupPath.isNotEmpty() && juce::File::isAbsolutePath (backupPath)
                                    && juce::File (backupPath).existsAsFile());
    historyPreview.setText (previewText (entry), false);
}

// Turns the stored actions back into suggestions in their stored order. Elements that aren't
// objects or have a blank action are dropped: a bare string, an action of two spaces and one valid
// element give a single suggestion. The result is empty when there is no array.
std::vector<AISuggestion> AIPanelComponent::parseSuggestionsFromHistoryEntry (const juce::var& entry)
{
    std::vector<AISuggestion> suggestions;
    const auto* list = entry["suggestions"].getArray();
    if (list == nullptr)
        return suggestions;

    for (const auto& element : *list)
    {
        if (element.getDynamicObject() == nullptr)
            continue;
        AISuggestion suggestion;
        suggestion.action = element["action"].toString().trim();
        if (suggestion.action.isEmpty())
            continue;
        // suggestionToVar leaves empty ids out of the file, and a missing property reads back as
        // an empty string, so both forms mean the same.
        suggestion.trackId = element["trackId"].toString();
        suggestion.clipId = element["clipId"].toString();
        // A copy, so that an apply that edits the details leaves the stored entry as it was.
        suggestion.details = element.hasProperty ("details") ? element["details"].clone() : juce::var (new juce::DynamicObject());
        suggestions.push_back (std::move (suggestion));
    }
    return suggestions;
}

void AIPanelComponent::useSelectedHistoryPrompt()
{
    const auto entry = getSelectedHistoryEntry();
    if (entry.getDynamicObject() == nullptr)
        return;

    // The entry keeps at most 500 characters of a prompt; a longer one comes back cut, with the
    // truncation mark at its end.
    promptEditor.setText (entry["prompt"].toString(), false);
    // The section changes before the focus call, since JUCE gives keyboard focus only to a
    // component that is showing.
    selectAssistantTab (AssistantTab::Chat);
    promptEditor.grabKeyboardFocus();
}

void AIPanelComponent::reapplySelectedHistoryEntry()
{
    const auto entry = getSelectedHistoryEntry();
    if (entry.getDynamicObject() == nullptr)
        return;

    const auto actions = parseSuggestionsFromHistoryEntry (entry);
    if (actions.empty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Reapply Failed", "再適用に失敗しました"),
                                                L10n::text ("Selected history entry does not contain parsed suggestions.",
                                                            "選択した履歴には解析済みの提案が含まれていません。"),
                                                {}, this);
        return;
    }

    juce::var summary;
    juce::String summaryText;
    // A refused or failed apply ends here without a chat message; on success summaryText is added
    // to the message below.
    if (! applySuggestionsToProject (actions, "History reapply", &summary, &summaryText, false, false))
        return;

    selectAssistantTab (AssistantTab::Chat);
    addChatMessage ("system", L10n::withSuffix ("Reapplied history entry. ", "履歴の項目を再適用しました。", summaryText));
}

// Checks the backup first, then asks. The box returns at once, so the restore runs later, in its
// callback.
void AIPanelComponent::revertSelectedHistoryEntry()
{
    const auto entry = getSelectedHistoryEntry();
    if (entry.getDynamicObject() == nullptr)
        return;

    const auto path = entry["backupFile"].toString();
    if (path.isEmpty())
    {
        showHistoryStatus (L10n::text ("No backup file for this history entry.", "この履歴項目のバックアップファイルがありません。"));
        return;
    }

    // A relative path becomes an empty File, which never exists, and so ends in the same "not
    // found" message.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (! file.existsAsFile())
    {
        showHistoryStatus (L10n::withSuffix ("Backup file not found: ", "バックアップファイルが見つかりません: ", path));
        return;
    }

    // The file is captured by value, so a selection changed while the box is open can't switch the
    // backup. The safe pointer turns null if the panel is deleted meanwhile.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        L10n::text ("Revert This AI Edit?", "このAI編集を元に戻しますか？"),
                                        L10n::text ("The song goes back to the copy saved before this AI edit; later changes are "
                                                    "replaced too. Undo (Ctrl+Z) brings the current song back.",
                                                    "曲をこのAI編集の前に保存したコピーに戻します。その後の変更も置き換わります。"
                                                    "Ctrl+Z（元に戻す）で現在の曲に戻せます。"),
                                        L10n::text ("Revert", "戻す"), L10n::text ("Cancel", "キャンセル"), getTopLevelComponent(),
                                        juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this), file] (int result)
    {
        // JUCE passes 1 for the OK button and 0 for Cancel.
        if (safeThis == nullptr || result != 1)
            return;
        if (safeThis->restoreHistoryBackup (file))
            safeThis->showHistoryStatus (L10n::text ("Reverted to the state before this AI edit. Undo (Ctrl+Z) brings the song back.",
                                                     "このAI編集の前の状態に戻しました。Ctrl+Z（元に戻す）で戻る前の曲に戻せます。"));
        else
            safeThis->showHistoryStatus (L10n::text ("Failed to restore from backup.", "バックアップからの復元に失敗しました。"));
    }));
}

// Loads into a local project first, so a failed load leaves the open song untouched.
bool AIPanelComponent::restoreHistoryBackup (const juce::File& file)
{
    MusicProject restored;
    juce::String error;
    if (! mainComponent.getBackupManager().loadBackupProject (file, restored, &error))
    {
        juce::Logger::writeToLog ("[AI history] Backup restore failed: " + error);
        return false;
    }

    // One undo step, as any edit: Undo swaps the replaced song back in.
    mainComponent.edit ("restore backup", [&restored] (MusicProject& song)
    {
        // The casts limit the move to the MusicProjectFields part; anything else in the song
        // object stays. The local project is captured by reference, so edit has to run this
        // function before it returns.
        static_cast<MusicProjectFields&> (song) = std::move (static_cast<MusicProjectFields&> (restored));
    });
    return true;
}

// Puts the status above the selected entry's details. It lasts until the next updateHistoryPreview
// and leaves the buttons as they are.
void AIPanelComponent::showHistoryStatus (const juce::String& status)
{
    historyPreview.setText (status + "\n\n" + previewText (getSelectedHistoryEntry()), false);
}
