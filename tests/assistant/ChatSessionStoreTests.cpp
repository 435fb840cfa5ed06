/*
 * Checks that chat sessions survive being written to and read back from chat-sessions.json, and
 * that the limits on sessions and turns are kept. Every test creates a StoreFolder before its
 * store, so the store works in a folder of its own. Writing can still be under way when a call
 * returns, so the tests wait with waitUntilWritten before they compare the file's text after
 * changes or load it into a second store. Some tests write the file themselves to give the store
 * input it would not produce.
 */
#include "app/foundation/SafeJson.h"
#include "assistant/ChatSessionStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    /** A store whose data folder is a fresh folder of its own. */
    struct StoreFolder
    {
        explicit StoreFolder (const char* name)
            : folder (TestSupport::freshFolder (name)),
              dataFolder ("BRINDLESTAVE_APPDATA", folder.getFullPathName())
        {
        }

        juce::File file() const { return folder.getChildFile ("chat-sessions.json"); }

        // Declared before dataFolder because members are initialised in declaration order and the
        // variable takes its value from this path.
        const juce::File folder;
        TestSupport::ScopedEnvironmentVariable dataFolder;
    };

    // Builds a session in the shape the file uses. Turns alternate between user and assistant and
    // carry their index in the text, so a test can tell which of them were cut.
    juce::var sessionVar (const juce::String& id, juce::int64 createdMs, int turns)
    {
        juce::Array<juce::var> list;
        for (int i = 0; i < turns; ++i)
        {
            auto* turn = new juce::DynamicObject();
            turn->setProperty ("role", i % 2 == 0 ? "user" : "assistant");
            turn->setProperty ("text", "turn " + juce::String (i));
            list.add (juce::var (turn));
        }
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("title", "T " + id);
        object->setProperty ("createdMs", createdMs);
        object->setProperty ("turns", list);
        return juce::var (object);
    }

    // The fatal assertion needs a function returning void. When it fails it leaves this helper,
    // not the calling test.
    void writeStore (const juce::File& file, const juce::String& activeId, const juce::Array<juce::var>& sessions)
    {
        auto* root = new juce::DynamicObject();
        root->setProperty ("activeSessionId", activeId);
        root->setProperty ("sessions", sessions);
        ASSERT_TRUE (file.replaceWithText (SafeJson::toString (juce::var (root))));
    }

    int sessionFileModeOf (const juce::File& file)
    {
        // Starts zeroed, so a file that cannot be examined gives mode 0, which fails the
        // comparison with 0600. The mask keeps the permission bits and drops the file type.
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return (int) (info.st_mode & 0777);
    }
}

TEST (ChatSessionStore, ARoundTripWritesTheKeysInOrderOnOneLineReadableOnlyByTheUser)
{
    StoreFolder folder ("chat-store-round-trip");
    ChatSessionStore store;
    // A fixed clock makes createdMs predictable, so the whole file can be compared as one text.
    store.nowMs = [] { return (juce::int64) 1700000000123; };

    const auto id = store.createSession ({});
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    // Read without waiting for the writer: the file must exist with its restricted mode as soon as
    // createSession returns.
    EXPECT_EQ (sessionFileModeOf (folder.file()), 0600) << "a new file holds prompts: owner only";

    store.appendTurn (id, "user", "  Hello \"there\"  ");
    store.appendTurn (id, "assistant", juce::String::fromUTF8 ("返事 🎵"));
    // An unknown id changes nothing: the expected text below has no trace of this turn.
    store.appendTurn ("no-such-session", "user", "lost");

    // The framework's one-line JSON form, with its blanks after colons and commas.
    const auto expected = "{\"activeSessionId\": \"" + id + "\", \"sessions\": [{\"id\": \"" + id
                        + "\", \"title\": \"Chat 1\", \"createdMs\": 1700000000123, \"turns\": ["
                          "{\"role\": \"user\", \"text\": \"  Hello \\\"there\\\"  \"}, "
                          "{\"role\": \"assistant\", \"text\": \"\\u8fd4\\u4e8b \\ud83c\\udfb5\"}]}]}";
    store.waitUntilWritten();
    EXPECT_EQ (folder.file().loadFileAsString(), expected);
    EXPECT_EQ (sessionFileModeOf (folder.file()), 0600) << "replacing the file keeps its mode";

    ChatSessionStore reloaded;
    reloaded.loadFromDisk();
    ASSERT_EQ (reloaded.sessions.size(), 1u);
    EXPECT_EQ (reloaded.activeSessionId, id);
    const auto& turns = reloaded.sessions[0].turns;
    ASSERT_EQ (turns.size(), 2u);
    EXPECT_EQ (turns[0].content, "  Hello \"there\"  ");
    EXPECT_EQ (turns[1].content, juce::String::fromUTF8 ("返事 🎵"));

    // Rewritten unchanged by the loaded store.
    reloaded.saveToDisk();
    reloaded.waitUntilWritten();
    EXPECT_EQ (folder.file().loadFileAsString(), expected);
}

TEST (ChatSessionStore, LoadingKeepsTheFiftyNewestInFileOrderAndTheLastTwoHundredTurns)
{
    StoreFolder folder ("chat-store-limits");

    // 60 sessions whose times run against the file order in places; one of 250 turns; elements
    // without an id or that are not objects are dropped; a turn that is not an object reads empty.
    juce::Array<juce::var> sessions;
    // 37 and 60 share no factor, so the times take each value from 0 to 59 seconds once, out of
    // file order: s1 gets 37 and s2 gets 14. s0 gets 0 and is the oldest. s59 gets 23, recent
    // enough to stay, and carries the long list of turns.
    for (int i = 0; i < 60; ++i)
        sessions.add (sessionVar ("s" + juce::String (i), (i * 37) % 60 * 1000, i == 59 ? 250 : 1));
    // Without an id but newer than the rest, it would take a place from a valid session if it were
    // counted before being dropped.
    sessions.add (sessionVar ({}, 999999, 1));
    sessions.add (juce::var (42));
    auto odd = sessionVar ("odd", 888888, 0);
    // The array is shared by reference, so adding to it changes the session already built.
    odd["turns"].getArray()->add (juce::var ("not a turn"));
    sessions.add (odd);
    writeStore (folder.file(), "s0", sessions);

    ChatSessionStore store;
    store.loadFromDisk();
    ASSERT_EQ (store.sessions.size(), 50u);

    // "odd" is the newest; of s0..s59, the 49 with the largest times stay, in file order.
    std::vector<juce::String> expected;
    for (int i = 0; i < 60; ++i)
        if ((i * 37) % 60 >= 11)
            expected.push_back ("s" + juce::String (i));
    expected.push_back ("odd");
    std::vector<juce::String> loaded;
    for (const auto& session : store.sessions)
        loaded.push_back (session.id);
    EXPECT_EQ (loaded, expected);

    EXPECT_TRUE (store.activeSessionId.isEmpty()) << "the active session (s0, the oldest) was cut";
    const auto* longest = store.findSession ("s59");
    ASSERT_NE (longest, nullptr);
    ASSERT_EQ (longest->turns.size(), 200u);
    // 250 turns less the 200 kept leaves the first 50 cut, so the list starts at index 50.
    EXPECT_EQ (longest->turns.front().content, "turn 50");
    EXPECT_EQ (longest->turns.back().content, "turn 249");

    const auto* oddOne = store.findSession ("odd");
    ASSERT_NE (oddOne, nullptr);
    ASSERT_EQ (oddOne->turns.size(), 1u);
    EXPECT_TRUE (oddOne->turns[0].role.isEmpty() && oddOne->turns[0].content.isEmpty());
}

TEST (ChatSessionStore, ANewSessionIsNeverTheOneCutEvenWhenTheClockWentBack)
{
    StoreFolder folder ("chat-store-clock");
    juce::Array<juce::var> sessions;
    // Fills the store exactly to its limit, with s0 the oldest, so that one more session forces a
    // cut.
    for (int i = 0; i < 50; ++i)
        sessions.add (sessionVar ("s" + juce::String (i), 1000000 + i, 0));
    writeStore (folder.file(), "s0", sessions);

    ChatSessionStore store;
    store.loadFromDisk();
    // A time of 5 makes the new session older than the rest. Cutting by time alone would remove
    // the chat the user has just opened.
    store.nowMs = [] { return (juce::int64) 5; };
    const auto id = store.createSession ({});

    ASSERT_EQ (store.sessions.size(), 50u);
    EXPECT_EQ (store.sessions.back().id, id);
    // The number counts the sessions present before the cut, 50 plus the new one, although 50
    // remain.
    EXPECT_EQ (store.sessions.back().title, "Chat 51");
    EXPECT_EQ (store.activeSessionId, id);
    EXPECT_EQ (store.findSession ("s0"), nullptr) << "the oldest of the others goes";

    store.waitUntilWritten();
    // Loading applies the limit by time again. Had 51 sessions been written, this one with its
    // early time would be the one lost here.
    ChatSessionStore reloaded;
    reloaded.loadFromDisk();
    EXPECT_NE (reloaded.findSession (id), nullptr) << "the new session is also the one the file keeps";
}

TEST (ChatSessionStore, RemovingAndTheActiveIdFollowTheirRules)
{
    StoreFolder folder ("chat-store-remove");
    ChatSessionStore store;
    // A blank title is replaced by a numbered one, as an empty title is.
    const auto first = store.createSession ("  ");
    const auto second = store.createSession ("Named");
    EXPECT_EQ (store.findSession (first)->title, "Chat 1");
    EXPECT_EQ (store.findSession (second)->title, "Named");

    store.waitUntilWritten();
    // The file must be settled before this copy is taken, or the first two writes could be
    // mistaken for an effect of the failed removal.
    const auto textBefore = folder.file().loadFileAsString();
    EXPECT_FALSE (store.removeSession ("missing"));
    EXPECT_EQ (folder.file().loadFileAsString(), textBefore);

    store.setActiveSessionId ("stale");
    EXPECT_EQ (store.activeSessionId, "stale") << "any id is stored";
    EXPECT_TRUE (store.removeSession (first));
    EXPECT_EQ (store.activeSessionId, "stale") << "removing another session leaves the active id";
    store.setActiveSessionId (second);
    // Removing the active session clears the active id; no other session is chosen in its place.
    EXPECT_TRUE (store.removeSession (second));
    EXPECT_TRUE (store.activeSessionId.isEmpty());
    EXPECT_TRUE (store.sessions.empty());
}

TEST (ChatSessionStore, AnUnreadableFileIsKeptAsideAndLogged)
{
    struct Case { const char* content; const char* logged; };
    // The first text breaks off in the middle and does not parse. The second is valid JSON of the
    // wrong shape, so it takes a separate path with its own message.
    const Case cases[] = {
        { "{\"activeSessionId\": \"a\", \"sessions\": [", "Failed to parse chat-sessions.json; starting empty." },
        { "[1, 2, 3]", "chat-sessions.json root is not an object; starting empty." },
    };

    for (const auto& c : cases)
    {
        // A new folder for each case, so the copy kept by the first cannot satisfy the checks of
        // the second.
        StoreFolder folder ("chat-store-unreadable");
        ASSERT_TRUE (folder.file().replaceWithText (c.content));

        // Capturing starts before the load, which is when the message is logged.
        TestSupport::ScopedLogCapture log;
        ChatSessionStore store;
        store.loadFromDisk();
        EXPECT_TRUE (store.sessions.empty());
        EXPECT_TRUE (log.contains ("[ChatSessionStore] " + juce::String (c.logged))) << c.content << " logged: " << log.text();

        const auto corrupt = folder.folder.getChildFile ("chat-sessions.json.corrupt");
        // The copy must match the original text exactly, so that whatever is left of the user's
        // chats can still be recovered by hand.
        EXPECT_EQ (corrupt.loadFileAsString(), c.content);
        store.createSession ({});
        EXPECT_EQ (corrupt.loadFileAsString(), c.content) << "the next write leaves the kept copy alone";
    }
}
