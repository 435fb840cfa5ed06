// AIPanelComponent: the generation history's file "ai-generation-history.json" in the data folder:
// every finished request's prompt, reply, edit actions and the backup that undoes them, newest
// first, at most 100 entries. The file holds prompts and replies, so only the user may read it.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/KeepAside.h"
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
        object->setProperty ("details", suggestion.details.isObject() ? suggestion.details : juce::var (new juce::DynamicObject()));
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
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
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
    // The writer serialises a deep copy: entries may change here meanwhile (a card's backup is
    // filled in later). The ticket is taken with the copy, so an older copy never replaces a newer.
    juce::Array<juce::var> entries;
    for (const auto& entry : historyEntries)
        entries.add (entry.clone());

    const auto file = getHistoryFile();
    // A new file is first made empty with mode 0600; the atomic writer keeps the mode it replaces.
    if (! file.exists())
        AppBrand::writePrivateFile (file, juce::String());
    historyWriter->post ([file, entries = std::move (entries), savedAt = juce::Time::getCurrentTime(),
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
                                           const AISuggestionResult& result, const juce::var& summary)
{
    auto* usage = new juce::DynamicObject();
    usage->setProperty ("prompt", result.promptTokens);
    usage->setProperty ("completion", result.completionTokens);
    usage->setProperty ("total", result.totalTokens);

    juce::Array<juce::var> suggestions;
    for (const auto& suggestion : result.suggestions)
        suggestions.add (suggestionToVar (suggestion));

    // The backup of this request's own edits: a staged compose result has none until its card is
    // applied; a tool chat has the first one its batch wrote.
    const auto backup = isStagedComposeSummary (summary) ? juce::File() : requestBackupFile;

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
    entry->setProperty ("applySummary", summary.getDynamicObject() != nullptr ? summary : juce::var());
    entry->setProperty ("backupFile", backup == juce::File() ? juce::String() : backup.getFullPathName());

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

    for (auto& entry : historyEntries)
    {
        const auto summary = entry.getProperty ("applySummary", {});
        if (isStagedComposeSummary (summary) && summary.getProperty ("candidateId", {}).toString() == candidateId)
        {
            if (auto* object = entry.getDynamicObject())
                object->setProperty ("backupFile", backup.getFullPathName());
            saveHistory();
            updateHistoryPreview();
            return;
        }
    }
}
