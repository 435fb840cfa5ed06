// AIPanelComponent: the chat sessions: the session menu, the session and attach buttons' texts and
// the transcript rebuilt from the active session.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "assistant/AIPanelLookAndFeel.h"
#include "assistant/ChatTranscriptRules.h"

namespace
{
    // Item IDs for the session menu. Sessions count up from 100, clear of the fixed commands, and
    // 0 stays unused because JUCE returns it for a dismissed menu.
    enum SessionMenuItem { newChatItem = 1, deleteChatItem = 2, firstSessionItem = 100 };
}

void AIPanelComponent::openChatSessions()
{
    sessionStore.loadFromDisk();
    // The active ID may name no loaded session, so a new one is created and made active before the
    // buttons and transcript are rebuilt from it.
    if (sessionStore.findSession (sessionStore.activeSessionId) == nullptr)
        sessionStore.setActiveSessionId (sessionStore.createSession ({}));

    refreshSessionAndAttachButtons();
    rebuildTranscriptFromActiveSession();
}

void AIPanelComponent::rebuildTranscriptFromActiveSession()
{
    // The turns are joined into one text and shown once: a long session would otherwise lay the
    // transcript out once per turn. Nothing is recorded: the turns are in the session already.
    juce::String transcript;
    // The old ranges point into the text being replaced, so they are dropped and collected again
    // from the user turns.
    userMessageRanges.clear();
    if (const auto* session = sessionStore.findSession (sessionStore.activeSessionId))
        for (const auto& turn : session->turns)
        {
            const auto range = ChatTranscriptRules::appendMessage (transcript, turn.role, turn.content);
            if (turn.role == "user")
                userMessageRanges.push_back (range);
        }

    // An open reply goes on over the rebuilt text; the session it will be recorded in is unchanged.
    const bool replyOpen = streamingActive;
    // The flag is lowered while the stored turns are put on display, then raised again before the
    // open reply is drawn.
    streamingActive = false;
    setChatDisplayTextLimited (transcript, true);
    chatDisplay.moveCaretToEnd();
    if (replyOpen)
    {
        streamingActive = true;
        // The stream base has to be taken after the rebuilt text is on display and before
        // rendering, so that the open reply follows the new transcript and not the old one.
        takeStreamBaseFromDisplay();
        renderStreamingTranscript();
    }

    updateWelcomeVisibility();
    repaint();
}

void AIPanelComponent::refreshSessionAndAttachButtons()
{
    sessionButton.setButtonText (juce::String::fromUTF8 ("\xe2\x98\xb0"));
    const auto* active = sessionStore.findSession (sessionStore.activeSessionId);
    const auto label = active != nullptr && active->title.isNotEmpty() ? active->title : L10n::text ("Chat", "チャット");
    sessionButton.setTooltip (L10n::text ("Chat sessions", "チャットセッション") + ": " + label);

    const auto paperclip = juce::String::charToString (AIPanelLookAndFeel::paperclipCharacter());
    // The count appears only when something is pending: three attachments give the paperclip
    // followed by 3.
    attachButton.setButtonText (pendingAttachments.empty() ? paperclip : paperclip + juce::String ((int) pendingAttachments.size()));
}

juce::PopupMenu AIPanelComponent::buildSessionMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (newChatItem, L10n::text ("New chat", "新しいチャット"));
    menu.addSeparator();

    const auto& sessions = sessionStore.sessions;
    for (size_t i = 0; i < sessions.size(); ++i)
    {
        const auto& session = sessions[i];
        const auto title = session.title.isNotEmpty() ? session.title : "Chat " + juce::String ((int) i + 1);
        // The ID carries the session's index, so the third session gets 102 and
        // handleSessionMenuResult subtracts 100 to find it again. The last argument ticks the
        // active session.
        menu.addItem (firstSessionItem + (int) i, title, true, session.id == sessionStore.activeSessionId);
    }

    if (sessions.size() > 1)
    {
        menu.addSeparator();
        menu.addItem (deleteChatItem, L10n::text ("Delete current chat", "現在のチャットを削除"));
    }
    return menu;
}

void AIPanelComponent::showSessionMenu (juce::Component* menuParent)
{
    auto options = juce::PopupMenu::Options().withTargetComponent (&sessionButton);
    if (menuParent != nullptr)
        options = options.withParentComponent (menuParent);

    // The menu returns at once and calls back later, when the panel may already be deleted. The
    // SafePointer then reads as null and the choice is dropped.
    buildSessionMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<AIPanelComponent> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleSessionMenuResult (result);
    });
}

void AIPanelComponent::handleSessionMenuResult (int result)
{
    if (result == 0)
        return;

    auto& store = sessionStore;
    if (result == newChatItem)
    {
        store.setActiveSessionId (store.createSession ({}));
    }
    else if (result == deleteChatItem)
    {
        store.removeSession (store.activeSessionId);
        // If the active ID no longer resolves after the removal, the first remaining session takes
        // over, or a new one when none is left, so a session is active before the rebuild.
        if (store.findSession (store.activeSessionId) == nullptr)
        {
            if (store.sessions.empty())
                store.setActiveSessionId (store.createSession ({}));
            else
                store.setActiveSessionId (store.sessions.front().id);
        }
    }
    else if (result >= firstSessionItem && result - firstSessionItem < (int) store.sessions.size())
    {
        // The range test above guards this index, since the list may have changed while the menu
        // was open: with two sessions, 102 is ignored.
        store.setActiveSessionId (store.sessions[(size_t) (result - firstSessionItem)].id);
    }

    refreshSessionAndAttachButtons();
    rebuildTranscriptFromActiveSession();
}
