#pragma once

#include <juce_core/juce_core.h>

// The Node.js client that drives the Codex CLI for the Codex route. It is run as
// "node <script> <request.json>", runs `codex exec` read-only on the request's prompts and prints
// one JSON object per line: {"status": ...} while it works, then {"assistantContent": ...} or
// {"error": ..., "assistantContent": ...} as its last line.
namespace CodexClientScript
{
    /** The script, an ES module, written to disk unchanged. */
    const juce::String& text();
}
