/*
 * Exercises the chat panel's sessions: how they are created, listed, switched, deleted, restored
 * and fed by streamed replies. Each test builds a panel over a HeadlessMain, acts on it through
 * its message and menu-result methods, then reads the outcome from the session store and the shown
 * transcript. Panels share one sessions file on disk, so a second panel built in the same test
 * stands for a restart. Tests that plant their own file must do so before building the panel that
 * is to load it. No popup opens: menus are built and read as data, and a choice is passed in as
 * its id.
 */
#include "app/foundation/SafeJson.h"
#include "assistant/AIPanelComponent.h"
#include "assistant/AssistantWelcomePane.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

namespace
{
    // These must match the ids the panel's menu uses. Session rows count up from kFirstSessionId
    // in store order, so 100 is the first session and 101 the second.
    enum { kNewChatId = 1, kDeleteChatId = 2, kFirstSessionId = 100 };

    // Gives one "role:content" string per stored turn. An unknown id gives an empty list, the same
    // as a session without turns, so check the session count too where that difference matters.
    juce::StringArray turnsOf (const AIPanelComponent& panel, const juce::String& id)
    {
        juce::StringArray lines;
        if (const auto* session = panel.getSessionStore().findSession (id))
            for (const auto& turn : session->turns)
                lines.add (turn.role + ":" + turn.content);
        return lines;
    }

    juce::StringArray titlesOf (const AIPanelComponent& panel)
    {
        juce::StringArray titles;
        for (const auto& session : panel.getSessionStore().sessions)
            titles.add (session.title);
        return titles;
    }

    // The fields are copied out of the menu, so the rows stay valid after the temporary menu
    // passed to rowsOf is gone.
    struct MenuRow { int id; juce::String text; bool ticked; bool separator; };

    std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuRow> rows;
        // The iterator stands before the first item until next() is called, which is why the call
        // sits in the loop condition.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            rows.push_back ({ item.itemID, item.text, item.isTicked, item.isSeparator });
        }
        return rows;
    }

    /** Writes a sessions file of sessions "s0", "s1", … (createdMs 1000, 2000, …) with `turns` turns each. */
    void writeSessions (const juce::String& activeId, int count, int turns)
    {
        juce::Array<juce::var> sessions;
        for (int i = 0; i < count; ++i)
        {
            juce::Array<juce::var> list;
            for (int t = 0; t < turns; ++t)
            {
                // The juce::var made from this pointer holds a counted reference, so the object
                // needs no delete.
                auto* turn = new juce::DynamicObject();
                // Even turns are the user's and odd ones the assistant's, so two turns make one
                // question and its answer.
                turn->setProperty ("role", t % 2 == 0 ? "user" : "assistant");
                // In the file the key is "text", while the loaded turn that turnsOf reads calls it
                // content.
                turn->setProperty ("text", "s" + juce::String (i) + " turn " + juce::String (t));
                list.add (juce::var (turn));
            }
            auto* session = new juce::DynamicObject();
            session->setProperty ("id", "s" + juce::String (i));
            session->setProperty ("title", "Chat " + juce::String (i + 1));
            // Times rise with the index, so s0 is both the first and the oldest session.
            session->setProperty ("createdMs", (juce::int64) (i + 1) * 1000);
            session->setProperty ("turns", list);
            sessions.add (juce::var (session));
        }
        auto* root = new juce::DynamicObject();
        root->setProperty ("activeSessionId", activeId);
        root->setProperty ("sessions", sessions);
        // A failed ASSERT leaves only this helper, not the test that called it. It also needs the
        // helper to return void.
        ASSERT_TRUE (ChatSessionStore::storeFile().replaceWithText (SafeJson::toString (juce::var (root))));
    }
}

TEST (AIPanelSessions, AStartWithoutAUsableActiveSessionMakesOneEmptyActiveSession)
{
    // `file` has three uses: null leaves no file, "{oops" is written as raw text, and anything
    // else becomes the active id of a valid file with two sessions. Those two plus the new one
    // make the 3 in sessionsAfter.
    struct Case { const char* name; const char* file; int sessionsAfter; };
    const Case cases[] = {
        { "no file",     nullptr, 1 },
        { "stale id",    "gone",  3 },
        { "empty id",    "",      3 },
        { "unreadable",  "{oops", 1 },
    };

    for (const auto& c : cases)
    {
        HeadlessMain hub;
        // The hub has a panel of its own that uses the same file. Its posted calls and its writing
        // must be over before the file is replaced, or a late write could cover the planted one.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        hub->getAIPanel()->getSessionStore().waitUntilWritten();   // the hub's own panel is done with the file
        const auto file = ChatSessionStore::storeFile();
        file.deleteFile();
        if (c.file != nullptr && juce::String (c.file) == "{oops")
            ASSERT_TRUE (file.replaceWithText (c.file));
        else if (c.file != nullptr)
            writeSessions (c.file, 2, 2);

        // A panel built now, as at a start with this file.
        AIPanelComponent panel (hub.main());
        panel.setBounds (0, 0, 380, 800);
        const auto& store = panel.getSessionStore();
        ASSERT_EQ ((int) store.sessions.size(), c.sessionsAfter) << c.name;
        const auto* active = store.findSession (store.activeSessionId);
        ASSERT_NE (active, nullptr) << c.name;
        // Compares addresses, not contents: the active session has to be the very element at the
        // end of the list, where new sessions are added.
        EXPECT_EQ (active, &store.sessions.back()) << c.name;
        EXPECT_TRUE (active->turns.empty());
        // The number is the session count with the new one included: two loaded sessions plus one
        // give "Chat 3".
        EXPECT_EQ (active->title, "Chat " + juce::String (c.sessionsAfter));
        EXPECT_TRUE (panel.getTranscriptText().isEmpty());
        EXPECT_TRUE (panelChild<AssistantWelcomePane> (panel, "welcomePane").isVisible()) << c.name;
        // Without this wait the file could be read before the store has finished writing it.
        store.waitUntilWritten();
        EXPECT_TRUE (SafeJson::parse (file.loadFileAsString())["activeSessionId"].toString() == store.activeSessionId)
            << "the file is written at once";
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "sessionButton").getTooltip(),
                   "Chat sessions: Chat " + juce::String (c.sessionsAfter));
        if (juce::String (c.name) == "unreadable")
        {
            EXPECT_EQ (file.getSiblingFile ("chat-sessions.json.corrupt").loadFileAsString(), "{oops")
                << "the unreadable file is kept, not overwritten";
        }
    }
}

TEST (AIPanelSessions, ARestartShowsTheActiveSessionWithItsBubbles)
{
    HeadlessMain hub;
    juce::String id;
    {
        // The inner scope destroys this panel before the next is built, so the messages can reach
        // the second panel only through what was stored. The id is copied out to compare
        // afterwards.
        AIPanelComponent panel (hub.main());
        panel.addChatMessage ("user", "Make it jazzy");
        panel.addChatMessage ("assistant", "Swing added.");
        panel.addChatMessage ("error", "not kept");
        id = panel.getSessionStore().activeSessionId;
    }

    AIPanelComponent restarted (hub.main());
    EXPECT_EQ (restarted.getSessionStore().activeSessionId, id);
    // Bubbles are joined by three line breaks, and the "error" message has left no trace.
    EXPECT_EQ (restarted.getTranscriptText(), "Make it jazzy\n\n\nSwing added.");
    ASSERT_EQ (restarted.getUserMessageRanges().size(), 1u);
    // "Make it jazzy" has 13 characters and the end of a juce::Range is exclusive, hence 0 to 13.
    EXPECT_EQ (restarted.getUserMessageRanges()[0], juce::Range<int> (0, 13));
    EXPECT_FALSE (panelChild<AssistantWelcomePane> (restarted, "welcomePane").isVisible());
    EXPECT_EQ (turnsOf (restarted, id), juce::StringArray ({ "user:Make it jazzy", "assistant:Swing added." }))
        << "showing a session records nothing again";
}

TEST (AIPanelSessions, TheMenuListsTheSessionsWithTheActiveOneTickedInTheInterfaceLanguage)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    {
        const auto rows = rowsOf (panel.buildSessionMenu());
        ASSERT_EQ (rows.size(), 3u) << "one session: no delete item";
        EXPECT_EQ (rows[0].id, kNewChatId);
        EXPECT_EQ (rows[0].text, "New chat");
        EXPECT_TRUE (rows[1].separator);
        EXPECT_EQ (rows[2].id, kFirstSessionId);
        EXPECT_TRUE (rows[2].ticked);
    }

    // Two new chats join the one already there, then id 101 picks the second of the three. That
    // leaves a ticked row with an unticked one on either side.
    panel.handleSessionMenuResult (kNewChatId);
    panel.handleSessionMenuResult (kNewChatId);
    panel.handleSessionMenuResult (kFirstSessionId + 1);

    ScopedLanguage japanese (true);
    const auto rows = rowsOf (panel.buildSessionMenu());
    ASSERT_EQ (rows.size(), 7u);
    EXPECT_EQ (rows[0].text, juce::String::fromUTF8 ("新しいチャット"));
    // A 0 marks a separator, for which only the separator flag is checked. The seven entries are
    // new chat, separator, three sessions, separator, delete.
    const int ids[] = { kNewChatId, 0, kFirstSessionId, kFirstSessionId + 1, kFirstSessionId + 2, 0, kDeleteChatId };
    // A null text is not compared in the loop; the first row's text was checked above.
    const char* texts[] = { nullptr, nullptr, "Chat 1", "Chat 2", "Chat 3", nullptr, "\xe7\x8f\xbe\xe5\x9c\xa8\xe3\x81\xae\xe3\x83\x81\xe3\x83\xa3\xe3\x83\x83\xe3\x83\x88\xe3\x82\x92\xe5\x89\x8a\xe9\x99\xa4" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].separator, ids[i] == 0) << i;
        if (ids[i] == 0)
            continue;
        EXPECT_EQ (rows[i].id, ids[i]) << i;
        EXPECT_EQ (rows[i].ticked, ids[i] == kFirstSessionId + 1) << i;
        if (texts[i] != nullptr)
        {
            EXPECT_EQ (rows[i].text, juce::String::fromUTF8 (texts[i])) << i;
        }
    }
    // The language changed after the last switch, so the button has to build its tooltip again.
    // Only the wording around the title is translated: "Chat 2" stays as it was stored.
    panel.refreshSessionAndAttachButtons();
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "sessionButton").getTooltip(), juce::String::fromUTF8 ("チャットセッション: Chat 2"));
}

TEST (AIPanelSessions, SwitchingNewAndDeleteFollowTheMenu)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    const auto& store = panel.getSessionStore();
    // `auto` makes a copy here, so `first` keeps its value while `store`, a reference, follows
    // every later change.
    const auto first = store.activeSessionId;
    panel.addChatMessage ("user", "in one");

    panel.handleSessionMenuResult (kNewChatId);
    const auto second = store.activeSessionId;
    EXPECT_NE (second, first);
    EXPECT_TRUE (panel.getTranscriptText().isEmpty());
    panel.addChatMessage ("user", "in two");

    panel.handleSessionMenuResult (kFirstSessionId);
    EXPECT_EQ (store.activeSessionId, first);
    EXPECT_EQ (panel.getTranscriptText(), "in one");
    // Id 107 would be the eighth session, but there are two, so the choice must be ignored.
    panel.handleSessionMenuResult (kFirstSessionId + 7);     // a row that no longer exists
    panel.handleSessionMenuResult (0);                    // dismissed
    EXPECT_EQ (store.activeSessionId, first);
    EXPECT_EQ (turnsOf (panel, first), juce::StringArray ({ "user:in one" })) << "switching adds no turn";
    EXPECT_EQ (turnsOf (panel, second), juce::StringArray ({ "user:in two" }));

    // Delete the current chat: the other one becomes active and shows.
    panel.handleSessionMenuResult (kDeleteChatId);
    ASSERT_EQ (store.sessions.size(), 1u);
    EXPECT_EQ (store.activeSessionId, second);
    EXPECT_EQ (panel.getTranscriptText(), "in two");
    // The title is kept from when the session was made; deleting an earlier session does not
    // renumber it.
    EXPECT_EQ (titlesOf (panel), juce::StringArray ({ "Chat 2" }));

    // Titles count sessions, so numbers repeat: with 2 left, "New chat" gives another 2.
    panel.handleSessionMenuResult (kNewChatId);
    EXPECT_EQ (titlesOf (panel), juce::StringArray ({ "Chat 2", "Chat 2" }));
}

TEST (AIPanelSessions, NewChatAtFiftySessionsDropsTheOldest)
{
    HeadlessMain hub;
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    // The active id s0 exists in this file, so loading adds no session and the count starts at
    // exactly 50.
    writeSessions ("s0", 50, 0);
    AIPanelComponent panel (hub.main());
    ASSERT_EQ (panel.getSessionStore().sessions.size(), 50u);

    panel.handleSessionMenuResult (kNewChatId);
    const auto& store = panel.getSessionStore();
    ASSERT_EQ (store.sessions.size(), 50u);
    // The number is taken before the oldest session is dropped: 50 plus the new one is 51,
    // although 50 remain.
    EXPECT_EQ (store.sessions.back().title, "Chat 51");
    EXPECT_EQ (store.activeSessionId, store.sessions.back().id);
    // The dropped session was also the active one until now, so being active does not protect it.
    EXPECT_EQ (store.findSession ("s0"), nullptr);
    EXPECT_EQ (store.sessions.front().id, "s1");
}

TEST (AIPanelSessions, AReplyLandsInTheSessionItBeganInWhileTheShownSessionStays)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    const auto& store = panel.getSessionStore();
    const auto asked = store.activeSessionId;
    panel.handleSessionMenuResult (kNewChatId);
    const auto other = store.activeSessionId;
    panel.addChatMessage ("user", "other chat");
    // Back to the first session, so that the reply below begins in `asked` while `other` already
    // holds a turn of its own.
    panel.handleSessionMenuResult (kFirstSessionId);

    panel.addChatMessage ("user", "Write a bass line");
    panel.beginStreamingAssistantMessage();
    panel.appendStreamingAssistantText ("Here is ");

    // Switches in the middle of the reply. From here the shown session and the one that owns the
    // reply differ.
    panel.handleSessionMenuResult (kFirstSessionId + 1);
    EXPECT_EQ (panel.getTranscriptText(), "other chat\n\n\nHere is ") << "the open reply goes on over the shown session";
    panel.appendStreamingAssistantText ("the bass.");
    panel.renderStreamingTranscript();
    EXPECT_TRUE (panel.getTranscriptText().startsWith ("other chat")) << "a render does not paint the old session back";
    panel.finishStreamingAssistantMessage();

    EXPECT_FALSE (panel.getTranscriptText().contains ("Write a bass line"));
    // Both pieces arrive as one turn in `asked`, although the second was appended while `other`
    // was shown.
    EXPECT_EQ (turnsOf (panel, asked), juce::StringArray ({ "user:Write a bass line", "assistant:Here is the bass." }));
    EXPECT_EQ (turnsOf (panel, other), juce::StringArray ({ "user:other chat" }));

    // A reply whose session was deleted meanwhile is dropped.
    panel.beginStreamingAssistantMessage();
    panel.appendStreamingAssistantText ("orphan");
    panel.handleSessionMenuResult (kDeleteChatId);
    panel.finishStreamingAssistantMessage();
    ASSERT_EQ (store.sessions.size(), 1u);
    EXPECT_EQ (turnsOf (panel, asked), juce::StringArray ({ "user:Write a bass line", "assistant:Here is the bass." }));
}
