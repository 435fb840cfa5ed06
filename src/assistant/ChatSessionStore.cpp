/*
 * Keeps chat sessions and the active id in memory and mirrors them to one JSON file. The methods
 * edit the public vector in place, and those that add, remove or extend a session then call
 * saveToDisk(), which copies the whole state and leaves serialising and writing to a job on the
 * writer. Loading runs the other way through sessionFromVar(), applies the same limits on sessions
 * and turns, and writes nothing back. Code that edits the vector directly has to call saveToDisk()
 * itself.
 */
#include "assistant/ChatSessionStore.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/KeepAside.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/SafeJson.h"
#include "model/ProjectManager.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The file holds the user's prompts. A missing file is first made empty and readable by the
    // user alone; the atomic writer then keeps that mode whenever it replaces the file.
    void createPrivateFileIfMissing (const juce::File& file)
    {
        // O_EXCL makes the call fail when the path already exists, so an existing file is neither
        // emptied nor given another mode. Failure is not reported here; the write that follows
        // logs its own.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close (fd);
    }

    // Renames the unreadable file aside, so that the first session written afterwards does not
    // replace the user's only copy of their chats.
    void keepUnreadableFileAside (const juce::File& file, const juce::String& reason)
    {
        juce::Logger::writeToLog ("[ChatSessionStore] " + reason + "; starting empty.");
        const auto keptAside = KeepAside::renameUnreadableFile (file);
        // An empty File is taken to mean that nothing was renamed, so the second message appears
        // only when there is a name to report.
        if (keptAside != juce::File())
            juce::Logger::writeToLog ("[ChatSessionStore] Kept the unreadable file aside as " + keptAside.getFileName());
    }

    juce::var sessionToVar (const ChatSessionStore::ChatSession& session)
    {
        juce::Array<juce::var> turns;
        for (const auto& turn : session.turns)
        {
            auto* object = new juce::DynamicObject();
            object->setProperty ("role", turn.role);
            // The key is "text" although the field is called content. sessionFromVar() reads the
            // same key, and changing one side alone would load turns with empty text.
            object->setProperty ("text", turn.content);
            turns.add (juce::var (object));
        }

        auto* object = new juce::DynamicObject();
        object->setProperty ("id", session.id);
        object->setProperty ("title", session.title);
        object->setProperty ("createdMs", session.createdMs);
        object->setProperty ("turns", turns);
        // The var takes shared ownership of the reference-counted object, so the raw pointer needs
        // no delete.
        return juce::var (object);
    }

    // Tolerates damaged elements. Something other than an object gives a session with an empty id,
    // which loadFromDisk() drops; missing keys give empty strings or zero. A malformed turn
    // becomes an empty turn and still counts towards the limit.
    ChatSessionStore::ChatSession sessionFromVar (const juce::var& element)
    {
        ChatSessionStore::ChatSession session;
        if (element.getDynamicObject() == nullptr)
            return session;

        session.id = element["id"].toString();
        session.title = element["title"].toString();
        session.createdMs = (juce::int64) element["createdMs"];
        if (const auto* turns = element["turns"].getArray())
            for (const auto& turnVar : *turns)
            {
                AISuggestionEngine::ChatTurn turn;
                if (turnVar.getDynamicObject() != nullptr)
                {
                    turn.role = turnVar["role"].toString();
                    turn.content = turnVar["text"].toString();
                }
                session.turns.push_back (turn);
            }
        return session;
    }
}

juce::File ChatSessionStore::storeFile()
{
    return AppBrand::appDataRoot().getChildFile ("chat-sessions.json");
}

void ChatSessionStore::loadFromDisk()
{
    // Cleared before anything can fail, so every early return below leaves an empty store and not
    // the previous contents.
    sessions.clear();
    activeSessionId.clear();

    const auto file = storeFile();
    if (! file.existsAsFile())
        return;

    constexpr juce::int64 kMaxStoreFileBytes = 256 << 20;
    const auto root = SafeJson::parse (RegularFile::readText (file, kMaxStoreFileBytes));
    if (root.isVoid())
    {
        keepUnreadableFileAside (file, "Failed to parse chat-sessions.json");
        return;
    }
    // The framework counts an array as an object too: a JSON object is wanted.
    if (root.getDynamicObject() == nullptr)
    {
        keepUnreadableFileAside (file, "chat-sessions.json root is not an object");
        return;
    }

    // Read before the count is trimmed, because the trim clears this id when it cuts the session
    // it names.
    activeSessionId = root["activeSessionId"].toString();
    if (const auto* list = root["sessions"].getArray())
        for (const auto& element : *list)
        {
            auto session = sessionFromVar (element);
            // Sessions are looked up by id alone, so one without an id could not be reached or
            // removed.
            if (session.id.isEmpty())
                continue;
            trimTurns (session);
            sessions.push_back (std::move (session));
        }

    trimSessionCount();
}

void ChatSessionStore::saveToDisk()
{
    const auto file = storeFile();
    const auto folder = file.getParentDirectory();
    // The second test accepts a folder that exists even though creating it reported failure.
    if (! folder.createDirectory() && ! folder.isDirectory())
    {
        juce::Logger::writeToLog ("[ChatSessionStore] Failed to create app data directory for chat sessions.");
        return;
    }

    // The ticket is taken with the copy: a write of an older copy never replaces a newer one.
    createPrivateFileIfMissing (file);
    // The job captures copies and not the store itself, so the message thread can go on editing
    // while the writer serialises. Each job carries the complete state, so the newest one alone is
    // enough to bring the file up to date.
    writer->post ([file, sessionsNow = sessions, activeNow = activeSessionId, ticket = ProjectManager::reserveWriteTicket()]
    {
        juce::Array<juce::var> list;
        for (const auto& session : sessionsNow)
            list.add (sessionToVar (session));

        auto* root = new juce::DynamicObject();
        root->setProperty ("activeSessionId", activeNow);
        root->setProperty ("sessions", list);
        if (! ProjectManager::atomicWriteTextFile (file, SafeJson::toString (juce::var (root)), ticket))
            juce::Logger::writeToLog ("[ChatSessionStore] Failed to write chat-sessions.json.");
    });
}

juce::String ChatSessionStore::createSession (const juce::String& title)
{
    ChatSession session;
    session.id = juce::Uuid().toString();
    // A title is tested trimmed but stored as given. The default is computed before the new
    // session is added, so with three sessions present it is "Chat 4".
    session.title = title.trim().isNotEmpty() ? title : nextDefaultTitle();
    session.createdMs = nowMs();
    sessions.push_back (session);

    // A clock set back makes the new session the oldest; it must not be the one cut.
    trimSessionCount (session.id);

    // The trim spares the new session and erasing keeps the order, so it is still the last
    // element. The id is set after the trim, which may have cleared the previous one.
    activeSessionId = sessions.back().id;
    saveToDisk();
    return activeSessionId;
}

bool ChatSessionStore::removeSession (const juce::String& id)
{
    const auto found = std::find_if (sessions.begin(), sessions.end(), [&] (const ChatSession& s) { return s.id == id; });
    if (found == sessions.end())
        return false;

    sessions.erase (found);
    if (activeSessionId == id)
        activeSessionId.clear();
    saveToDisk();
    return true;
}

// The pointer leads into the vector, so adding, removing or loading sessions can invalidate it.
// Use it at once and do not store it.
ChatSessionStore::ChatSession* ChatSessionStore::findSession (const juce::String& id)
{
    for (auto& session : sessions)
        if (session.id == id)
            return &session;
    return nullptr;
}

const ChatSessionStore::ChatSession* ChatSessionStore::findSession (const juce::String& id) const
{
    // The cast only reuses the lookup: the non-const overload modifies nothing, and the result is
    // const again.
    return const_cast<ChatSessionStore*> (this)->findSession (id);
}

void ChatSessionStore::appendTurn (const juce::String& sessionId, const juce::String& role, const juce::String& content)
{
    auto* session = findSession (sessionId);
    if (session == nullptr)
        return;

    session->turns.push_back ({ role, content });
    trimTurns (*session);
    saveToDisk();
}

void ChatSessionStore::setActiveSessionId (const juce::String& id)
{
    activeSessionId = id;
    saveToDisk();
}

// Each pass removes one session, so a loaded file with 53 takes three passes. The scan goes by
// createdMs and not by position, since list order need not follow the clock. An empty keepId
// exempts nothing.
void ChatSessionStore::trimSessionCount (const juce::String& keepId)
{
    while ((int) sessions.size() > kMaxSessions)
    {
        auto oldest = sessions.end();
        for (auto it = sessions.begin(); it != sessions.end(); ++it)
            if ((keepId.isEmpty() || it->id != keepId) && (oldest == sessions.end() || it->createdMs < oldest->createdMs))
                oldest = it;

        if (oldest->id == activeSessionId)
            activeSessionId.clear();
        // Relies on the scan having found a candidate: more than 50 sessions with distinct ids
        // leave at least 50 once keepId is set aside.
        sessions.erase (oldest);
    }
}

void ChatSessionStore::trimTurns (ChatSession& session)
{
    // Drops from the front, where the oldest turns are: 205 turns lose their first five.
    if ((int) session.turns.size() > kMaxTurns)
        session.turns.erase (session.turns.begin(), session.turns.end() - kMaxTurns);
}

juce::String ChatSessionStore::nextDefaultTitle() const
{
    // This is a count and not a serial number. After removing one of three sessions the next
    // default is "Chat 3" again, so titles can repeat and only the id identifies a session.
    return "Chat " + juce::String ((int) sessions.size() + 1);
}
