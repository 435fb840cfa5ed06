// AIPanelComponent: the generation history's file "ai-generation-history.json" in the data folder:
// every finished request's prompt, reply, edit actions and the backup that undoes them, newest
// first, at most 100 entries. The file holds prompts and replies, so only the user may read it.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/KeepAside.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/SafeJson.h"
#include "model/ProjectManager.h"

namespace
{
    constexpr int kMaxHistoryEntries = 100;
    constexpr int kMaxPromptChars = 500;
    constexpr int kMaxReplyChars = 2000;

    juce::String formatName (SuggestionFormat format)
    {
        switch (format)
        {
            case SuggestionFormat::markdownKv:        return "markdown_kv";
            case SuggestionFormat::markdownBlueprint: return "markdown_blueprint";
            case SuggestionFormat::laneScore:         return "lane_score";
            case SuggestionFormat::compactPitch:      return "compact_pitch";
            case SuggestionFormat::json:              break;
        }
        return "json";
    }

    juce::var suggestionToVar (const AISuggestion& suggestion)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("action", suggestion.action);
        if (suggestion.trackId.isNotEmpty())
            object->setProperty ("trackId", suggestion.trackId);
        if (suggestion.clipId.isNotEmpty())
            object->setProperty ("clipId", suggestion.clipId);
        // A copy: the candidate that shares the result's details may be applied, and the history's
        // writer thread reads the entry while the window's thread goes on.
        object->setProperty ("details", suggestion.details.isObject() ? suggestion.details.clone() : juce::var (new juce::DynamicObject()));
        return juce::var (object);
    }

    /** A compose result is recorded when its card is staged: its summary says so. */
    bool isStagedComposeSummary (const juce::var& summary)
    {
        return summary.getDynamicObject() != nullptr && (bool) summary.getProperty ("staged", false);
    }
}

//==============================================================================
juce::String AIPanelComponent::trimPersistedText (const juce::String& text, int maximum)
{
    if (text.length() <= maximum)
        return text;
    return text.substring (0, maximum) + "\n...[truncated]...";
}

juce::String AIPanelComponent::loadUtf8File (const juce::File& file)
{
    constexpr juce::int64 kMaxHistoryFileBytes = 256 << 20;
    return RegularFile::readText (file, kMaxHistoryFileBytes);
}

juce::File AIPanelComponent::getAppDataDirectory()
{
    auto folder = AppBrand::appDataRoot();
    folder.createDirectory();
    return folder;
}

juce::File AIPanelComponent::getHistoryFile()
{
    return getAppDataDirectory().getChildFile ("ai-generation-history.json");
}

//==============================================================================
void AIPanelComponent::saveHistory() const
{
    // Entries are never changed in place: a change replaces the entry with an altered copy. The
    // writer thread can therefore serialise the very objects the list holds, and the window's
    // thread only copies the list of references. The ticket is taken here, so an older save never
    // replaces a newer one.
    const auto file = getHistoryFile();
    // A new file is first made empty with mode 0600; the atomic writer keeps the mode it replaces.
    if (! file.exists())
        AppBrand::writePrivateFile (file, juce::String());
    historyWriter->post ([file, entries = historyEntries, savedAt = juce::Time::getCurrentTime(),
                          ticket = ProjectManager::reserveWriteTicket()]
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("version", 1);
        root->setProperty ("entries", entries);
        root->setProperty ("updatedAt", savedAt.toISO8601 (true));
        if (! ProjectManager::atomicWriteTextFile (file, SafeJson::toString (juce::var (root)), ticket))
            juce::Logger::writeToLog ("[AI history] Failed to write ai-generation-history.json.");
    });
}

void AIPanelComponent::replaceHistoryEntry (int index, const std::function<void (juce::DynamicObject&)>& change)
{
    const auto* old = historyEntries[index].getDynamicObject();
    if (old == nullptr)
        return;
    // A shallow copy: the values it shares are never changed either.
    auto* copy = new juce::DynamicObject (*old);
    change (*copy);
    historyEntries.set (index, juce::var (copy));
}

void AIPanelComponent::loadHistory()
{
    waitUntilHistoryWritten();
    historyEntries.clear();

    const auto file = getHistoryFile();
    if (! file.existsAsFile())
        return;

    const auto text = loadUtf8File (file);
    const auto parsed = SafeJson::parse (text);
    const auto list = parsed.getDynamicObject() != nullptr ? parsed.getProperty ("entries", {}) : parsed;
    if (! list.isArray())
    {
        // Kept aside, so that the next append does not replace the user's only copy.
        if (text.trim().isNotEmpty())
        {
            const auto keptAside = KeepAside::renameUnreadableFile (file);
            juce::Logger::writeToLog ("[AI history] Unreadable history file kept aside as " + keptAside.getFileName());
        }
        return;
    }

    for (const auto& element : *list.getArray())
        if (element.getDynamicObject() != nullptr)
            historyEntries.add (element);
}

void AIPanelComponent::appendHistoryEntry (const juce::String& promptText, const juce::String& modelId, SuggestionFormat format,
                                           const AISuggestionResult& result, const juce::var& summary, const juce::String& requestId)
{
    // The backup of this request's own edits: a staged compose result has none until its card is
    // applied; a tool chat has the first one its steps wrote.
    const auto backup = isStagedComposeSummary (summary) ? juce::File() : requestBackupFile;
    const auto backupPath = backup == juce::File() ? juce::String() : backup.getFullPathName();

    // A follow-up step of a request adds to the request's own row: one request, one row.
    if (requestId.isNotEmpty())
    {
        for (int i = 0; i < historyEntries.size(); ++i)
        {
            if (historyEntries[i].getProperty ("requestId", {}).toString() != requestId)
                continue;
            replaceHistoryEntry (i, [&] (juce::DynamicObject& entry)
            {
                const auto tokens = entry.getProperty ("tokenUsage");
                auto* usage = new juce::DynamicObject();
                usage->setProperty ("prompt", (int) tokens.getProperty ("prompt", 0) + result.promptTokens);
                usage->setProperty ("completion", (int) tokens.getProperty ("completion", 0) + result.completionTokens);
                usage->setProperty ("total", (int) tokens.getProperty ("total", 0) + result.totalTokens);
                entry.setProperty ("tokenUsage", juce::var (usage));
                entry.setProperty ("steps", juce::jmax (1, (int) entry.getProperty ("steps")) + 1);
                if (result.content.trim().isNotEmpty())
                    entry.setProperty ("assistantContent", trimPersistedText (result.content, kMaxReplyChars));
                if (entry.getProperty ("backupFile").toString().isEmpty())
                    entry.setProperty ("backupFile", backupPath);
            });
            saveHistory();
            refreshHistoryUi();
            historyList.selectRow (i);
            return;
        }
    }

    auto* usage = new juce::DynamicObject();
    usage->setProperty ("prompt", result.promptTokens);
    usage->setProperty ("completion", result.completionTokens);
    usage->setProperty ("total", result.totalTokens);

    juce::Array<juce::var> suggestions;
    for (const auto& suggestion : result.suggestions)
        suggestions.add (suggestionToVar (suggestion));

    auto* entry = new juce::DynamicObject();
    entry->setProperty ("id", juce::Uuid().toString());
    entry->setProperty ("timestamp", juce::Time::getCurrentTime().toISO8601 (true));
    entry->setProperty ("prompt", trimPersistedText (promptText, kMaxPromptChars));
    entry->setProperty ("mode", getModeId() == autoMode ? "chat" : "compose");
    entry->setProperty ("model", modelId);
    entry->setProperty ("format", formatName (format));
    entry->setProperty ("tokenUsage", juce::var (usage));
    entry->setProperty ("assistantContent", trimPersistedText (result.content, kMaxReplyChars));
    entry->setProperty ("suggestions", suggestions);
    entry->setProperty ("applySummary", summary.getDynamicObject() != nullptr ? summary.clone() : juce::var());
    entry->setProperty ("backupFile", backupPath);
    if (requestId.isNotEmpty())
        entry->setProperty ("requestId", requestId);

    historyEntries.insert (0, juce::var (entry));
    while (historyEntries.size() > kMaxHistoryEntries)
        historyEntries.removeLast();

    saveHistory();
    refreshHistoryUi();
    historyList.selectRow (0);
}

void AIPanelComponent::noteAiBackup (const juce::File& backup)
{
    lastAiBackupFile = backup;
    if (requestBackupFile == juce::File())
        requestBackupFile = backup;
}

void AIPanelComponent::setHistoryBackupForCandidate (const juce::String& candidateId, const juce::File& backup)
{
    // Titles restart with every run; only the id tells this run's card from an older one.
    if (backup == juce::File() || candidateId.isEmpty())
        return;

    for (int i = 0; i < historyEntries.size(); ++i)
    {
        const auto summary = historyEntries[i].getProperty ("applySummary", {});
        if (isStagedComposeSummary (summary) && summary.getProperty ("candidateId", {}).toString() == candidateId)
        {
            replaceHistoryEntry (i, [&backup] (juce::DynamicObject& entry) { entry.setProperty ("backupFile", backup.getFullPathName()); });
            saveHistory();
            updateHistoryPreview();
            return;
        }
    }
}
