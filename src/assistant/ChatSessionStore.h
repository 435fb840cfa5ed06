#pragma once

#include "ai/AISuggestionEngine.h"
#include "app/foundation/LatestJobWorker.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/** The assistant's conversations, kept in "chat-sessions.json" in the data folder (one line of
    JSON, readable only by the user: it holds the user's prompts). Every change except a load and
    the session-count cut is handed to a writer thread with a copy of the store, so a long history
    never holds up the window; writes land in order, and the store's end waits for the last one.
    A failed write is logged and the store keeps working in memory. Message thread only. */
class ChatSessionStore
{
public:
    static constexpr int kMaxSessions = 50;
    static constexpr int kMaxTurns = 200;

    /** One conversation. */
    struct ChatSession
    {
        juce::String id;                                         // 32 lower-case hex digits
        juce::String title;                                      // fixed at creation
        juce::int64 createdMs = 0;                               // wall clock at creation
        std::vector<AISuggestionEngine::ChatTurn> turns;         // oldest first, at most kMaxTurns
    };

    std::vector<ChatSession> sessions;       // creation order (file order when loaded)
    juce::String activeSessionId;            // may name no session

    /** The wall clock in milliseconds since 1970 that stamps new sessions. */
    std::function<juce::int64()> nowMs = [] { return juce::Time::currentTimeMillis(); };

    /** Replaces the contents with the file's. A file that cannot be read as a store is renamed
        aside (logged) so that the next write cannot destroy it; the store then starts empty. */
    void loadFromDisk();
    /** Writes the whole store (on the writer thread); failures are logged only. */
    void saveToDisk();
    /** Waits until every write handed over is on disk. */
    void waitUntilWritten() const { writer->waitUntilIdle(); }

    /** A new session (a blank title gives "Chat <n>"), made active and written; its id. */
    juce::String createSession (const juce::String& title);
    /** Removes the first session with `id` (clearing the active id when it was that one) and
        writes; false, writing nothing, when there is none. */
    bool removeSession (const juce::String& id);
    ChatSession* findSession (const juce::String& id);
    const ChatSession* findSession (const juce::String& id) const;
    /** Appends a turn, unchanged, to the session with that id and writes; nothing when none. */
    void appendTurn (const juce::String& sessionId, const juce::String& role, const juce::String& content);
    /** Stores the id as given and writes. */
    void setActiveSessionId (const juce::String& id);

    /** Cuts the list to kMaxSessions by dropping the oldest ("createdMs", the earliest in the list
        among equals), never the session whose id is `keepId`. Writes nothing. */
    void trimSessionCount (const juce::String& keepId = {});

    /** "chat-sessions.json" in the data folder. */
    static juce::File storeFile();

private:
    /** Shared by copies of the store; the last one to go waits for the writes under way. */
    std::shared_ptr<LatestJobWorker> writer = std::make_shared<LatestJobWorker> (LatestJobWorker::AtEnd::runWaitingJob);

    static void trimTurns (ChatSession& session);
    juce::String nextDefaultTitle() const;
};
