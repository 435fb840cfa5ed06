#pragma once

/** The assistant's chat sessions, kept in "chat-sessions.json" in the data folder. Not built yet:
    the panel holds an empty store. */
class ChatSessionStore
{
};
